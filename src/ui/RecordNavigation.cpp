/*
 * Moves the main window's tree and property list to a record: CurrentAnchor reads where the user
 * is, and ShowRecord selects the node whose list holds the record, then its row, emptying a filter
 * that hides it.
 */
#include "RecordNavigation.h"

#include "FilterBar.h"
#include "MainWindow.h"
#include "PropertyList.h"
#include "RecordNode.h"
#include "RowFilter.h"
#include "TreeBuild.h"
#include "operations/Address.h"

#include <QTreeView>
#include <QTreeWidget>

namespace kivee {

TRowAnchor CurrentAnchor(const MainWindow &form)
{
    // A selected row wins; with none, RecordAt gives null and the selected node's record is used.
    if (const TKIVRec *selected = form.ListModel->RecordAt(form.SelectedRow()))
        return {selected};
    const QList<QTreeWidgetItem *> nodes = form.BlockTree->selectedItems();
    return {nodes.isEmpty() ? nullptr : NodeRecord(nodes.front())};
}

namespace {

// Selects the node that shows `rec`, with no row selected in its list.
bool ShowNode(MainWindow &form, const TKIVRec *rec)
{
    QTreeWidgetItem *node = NodeOf(form.BlockTree, rec);
    if (!node)
        return false;
    // The node is made current only when it is not already current and selected.
    if (form.BlockTree->currentItem() != node || !node->isSelected())
        form.BlockTree->setCurrentItem(node);
    form.BlockTree->scrollToItem(node);
    // The panel is told the list lost its row only when a row was selected.
    if (form.PropertyView->selectionModel()->hasSelection()) {
        form.PropertyView->selectionModel()->clearSelection();
        form.PropertyViewExit();
    }
    return true;
}

}  // namespace

bool ShowRecord(MainWindow &form, const TKIVRec *rec)
{
    if (!rec)
        return false;
    if (!IsAddressRow(*rec))
        return ShowNode(form, rec);
    QTreeWidgetItem *node = NodeListing(form.BlockTree, *rec);
    if (!node)
        return false;
    if (form.BlockTree->currentItem() != node || !node->isSelected())
        form.BlockTree->setCurrentItem(node);
    form.BlockTree->scrollToItem(node);

    const int sourceRow = form.ListModel->RowOf(rec);
    if (sourceRow < 0)
        return false;
    // The filter gives -1 for a hidden row; the filter bar is cleared and the mapping retried, so
    // a hidden source row 5 becomes visible and found.
    int row = form.ListFilter->RowOfSource(sourceRow);
    if (row < 0) {
        form.FilterBar->Clear();
        row = form.ListFilter->RowOfSource(sourceRow);
    }
    const QModelIndex index = form.ListFilter->index(row, 0);
    form.PropertyView->setCurrentIndex(index);
    form.PropertyView->scrollTo(index);
    // The panel shows the row even when it was selected already, and the
    // panel emptied since by the focus leaving the list.
    form.PropertyViewSelectItem(sourceRow, true);
    return true;
}

}  // namespace kivee
