// Changes of values across many files in two phases, for set and patch
// apply: first every file is loaded and every change resolved, converted and
// made in memory; only when nothing failed are the changed files saved, all
// together (ReplaceManyFileContents).
#pragma once

#include "exchange/PatchJson.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kivee::cli {

// A change as set and patch apply take it (exchange/PatchJson.h).
using ValueChange = kivee::ValueChange;

struct ChangeOptions {
    const char *Command = "set";  // for messages and the progress line
    bool DryRun = false;
    // A patch: a file where an address is missing or has another type, or
    // holds another old value, is left alone (with a note, exit 1) rather
    // than failing the whole run; with Force an old value that differs is
    // replaced all the same.
    bool Patch = false;
    bool Force = false;
};

// Applies `changes` to every file of `inputs` (files and folders). Prints
// "FILE: ADDRESS: OLD -> NEW" per change with DryRun, else a summary line.
// Returns the exit code: 0 when every file was changed or needed no change,
// 1 otherwise.
int ApplyChanges(const QStringList &inputs, const std::vector<ValueChange> &changes, const ChangeOptions &options);

// Makes a patch's changes in `tree` in memory, as patch apply makes them in a
// file (without --force), and settles a tree whose shape changed. The
// problems, "ADDRESS: PROBLEM", empty when every change was made.
QStringList ApplyPatchInMemory(TKIVArr &tree, const std::vector<ValueChange> &changes);

// Called between the phases of a run that saves: after every file was read
// and before any is saved. Unset in the program; tests change files there.
void SetBetweenPhasesHook(std::function<void()> hook);

}  // namespace kivee::cli
