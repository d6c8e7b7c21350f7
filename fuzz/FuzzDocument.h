// The properties the fuzzers check on every input, shared by the libFuzzer
// targets and the replay of the kept inputs (fuzz/regressions) under CTest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivee::fuzz {

// Parses the bytes; when they load, kivee-ent dump must write the tree (its
// JSON form must parse), the JSON must build back to the same tree, and the
// writer's image must load again and give the same image a second time.
// Aborts on any violation.
void CheckDocumentInput(const uint8_t *data, size_t size);

// Reads the bytes as the JSON kivee-ent build takes. Whatever they hold, the
// reader answers without a crash; a tree it makes saves, and that tree's
// own JSON builds back to the same tree. Aborts on any violation.
void CheckJsonInput(const uint8_t *data, size_t size);

}  // namespace kivee::fuzz
