// The dump of a tree as indented text for people or as JSON for tools,
// written as UTF-8 record by record, so that a file of a million properties
// needs no second copy of the tree. kivee-ent dump writes it to standard
// output, the fuzzer into memory.
#pragma once

#include "document/common.h"

#include <cstdio>

namespace kivee::cli {

// False when a write failed, with errno telling why.
bool WriteDump(FILE *to, const TKIVArr &tree, bool json);

} // namespace kivee::cli
