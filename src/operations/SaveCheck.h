// What saving a loaded tree would do to the values read from its file.
#pragma once

#include "entity/EntityTree.h"

#include <QStringList>

#include <optional>

namespace kivee {

// The addresses, in file order, of the rows and nodes that the file a save
// of `tree` writes would not give back as they were read: a value or type
// changed, a row or a nested block lost or new, a node's own value dropped.
// What no address names is left out (an unnamed record, which is not
// written; bytes the reader never took into the tree). Empty when a save
// keeps every such value; no answer when there is no memory to find out.
std::optional<QStringList> AddressesChangedBySave(const TKIVArr &tree);

}  // namespace kivee
