#include "ReplaceTreeCommand.h"

namespace kivee {

TReplaceTreeCommand::TReplaceTreeCommand(TKIVArr tree, const QString &text, TShow show)
    : Tree(std::move(tree)), Show(std::move(show))
{
    setText(text);
}

void TReplaceTreeCommand::Swap()
{
    Tree.swap(EntityData);
    if (Show)
        Show(Tree);
}

} // namespace kivee
