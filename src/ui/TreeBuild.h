// Fills the main window's block tree from the document's tree.
#pragma once

#include "entity/EntityTree.h"

#include <QByteArray>

class QTreeWidget;
class QTreeWidgetItem;

namespace kivee {

// Fills the empty view with a node for each block of `tree` and expands its
// root by one level. The nodes point into the tree.
void BuildBlockTree(QTreeWidget *view, TKIVArr &tree);

// What a node keeps: its record, and its text as bytes (the record's Value
// for a block record's node, its Name otherwise).
TKIVRec *NodeRecord(const QTreeWidgetItem *node);
QByteArray NodeText(const QTreeWidgetItem *node);
// The node that shows `rec`; none for a record without one, or none given.
QTreeWidgetItem *NodeOf(QTreeWidget *tree, const TKIVRec *rec);

}  // namespace kivee
