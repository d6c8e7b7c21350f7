#include "FuzzDocument.h"

#include "cli/Dump.h"
#include "document/ReadFile.h"
#include "document/WriteFile.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kivee::fuzz {

namespace {
[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "fuzz_document: %s\n", what);
    std::abort();
}
int Depth(const TKIVArr &arr)
{
    int deepest = 0;
    for (const TKIVRec &rec : arr)
        if (rec.Children)
            deepest = std::max(deepest, Depth(*rec.Children));
    return deepest + 1;
}

// kivee-ent dump of the tree, into memory.
QByteArray Dump(const TKIVArr &tree, bool json)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *mem = open_memstream(&buf, &len);
    if (!mem)
        Fail("open_memstream");
    const bool ok = cli::WriteDump(mem, tree, json);
    std::fclose(mem);
    QByteArray out(buf, qsizetype(len));
    std::free(buf);
    if (!ok)
        Fail("dump reported a failed write");
    return out;
}

void CheckDump(const TKIVArr &tree)
{
    Dump(tree, false);
    const QByteArray json = Dump(tree, true);
    // Qt's parser stops at 1024 levels of nesting; each tree level is two.
    if (Depth(tree) > 500)
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        Fail("dump --json is not a JSON array");
    if (doc.array().size() != qsizetype(tree.size()))
        Fail("dump --json does not hold every top-level record");
}

} // namespace

void CheckDocumentInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TKIVArr tree;
    if (!ParseEntityImage(input, tree))
        return;
    CheckDump(tree);
    const QByteArray first = SerialiseArray(tree);

    TKIVArr again;
    if (!ParseEntityImage(first, again))
        Fail("the saved image does not load again");
    const QByteArray second = SerialiseArray(again);
    if (second != first)
        Fail("saving the reloaded tree gives different bytes");
}

} // namespace kivee::fuzz
