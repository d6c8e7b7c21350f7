// The main window's selection by address, kept while the whole tree is
// replaced (the file read again, a JSON import, its undo or redo): the block
// and the row are selected again where the new tree still has them.
#pragma once

#include "entity/EntityTree.h"
#include "operations/ShapeEdit.h"

#include <QString>
#include <QStringList>

#include <vector>

class QTreeWidgetItem;

namespace kivee {

class MainWindow;

struct TKeptSelection {
    bool Node = false;  // a node was selected:
    QString NodeAddress;  // its record's address; empty for the root
    QString RowAddress;  // the selected row's address; empty: none
    QStringList MoreRowAddresses;  // the other rows selected with it
};

// What `form` selects now in `shown`, the tree its views show.
TKeptSelection KeepSelection(const MainWindow &form, const TKIVArr &shown);
// Selects again in the tree now shown what it still has of `kept`: the row
// with its node, else the node; nothing where the node is gone.
void RestoreSelection(MainWindow &form, const TKeptSelection &kept);

// The main window's selection by place, kept across a change of the tree's
// shape made in place and its undo: the places lead to the same records in
// the tree as it stands after the change (or after its undo).
struct TPlaceSelection {
    bool Node = false;  // a node is selected:
    TRecordPlace NodeRecord;  // its record; empty for the root
    TKIVArr *RowLevel = nullptr;  // the array the rows below are of
    std::vector<size_t> Rows;  // the selected rows, the current one first; empty: none
};

// The list's selected rows (rows of its model, not of the filter's),
// ascending: read from the selection's ranges, in one pass over them (Qt's
// selectedRows() looks through every range for every row).
std::vector<int> SelectedSourceRows(const MainWindow &form);

// The place of the record that `node`, a node of the window's block tree,
// shows; empty for the root.
TRecordPlace NodePlace(const QTreeWidgetItem *node);
// What `form` selects now.
TPlaceSelection KeepPlaces(const MainWindow &form);
// Selects `kept` in the tree now shown, as RestoreSelection does: the rows
// with the node that lists them, else the node.
void RestorePlaces(MainWindow &form, const TPlaceSelection &kept);

}  // namespace kivee
