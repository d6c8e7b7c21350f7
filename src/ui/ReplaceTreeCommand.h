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

    // Records never move in a swap of the two arrays, so the other commands
    // on the stack still point at theirs, in whichever tree holds them.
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
