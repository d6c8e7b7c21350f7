// Fills the main window's block tree from EntityData.
#pragma once

#include "document/common.h"

#include <QByteArray>

class QTreeWidget;
class QTreeWidgetItem;

namespace kivee {

// The node under which the next property node goes; none at the start of a build.
extern QTreeWidgetItem *CurrentNode;
// True until the first block record met has become the root node.
extern bool FirstNode;

// Fills the empty BlockTree of Form1 and expands its root by one level.
void BuildBlockTree();
// Adds the nodes of one record and of the records below it.
void AddBlockNodes(TKIVRec &rec);

// What a node keeps: its record, and its text as bytes (the record's Value
// for a block record's node, its Name otherwise).
TKIVRec *NodeRecord(const QTreeWidgetItem *node);
QByteArray NodeText(const QTreeWidgetItem *node);
// The node that shows `rec`; none for a record without one, or none given.
QTreeWidgetItem *NodeOf(QTreeWidget *tree, const TKIVRec *rec);

} // namespace kivee
