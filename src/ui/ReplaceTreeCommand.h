// A change of the whole open tree, as the window's undo stack keeps it: the
// command holds the tree that is not the document's and swaps the two.
#pragma once

#include "entity/EntityTree.h"

#include <QUndoCommand>

#include <functional>

namespace kivee {

class TReplaceTreeCommand : public QUndoCommand {
public:
    // Called after every swap, to show the document's tree now; given
    // the tree shown until then, which the views still point into.
    using TShow = std::function<void(const TKIVArr &before)>;

    // A swap of the two arrays moves no record and no array below the top,
    // so the places the other commands on the stack keep (an array and an
    // index) lead to their records again whenever their tree is the document's.
    // `document` is the document's tree, which the command swaps with `tree`.
    TReplaceTreeCommand(TKIVArr &document, TKIVArr tree, const QString &text, TShow show);

    void undo() override { Swap(); }
    void redo() override { Swap(); }

private:
    void Swap();

    TKIVArr &Document;
    TKIVArr Tree;
    TShow Show;
};

}  // namespace kivee
