#include "TreeBuild.h"

#include "values/Win1252.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace kivee {

namespace {

constexpr int RecordRole = Qt::UserRole;
constexpr int TextRole = Qt::UserRole + 1;

QTreeWidgetItem *AddNode(QTreeWidget *view, TKIVRec &rec, const QByteArray &text, QTreeWidgetItem *parent)
{
    auto *node = new QTreeWidgetItem;
    node->setText(0, VisibleText(text));
    node->setData(0, RecordRole, QVariant::fromValue(static_cast<void *>(&rec)));
    node->setData(0, TextRole, text);
    if (parent)
        parent->addChild(node);
    else
        view->addTopLevelItem(node);
    return node;
}

// A property record whose Children begin with a block record that has no
// Children of its own: there would be nothing to list under its node.
bool OpensEmptyBlock(const TKIVRec &rec)
{
    return rec.Children && !rec.Children->empty() && IsBlockRecord(rec.Children->front())
        && !rec.Children->front().Children;
}

}  // namespace

TKIVRec *NodeRecord(const QTreeWidgetItem *node)
{
    return node ? static_cast<TKIVRec *>(node->data(0, RecordRole).value<void *>()) : nullptr;
}

QByteArray NodeText(const QTreeWidgetItem *node)
{
    return node ? node->data(0, TextRole).toByteArray() : QByteArray();
}

namespace {

// One build: the first block record met becomes the root node, and every
// property record that holds records goes below the node of its level.
struct TBlockTreeBuild {
    QTreeWidget *View;
    // The node under which the next property node goes; none at the start.
    QTreeWidgetItem *Current = nullptr;
    // True until the first block record met has become the root node.
    bool First = true;

    // Adds the nodes of one record and of the records below it.
    void Add(TKIVRec &rec)
    {
        if (IsBlockRecord(rec)) {
            if (First) {
                Current = AddNode(View, rec, rec.Value, nullptr);
                First = false;
            }
        } else if (!OpensEmptyBlock(rec)) {
            Current = AddNode(View, rec, rec.Name, Current);
        }
        if (!rec.Children)
            return;
        for (TKIVRec &child : *rec.Children) {
            if (!child.Children)
                continue;
            QTreeWidgetItem *noted = Current;
            Add(child);
            Current = noted;
        }
    }
};

}  // namespace

void BuildBlockTree(QTreeWidget *view, TKIVArr &tree)
{
    TBlockTreeBuild build{view};
    if (!tree.empty())
        build.Add(tree.front());
    if (QTreeWidgetItem *root = view->topLevelItem(0))
        root->setExpanded(true);
}

QTreeWidgetItem *NodeOf(QTreeWidget *tree, const TKIVRec *rec)
{
    if (!rec)
        return nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeRecord(*it) == rec)
            return *it;
    return nullptr;
}

}  // namespace kivee
