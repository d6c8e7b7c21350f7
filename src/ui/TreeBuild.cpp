#include "TreeBuild.h"

#include "MainWindow.h"
#include "presentation/Win1252.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace kivee {

QTreeWidgetItem *CurrentNode = nullptr;
bool FirstNode = true;

namespace {

constexpr int RecordRole = Qt::UserRole;
constexpr int TextRole = Qt::UserRole + 1;

QTreeWidgetItem *AddNode(TKIVRec &rec, const QByteArray &text, QTreeWidgetItem *parent)
{
    auto *node = new QTreeWidgetItem;
    node->setText(0, VisibleText(text));
    node->setData(0, RecordRole, QVariant::fromValue(static_cast<void *>(&rec)));
    node->setData(0, TextRole, text);
    if (parent)
        parent->addChild(node);
    else
        Form1->BlockTree->addTopLevelItem(node);
    return node;
}

// A property record whose Children begin with a block record that has no
// Children of its own: there would be nothing to list under its node.
bool OpensEmptyBlock(const TKIVRec &rec)
{
    return rec.Children && !rec.Children->empty() && IsBlockRecord(rec.Children->front())
        && !rec.Children->front().Children;
}

} // namespace

TKIVRec *NodeRecord(const QTreeWidgetItem *node)
{
    return node ? static_cast<TKIVRec *>(node->data(0, RecordRole).value<void *>()) : nullptr;
}

QByteArray NodeText(const QTreeWidgetItem *node)
{
    return node ? node->data(0, TextRole).toByteArray() : QByteArray();
}

void BuildBlockTree()
{
    FirstNode = true;
    CurrentNode = nullptr;
    if (!EntityData.empty())
        AddBlockNodes(EntityData.front());
    if (QTreeWidgetItem *root = Form1->BlockTree->topLevelItem(0))
        root->setExpanded(true);
}

void AddBlockNodes(TKIVRec &rec)
{
    if (IsBlockRecord(rec)) {
        if (FirstNode) {
            CurrentNode = AddNode(rec, rec.Value, nullptr);
            FirstNode = false;
        }
    } else if (!OpensEmptyBlock(rec)) {
        CurrentNode = AddNode(rec, rec.Name, CurrentNode);
    }
    if (!rec.Children)
        return;
    for (TKIVRec &child : *rec.Children) {
        if (!child.Children)
            continue;
        QTreeWidgetItem *noted = CurrentNode;
        AddBlockNodes(child);
        CurrentNode = noted;
    }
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

} // namespace kivee
