// Changes of the open tree's shape (records added, removed, renamed, moved,
// pasted), each put in place as one step of the window's undo stack.
#pragma once

#include "KeptSelection.h"
#include "entity/EntityTree.h"

#include <QString>

namespace kivee {

class MainWindow;

// Settles `edited`, a changed copy of the document's tree (SharedCopy), and
// makes the tree a save and a reload would give the document's tree, as one
// undoable step named `text` ("Delete 3 rows"). After it and each redo,
// `after` is selected; after its undo, what was selected before. What the
// file could not hold is refused with a message that says why; false then,
// and nothing changed.
bool CommitTreeEdit(MainWindow &form, const TKIVArr &edited, const QString &text, const TKeptSelection &after);

// Shows the document's tree anew after the whole tree was replaced, keeping
// the warning that a save will not give the file back, and selects `select`
// (by address, in the new tree).
void ShowReplacedTree(MainWindow &form, const TKeptSelection &select);

}  // namespace kivee
