// The files a command over many files works on, and loading each of them
// into a tree of its own.
#pragma once

#include "document/ReadFile.h"
#include "document/common.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kivee::cli {

class CommandReporting;

struct EntityFiles {
    QStringList Files;  // in the order given; a folder's files sorted by path
    bool Failed = false;  // an input was missing or unreadable (already reported)
};

// Each argument that is a folder gives every file below it whose name ends
// in ".ent" in any case; any other argument is taken as a file. A folder that
// cannot be read or an argument that does not exist is named on standard
// error. Symbolic links to folders are not followed below the arguments.
EntityFiles ExpandInputs(const QStringList &inputs);

// Loads `file` into a tree of its own, opened as `openFor` says; a file that
// fails is reported through `reporting` ("FILE: message" on standard error)
// and gives nothing.
std::optional<TKIVArr> LoadTree(const QString &file, CommandReporting &reporting, TOpenFor openFor);

// Loads the two files a comparison needs, for reading, into `a` and `b`; false, after the
// loader's messages, when either fails.
bool LoadTwoTrees(const QStringList &files, TKIVArr &a, TKIVArr &b);

} // namespace kivee::cli
