/*
 * Undo and redo both swap the held tree with the document's, then pass the replaced tree to Show.
 */
#include "ReplaceTreeCommand.h"

namespace kivee {

TReplaceTreeCommand::TReplaceTreeCommand(TKIVArr &document, TKIVArr tree, const QString &text, TShow show)
    : Document(document), Tree(std::move(tree)), Show(std::move(show))
{
    setText(text);
}

void TReplaceTreeCommand::Swap()
{
    Tree.swap(Document);
    if (Show)
        Show(Tree);
}

}  // namespace kivee
