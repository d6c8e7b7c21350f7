// How deep the blocks of an entity file may nest: one rule for the reader
// and for whatever makes a tree to be written (the JSON import), so that
// nothing writes a file the reader refuses.
#pragma once

namespace kivee {

// Nested and following blocks deeper than this fail the load like a truncated
// file: real files nest a handful of levels, and the limit keeps every later
// walk of the tree (writer, views) well inside the stack.
constexpr int MaxBlockDepth = 1000;

// Whether a block at this depth is read: the file's first block is at depth
// 1, a block nested in a value field or following another block one deeper.
constexpr bool BlockDepthReadable(int depth)
{
    return depth <= MaxBlockDepth;
}

}  // namespace kivee
