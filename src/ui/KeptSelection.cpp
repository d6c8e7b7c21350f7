#include "KeptSelection.h"

#include "MainWindow.h"
#include "PropertyList.h"
#include "RecordNavigation.h"
#include "TreeBuild.h"
#include "operations/Address.h"

#include <QTreeWidget>

namespace kivee {

TKeptSelection KeepSelection(const MainWindow &form, const TKIVArr &shown)
{
    TKeptSelection kept;
    const QList<QTreeWidgetItem *> nodes = form.BlockTree->selectedItems();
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

void RestoreSelection(MainWindow &form, const TKeptSelection &kept)
{
    if (!kept.Node)
        return;
    if (!kept.RowAddress.isEmpty()) {
        const TKIVRec *row = ResolveAddress(form.Document.Tree(), kept.RowAddress).Record;
        if (row && IsAddressRow(*row) && ShowRecord(form, row))
            return;
    }
    QTreeWidgetItem *node = kept.NodeAddress.isEmpty()
        ? form.BlockTree->topLevelItem(0)
        : NodeOf(form.BlockTree, ResolveAddress(form.Document.Tree(), kept.NodeAddress).Record);
    if (!node)
        return;
    form.BlockTree->setCurrentItem(node);
    form.BlockTree->scrollToItem(node);
}

}  // namespace kivee
