/*
 * Sizes the block tree's pane beside the property list. TreeWidthForNodes measures the widest node
 * label, with its indentation for depth, the root decoration, the style's margins and the frame.
 * It adds the scroll bar's width when the rows it counts as shown would overflow the viewport.
 * FitTreePane clamps that width and gives the rest of the splitter to the list.
 */
#include "PaneWidths.h"

#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace kivee {

namespace {

// A narrower tree would leave too little to click on.
constexpr int TreeFloor = 80;

// Counts ancestors. A top-level item has depth 0 and its child has depth 1.
int Depth(const QTreeWidgetItem *item)
{
    int depth = 0;
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        ++depth;
    return depth;
}

}  // namespace

int TreeWidthForNodes(const QTreeWidget *tree)
{
    const QFontMetrics metrics = tree->fontMetrics();
    const int decoration = tree->rootIsDecorated() ? tree->indentation() : 0;
    int widest = 0;
    int shown = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it) {
        widest =
            qMax(widest, decoration + tree->indentation() * Depth(*it) + metrics.horizontalAdvance((*it)->text(0)));
        const QTreeWidgetItem *parent = (*it)->parent();
        // A row counts as shown when it is top level, or when its direct parent is expanded and
        // not hidden.
        if (!parent || (parent->isExpanded() && !parent->isHidden()))
            ++shown;
    }
    // The style's margins around an item's text, and the view's frame.
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    // For example, a widest label of 150 pixels with a focus margin of 1 gives a margin of 4. With
    // a frame of 1, the width is 150 + 8 + 2 = 160.
    int width = widest + 2 * margin + 2 * tree->frameWidth();
    // The row height is estimated from the font and is not read from the view.
    const int rowHeight = metrics.height() + 4;
    if (shown * rowHeight > tree->viewport()->height())
        width += tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    return width;
}

// Does nothing unless the splitter has at least two panes.
void FitTreePane(QSplitter *splitter, const QTreeWidget *tree, int widest)
{
    QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2)
        return;
    // The floor drops to widest when widest is below 80, so the bounds never cross.
    const int wanted = qBound(qMin(TreeFloor, widest), TreeWidthForNodes(tree), widest);
    // Whatever the tree pane gives up or takes goes to the second pane. For example, sizes {300,
    // 500} with wanted 200 become {200, 600}.
    sizes[1] += sizes[0] - wanted;
    sizes[0] = wanted;
    splitter->setSizes(sizes);
}

}  // namespace kivee
