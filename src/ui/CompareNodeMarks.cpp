#include "CompareNodeMarks.h"

#include "CompareJump.h"
#include "TreeBuild.h"
#include "operations/Address.h"

#include <QFont>
#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace kivee {

namespace {

// The address, in the open file, of the level that holds the difference:
// a row's level; a nested block's own node for what concerns the block; the
// level that would hold what only the other file has.
QString LevelOfDifference(const TDiffEntry &e)
{
    const QString here = e.OtherAddress.isEmpty() ? e.Address : e.OtherAddress;
    switch (e.Kind) {
    case TDiffKind::BlockOnlyInB:
    case TDiffKind::BlockChanged:
    case TDiffKind::Reordered:
        return here;
    default:
        return LevelAddress(here);
    }
}

// Finds the node of a level once per level: many differences share one.
class TLevelNodes {
public:
    TLevelNodes(QTreeWidget *tree, const TKIVArr &open) : Tree(tree), Open(open) { }

    QTreeWidgetItem *NodeOfLevel(const QString &level)
    {
        const auto known = Nodes.constFind(level);
        if (known != Nodes.cend())
            return *known;
        // The nearest level up that has a node; the top node for the top.
        QTreeWidgetItem *node = nullptr;
        if (level.isEmpty())
            node = Tree->topLevelItem(0);
        else if (!(node = NodeOf(Tree, ResolveAddress(Open, level).Record)))
            node = NodeOfLevel(LevelAddress(level));
        Nodes.insert(level, node);
        return node;
    }

private:
    QTreeWidget *Tree;
    const TKIVArr &Open;
    QHash<QString, QTreeWidgetItem *> Nodes;
};

QString CountText(int n, const QString &otherName)
{
    return n == 1 ? QStringLiteral("1 difference from %1 here or below").arg(otherName)
                  : QStringLiteral("%1 differences from %2 here or below").arg(n).arg(otherName);
}

}  // namespace

void ClearNodeMarks(QTreeWidget *tree)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        (*it)->setData(0, Qt::FontRole, QVariant());
        (*it)->setData(0, Qt::ToolTipRole, QVariant());
    }
}

void MarkDifferenceNodes(QTreeWidget *tree, const TKIVArr &open, const TTreeDiff &diff, const QString &otherName)
{
    ClearNodeMarks(tree);
    TLevelNodes levels(tree, open);
    QHash<QTreeWidgetItem *, int> counts;
    for (const TDiffEntry &e : diff.Entries)
        for (QTreeWidgetItem *node = levels.NodeOfLevel(LevelOfDifference(e)); node; node = node->parent())
            ++counts[node];
    QFont bold = tree->font();
    bold.setBold(true);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        it.key()->setFont(0, bold);
        it.key()->setToolTip(0, CountText(it.value(), otherName));
    }
}

}  // namespace kivee
