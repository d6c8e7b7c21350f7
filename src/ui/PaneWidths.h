// The width of the block tree's pane beside the property list.
#pragma once

class QSplitter;
class QTreeWidget;

namespace kivee {

// The width `tree` needs to show every node's name whole, at any depth,
// with its frame and, where its rows do not all fit, its scroll bar.
int TreeWidthForNodes(const QTreeWidget *tree);

// Sets the tree's pane (the splitter's first) to what its nodes need, within
// a floor and `widest`; the list beside it takes the rest, so that its long
// values show whole.
void FitTreePane(QSplitter *splitter, const QTreeWidget *tree, int widest);

}  // namespace kivee
