// The lines diff prints, one per difference, for other commands that name
// differences to people.
#pragma once

#include "operations/Diff.h"

#include <QString>

namespace kivee::cli {

// `ADDRESS [TYPE]: OLD -> NEW`, `- ...`, `+ ...` or `! ADDRESS: WHAT`.
QString DiffTextLine(const TDiffEntry &e);

}  // namespace kivee::cli
