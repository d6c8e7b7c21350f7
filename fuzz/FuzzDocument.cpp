#include "FuzzDocument.h"

#include "document/ReadFile.h"
#include "document/WriteFile.h"

#include <cstdio>
#include <cstdlib>

namespace kivee::fuzz {

namespace {
[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "fuzz_document: %s\n", what);
    std::abort();
}
} // namespace

void CheckDocumentInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TKIVArr tree;
    if (!ParseEntityImage(input, tree))
        return;
    const QByteArray first = SerialiseArray(tree);

    TKIVArr again;
    if (!ParseEntityImage(first, again))
        Fail("the saved image does not load again");
    const QByteArray second = SerialiseArray(again);
    if (second != first)
        Fail("saving the reloaded tree gives different bytes");
}

} // namespace kivee::fuzz
