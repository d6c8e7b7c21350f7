// The entity file reader.
#pragma once

#include "common.h"

#include <QString>

namespace kivee {

// Nested and following blocks deeper than this fail the load like a truncated
// file: real files nest a handful of levels, and the limit keeps every later
// walk of the tree (writer, views) well inside the stack.
constexpr int MaxBlockDepth = 1000;

// Reads the file into EntityData (emptied first). On failure the error sound
// and "Not a valid entity file!" are given, EntityData is left empty and
// IOFailed is set. Never creates the file.
void LoadEntityFile(const QString &path);

// The same parse over bytes already in memory; returns false on a malformed
// image without reporting anything. The fuzzer and the benchmark use it.
bool ParseEntityImage(const QByteArray &image, TKIVArr &target);

} // namespace kivee
