// Finding where the window shows a record: the tree node whose list holds it.
#pragma once

#include "entity/EntityTree.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kivee {

// The node of `tree` whose property list holds `rec` as a row, or null.
QTreeWidgetItem *NodeListing(QTreeWidget *tree, const TKIVRec &rec);

}  // namespace kivee
