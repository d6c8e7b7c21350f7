// Reaching a record in the main window's views as a user would: the node
// whose list holds it, then its row.
#pragma once

#include "entity/EntityTree.h"

namespace kivee {

class MainWindow;

// Where a walk through the tree starts from: the selected row, else the
// record of the selected node, else nothing.
struct TRowAnchor {
    const TKIVRec *Record = nullptr;
};
TRowAnchor CurrentAnchor(const MainWindow &form);

// Selects the node whose list holds `rec` and the row, scrolled into view.
// A row filter that hides the row is emptied. A record the tree shows as a
// node selects that node alone. False when the views do not show it, or
// no record is given (an address that no longer resolves).
bool ShowRecord(MainWindow &form, const TKIVRec *rec);

}  // namespace kivee
