// File > Export as JSON... and File > Import from JSON...: the open tree as
// the JSON kivee-ent dump --json writes, and a tree read back from such JSON
// (hand edits included) as kivee-ent build reads it, put in place as one
// change the user can undo.
#pragma once

#include "entity/EntityTree.h"

#include <QString>

namespace kivee {

class MainWindow;

// Asks for a file name, then writes the open tree there.
void ExportJson(MainWindow &form);
// Asks for a JSON file; what it holds replaces the open tree as one command
// on the window's undo stack. JSON that cannot be read changes nothing and
// is reported with its line, column and address.
void ImportJson(MainWindow &form);
// The same with the file at `path`, as a file dropped on the window; nothing
// while no document is open.
void ImportJsonFile(MainWindow &form, const QString &path);
// Whether a file goes to the import by its name (".json" in any case).
bool IsJsonFileName(const QString &path);

// Writes `tree` as JSON to `path`, which keeps its old bytes unless the
// whole file was written. False after reporting the failure.
bool WriteJsonFile(const QString &path, const TKIVArr &tree);

}  // namespace kivee
