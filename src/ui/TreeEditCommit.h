// Changes of the open tree's shape (records added, removed, renamed, moved,
// pasted), each made in place and kept as one step of the window's undo
// stack: the step holds what it changed, not the tree.
#pragma once

#include "KeptSelection.h"
#include "entity/EntityTree.h"
#include "operations/ShapeEdit.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace kivee {

class MainWindow;

// One change of the records of one level, made and taken back in place.
// Each is the exact inverse of the other, so that every record stands where
// it stood before, by index, after the change and its undo.
class TShapeChange {
public:
    virtual ~TShapeChange() = default;
    virtual void Apply() = 0;
    virtual void Revert() = 0;
};

// The records at `picked` (ascending) of `level` removed; kept by the change.
std::unique_ptr<TShapeChange> RemoveChange(TKIVArr &level, std::vector<size_t> picked);
// `records` put into `level` at `at` (ascending, indices after the change).
std::unique_ptr<TShapeChange> InsertChange(TKIVArr &level, std::vector<size_t> at, std::vector<TKIVRec> records);
// The records at `picked` moved one place by `step` among the records the
// view lists: rows, or with `nodes` the blocks the tree shows as nodes.
std::unique_ptr<TShapeChange> MoveChange(TKIVArr &level, bool nodes, std::vector<size_t> picked, int step);
// The record at `index` renamed to `name`.
std::unique_ptr<TShapeChange> RenameChange(TKIVArr &level, size_t index, QByteArray name);

// Makes `change` on the document's tree and settles it there (the tree a
// save and a reload would give), as one undoable step named `text` ("Delete
// 3 rows"). After it and each redo, `after` is selected (places in the
// changed tree); after its undo, what was selected before. What the file
// could not hold is refused with a message that says why; false then, and
// nothing changed.
bool CommitShapeChange(MainWindow &form, std::unique_ptr<TShapeChange> change, const QString &text,
                       const TPlaceSelection &after);

// Shows the document's tree anew after the whole tree was replaced, keeping
// the warning that a save will not give the file back, and selects `select`
// (by address, in the new tree).
void ShowReplacedTree(MainWindow &form, const TKeptSelection &select);

}  // namespace kivee
