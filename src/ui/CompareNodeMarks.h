// The block tree's side of a comparison: a node that holds a difference,
// in its own list or at any depth below it, is drawn bold, and its tooltip
// counts the differences there.
#pragma once

#include "operations/Diff.h"

#include <QString>

class QTreeWidget;

namespace kivee {

// Marks the nodes of `tree` (the open file's, `open`) that hold one of
// `diff`'s differences (DiffTrees(other, open)), and clears every other
// node's mark. `otherName` names the other file in the tooltips.
void MarkDifferenceNodes(QTreeWidget *tree, const TKIVArr &open, const TTreeDiff &diff, const QString &otherName);
// Clears every node's mark.
void ClearNodeMarks(QTreeWidget *tree);

}  // namespace kivee
