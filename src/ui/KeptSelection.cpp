#include "KeptSelection.h"

#include "MainWindow.h"
#include "PropertyList.h"
#include "RecordNavigation.h"
#include "RowFilter.h"
#include "TreeBuild.h"
#include "operations/Address.h"

#include <QItemSelectionModel>
#include <QTreeView>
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
    const int current = form.SelectedRow();
    if (const TKIVRec *row = form.ListModel->RecordAt(current))
        kept.RowAddress = AddressOf(shown, *row);
    for (const QModelIndex &index : form.PropertyView->selectionModel()->selectedRows()) {
        const int row = form.ListFilter->mapToSource(index).row();
        if (row != current)
            if (const TKIVRec *rec = form.ListModel->RecordAt(row))
                kept.MoreRowAddresses.append(AddressOf(shown, *rec));
    }
    return kept;
}

namespace {

// Adds the rows at `addresses` that the list shows to its selection.
void SelectMoreRows(MainWindow &form, const QStringList &addresses)
{
    QItemSelection rows;
    for (const QString &address : addresses) {
        const TKIVRec *rec = ResolveAddress(form.Document.Tree(), address).Record;
        const int source = rec ? form.ListModel->RowOf(rec) : -1;
        const int row = source >= 0 ? form.ListFilter->RowOfSource(source) : -1;
        if (row >= 0)
            rows.select(form.ListFilter->index(row, 0), form.ListFilter->index(row, 1));
    }
    if (rows.isEmpty())
        return;
    form.PropertyView->selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The panel shows the current row, not the last one added.
    form.PropertyViewSelectItem(form.SelectedRow(), true);
}

}  // namespace

void RestoreSelection(MainWindow &form, const TKeptSelection &kept)
{
    if (!kept.Node)
        return;
    if (!kept.RowAddress.isEmpty()) {
        const TKIVRec *row = ResolveAddress(form.Document.Tree(), kept.RowAddress).Record;
        if (row && IsAddressRow(*row) && ShowRecord(form, row)) {
            SelectMoreRows(form, kept.MoreRowAddresses);
            return;
        }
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
