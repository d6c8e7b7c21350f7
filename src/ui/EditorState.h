// The document state of the main window that the edit dialog also touches.
#pragma once

#include <QString>

namespace kivee {

// True while the tree has edits that were not saved.
extern bool Modified;
// Full path of the file the main window works on; empty at start.
extern QString CurrentFileName;

} // namespace kivee
