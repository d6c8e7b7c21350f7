#include "RecordNavigation.h"

#include "FilterBar.h"
#include "PropertyList.h"
#include "RecordNode.h"
#include "RowFilter.h"
#include "editor.h"

#include <QTreeView>
#include <QTreeWidget>

namespace kivee {

TRowAnchor CurrentAnchor(const TForm1 &form)
{
    if (const TKIVRec *selected = form.ListModel->RecordAt(form.SelectedRow()))
        return {selected, false};
    if (form.TreeView1->selectedItems().isEmpty())
        return {};
    // Source row 0: the node's first row in file order, filtered or not.
    const TKIVRec *first = form.ListModel->RecordAt(0);
    return {first, first != nullptr};
}

bool ShowRecord(TForm1 &form, const TKIVRec *rec)
{
    QTreeWidgetItem *node = NodeListing(form.TreeView1, *rec);
    if (!node)
        return false;
    if (form.TreeView1->currentItem() != node || !node->isSelected())
        form.TreeView1->setCurrentItem(node);
    form.TreeView1->scrollToItem(node);

    const int sourceRow = form.ListModel->RowOf(rec);
    if (sourceRow < 0)
        return false;
    int row = form.ListFilter->RowOfSource(sourceRow);
    if (row < 0) {
        form.FilterBar1->Clear();
        row = form.ListFilter->RowOfSource(sourceRow);
    }
    const QModelIndex index = form.ListFilter->index(row, 0);
    form.ListView1->setCurrentIndex(index);
    form.ListView1->scrollTo(index);
    // The panel shows the row even when it was selected already, and the
    // panel emptied since by the focus leaving the list.
    form.ListView1SelectItem(sourceRow, true);
    return true;
}

} // namespace kivee
