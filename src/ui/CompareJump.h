// Showing a difference of a comparison in the main window: the row of the
// open file it concerns, or the node nearest to where it would be.
#pragma once

#include "operations/Diff.h"

namespace kivee {

class MainWindow;

// `difference` is one of DiffTrees(other, the open tree): its B side is the open
// file. Selects B's row and its node; for a difference of a nested block the
// block's node; for what the open file does not hold, the node of the level
// that would hold it (the top node when there is none). False when nothing
// could be shown.
bool ShowDifference(MainWindow &form, const TDiffEntry &difference);

// The address of the level that holds the record at `address`: everything
// before its last unescaped "/", empty at the top.
QString LevelAddress(const QString &address);

}  // namespace kivee
