// The text Edit > Copy puts on the clipboard for a row of the property list.
#pragma once

#include "entity/EntityTree.h"

#include <QString>

#include <vector>

namespace kivee {

// "ADDRESS [TYPE] = TEXT", the line kivee-ent dump --paths prints for the
// record and set -e and Paste read. Empty when the record is not a listed
// row of `root`.
QString RowCopyText(const TKIVArr &root, const TKIVRec &rec);
// The same for several rows, one line each, in the order given; rows that
// are not listed rows of `root` are left out.
QString RowsCopyText(const TKIVArr &root, const std::vector<const TKIVRec *> &rows);

}  // namespace kivee
