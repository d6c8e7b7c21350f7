// The property the fuzzer checks on every input, shared by the libFuzzer
// target and the replay of the kept inputs (fuzz/regressions) under CTest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivee::fuzz {

// Parses the bytes; when they load, kivee-ent dump must write the tree (its
// JSON form must parse), and the writer's image must load again and give the
// same image a second time. Aborts on any violation.
void CheckDocumentInput(const uint8_t *data, size_t size);

} // namespace kivee::fuzz
