// The main window's selection by address, kept while the whole tree is
// replaced (the file read again, a JSON import, its undo or redo): the block
// and the row are selected again where the new tree still has them.
#pragma once

#include "entity/EntityTree.h"

#include <QString>
#include <QStringList>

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

}  // namespace kivee
