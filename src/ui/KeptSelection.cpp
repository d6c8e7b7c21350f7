#include "KeptSelection.h"

#include "PropertyList.h"
#include "RecordNavigation.h"
#include "TreeBuild.h"
#include "editing/Address.h"
#include "editor.h"

#include <QTreeWidget>

namespace kivee {

TKeptSelection KeepSelection(const TForm1 &form, const TKIVArr &shown)
{
    TKeptSelection kept;
    const QList<QTreeWidgetItem *> nodes = form.TreeView1->selectedItems();
    if (nodes.isEmpty())
        return kept;
    QTreeWidgetItem *node = nodes.first();
    if (node->parent()) {
        kept.NodeAddress = AddressOf(shown, *NodeRecord(node));
        if (kept.NodeAddress.isEmpty())
            return kept;
    }
    kept.Node = true;
    if (const TKIVRec *row = form.ListModel->RecordAt(form.SelectedRow()))
        kept.RowAddress = AddressOf(shown, *row);
    return kept;
}

void RestoreSelection(TForm1 &form, const TKeptSelection &kept)
{
    if (!kept.Node)
        return;
    if (!kept.RowAddress.isEmpty()) {
        const TKIVRec *row = ResolveAddress(EntityData, kept.RowAddress).Record;
        if (row && IsAddressRow(*row) && ShowRecord(form, row))
            return;
    }
    QTreeWidgetItem *node = kept.NodeAddress.isEmpty()
        ? form.TreeView1->topLevelItem(0)
        : NodeOf(form.TreeView1, ResolveAddress(EntityData, kept.NodeAddress).Record);
    if (!node)
        return;
    form.TreeView1->setCurrentItem(node);
    form.TreeView1->scrollToItem(node);
}

} // namespace kivee
