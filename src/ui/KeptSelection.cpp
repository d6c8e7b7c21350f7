/*
 * Saves the block tree's selected node and the property list's selected rows before the tree
 * changes, and selects them again afterwards. KeepSelection and RestoreSelection do this by
 * address strings, which are resolved again in whatever tree is shown next. KeepPlaces and
 * RestorePlaces use a level vector and indexes into it, which hold only while that vector lives.
 * Both keep the current row first and the other selected rows after it. Restoring falls back to
 * the node, or to the first top-level node, when the current row cannot be shown.
 */
#include "KeptSelection.h"

#include "MainWindow.h"
#include "PropertyList.h"
#include "RecordNavigation.h"
#include "RowFilter.h"
#include "TreeBuild.h"
#include "operations/Address.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace kivee {

// Node stays false when nothing is selected or when a lower node has no address in `shown`. A
// top-level node leaves NodeAddress empty, and RestoreSelection reads that as the first top-level
// node.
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
    // The current row is skipped here, since RowAddress already holds it.
    for (const int row : SelectedSourceRows(form))
        if (row != current)
            if (const TKIVRec *rec = form.ListModel->RecordAt(row))
                kept.MoreRowAddresses.append(AddressOf(shown, *rec));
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
        // Only columns 0 and 1 are given; the Rows flag in the select below widens each range to
        // whole rows.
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
        // The other rows are added only when the resolved record passes IsAddressRow and
        // ShowRecord succeeds; otherwise only the node is selected below.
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

// Each row of every selection range is mapped through the filter to its source row. Sorting and
// removing duplicates then gives each source row once, in ascending order, however the ranges
// overlap.
std::vector<int> SelectedSourceRows(const MainWindow &form)
{
    std::vector<int> rows;
    for (const QItemSelectionRange &range : form.PropertyView->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(form.ListFilter->mapToSource(form.ListFilter->index(row, 0)).row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Gives an empty place for a top-level node, a node or parent without a shown level, or a record
// that does not lie inside the children of the record its parent shows.
TRecordPlace NodePlace(const QTreeWidgetItem *node)
{
    if (!node || !node->parent())
        return {};
    // A node's record is one of those its parent node lists.
    const TKIVRec *rec = NodeRecord(node);
    const TKIVRec *shown = MainWindow::ShownRecord(NodeRecord(node->parent()));
    TKIVArr *level = shown ? shown->Children.get() : nullptr;
    if (!rec || !level || level->empty())
        return {};
    // std::less orders all pointers, so testing whether rec lies in [data, data+size) is defined
    // even for a pointer from elsewhere. For example, with 4 records, rec == data+2 gives index 2.
    const std::less<const TKIVRec *> before;
    if (before(rec, level->data()) || !before(rec, level->data() + level->size()))
        return {};
    return {level, size_t(rec - level->data())};
}

TPlaceSelection KeepPlaces(const MainWindow &form)
{
    TPlaceSelection kept;
    const QList<QTreeWidgetItem *> nodes = form.BlockTree->selectedItems();
    if (nodes.isEmpty())
        return kept;
    QTreeWidgetItem *node = nodes.first();
    kept.NodeRecord = NodePlace(node);
    // A lower node whose place is unknown keeps nothing. A top-level node has an empty place and
    // is still kept, and it is restored as the first top-level node.
    if (node->parent() && !kept.NodeRecord.Level)
        return kept;
    kept.Node = true;
    const TKIVRec *shown = MainWindow::ShownRecord(NodeRecord(node));
    kept.RowLevel = shown ? shown->Children.get() : nullptr;
    if (!kept.RowLevel)
        return kept;
    // The list's rows are records of the level its node shows.
    const TKIVRec *first = kept.RowLevel->data();
    const int current = form.SelectedRow();
    // Rows are offsets from the level's first record, with the current one first. With no current
    // row, no other rows are kept either.
    if (const TKIVRec *row = form.ListModel->RecordAt(current))
        kept.Rows.push_back(size_t(row - first));
    if (kept.Rows.empty())
        return kept;
    for (const int row : SelectedSourceRows(form))
        if (row != current)
            if (const TKIVRec *rec = form.ListModel->RecordAt(row))
                kept.Rows.push_back(size_t(rec - first));
    return kept;
}

namespace {

// Adds the records of `records` (ascending) that the list shows to its
// selection: one walk over the list, one range for each run of rows.
void SelectMoreRecords(MainWindow &form, std::vector<const TKIVRec *> records)
{
    if (records.empty())
        return;
    const std::less<const TKIVRec *> before;
    // Sorted with the same total order, so binary_search can test each source row's record.
    std::sort(records.begin(), records.end(), before);
    QItemSelection rows;
    int runFirst = -1;
    int runLast = -1;
    // Each range runs to the last column, so it covers whole rows without the Rows flag.
    const int lastColumn = form.ListFilter->columnCount() - 1;
    const auto endRun = [&] {
        if (runFirst >= 0)
            rows.select(form.ListFilter->index(runFirst, 0), form.ListFilter->index(runLast, lastColumn));
    };
    const int count = form.ListModel->rowCount();
    for (int source = 0; source < count; ++source) {
        const TKIVRec *rec = form.ListModel->RecordAt(source);
        if (!std::binary_search(records.begin(), records.end(), rec, before))
            continue;
        const int row = form.ListFilter->RowOfSource(source);
        if (row < 0)
            continue;
        // A listed row that directly follows runLast extends the run, and a gap closes it. For
        // example, listed rows 3, 4, 5, 9 give the ranges 3–5 and 9–9.
        if (row != runLast + 1 || runFirst < 0) {
            endRun();
            runFirst = row;
        }
        runLast = row;
    }
    endRun();
    if (rows.isEmpty())
        return;
    // The ranges span whole rows already: with Rows, Qt would merge them
    // one by one, each against all before it. Unsignalled: the view would
    // measure every range and the window show every row in its panel, where
    // the panel shows the current row, and the list is painted once.
    {
        const QSignalBlocker quiet(form.PropertyView->selectionModel());
        form.PropertyView->selectionModel()->select(rows, QItemSelectionModel::Select);
    }
    form.PropertyView->viewport()->update();
    form.PropertyViewSelectItem(form.SelectedRow(), true);
}

}  // namespace

void RestorePlaces(MainWindow &form, const TPlaceSelection &kept)
{
    if (!kept.Node)
        return;
    // Rows.front() is the current row. An index past the level's present size is not used, and
    // then only the node is restored.
    if (!kept.Rows.empty() && kept.RowLevel && kept.Rows.front() < kept.RowLevel->size()) {
        const TKIVRec *row = &(*kept.RowLevel)[kept.Rows.front()];
        if (IsAddressRow(*row) && ShowRecord(form, row)) {
            std::vector<const TKIVRec *> more;
            more.reserve(kept.Rows.size() - 1);
            // Each other kept index past the level's size is dropped on its own.
            for (size_t i = 1; i < kept.Rows.size(); ++i)
                if (kept.Rows[i] < kept.RowLevel->size())
                    more.push_back(&(*kept.RowLevel)[kept.Rows[i]]);
            SelectMoreRecords(form, std::move(more));
            return;
        }
    }
    QTreeWidgetItem *node =
        kept.NodeRecord.Level ? NodeOf(form.BlockTree, kept.NodeRecord.Record()) : form.BlockTree->topLevelItem(0);
    if (!node)
        return;
    form.BlockTree->setCurrentItem(node);
    form.BlockTree->scrollToItem(node);
}

}  // namespace kivee
