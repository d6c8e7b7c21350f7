#include "FuzzDocument.h"

#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "exchange/DumpText.h"
#include "exchange/TreeJson.h"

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
    const bool ok = json ? WriteTreeJson(mem, tree) : WriteTextDump(mem, tree);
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

// The one shape whose JSON is the same as another's: a lone property of type
// 0 without a value, named exactly like an entity or actor block header,
// reads back as that block record (see exchange/TreeJson.h).
bool HasLoneBlockNamedProperty(const TKIVArr &arr)
{
    for (const TKIVRec &rec : arr) {
        if (arr.size() == 1 && rec.Kind == TRecordKind::Property && rec.ValueType == 0 && rec.Value.isEmpty()
            && IsBlockRecordName(rec.Name))
            return true;
        if (rec.Children && HasLoneBlockNamedProperty(*rec.Children))
            return true;
    }
    return false;
}

// The JSON of a tree builds a tree that dumps (as text, which shows the
// record kinds, and as JSON) and saves exactly as the first one.
void CheckJsonBuildsBack(const TKIVArr &tree, const QByteArray &json)
{
    if (HasLoneBlockNamedProperty(tree))
        return;
    const TJsonImport built = ImportJson(json);
    if (!built.Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(built.Error));
        Fail("the JSON of a tree does not build");
    }
    if (Dump(built.Tree, false) != Dump(tree, false) || Dump(built.Tree, true) != json)
        Fail("the JSON of a tree builds another tree");
    if (SerialiseArray(built.Tree) != SerialiseArray(tree))
        Fail("the tree built from JSON saves other bytes");
}

}  // namespace

void CheckDocumentInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TKIVArr tree;
    if (!ParseEntityImage(input, tree))
        return;
    CheckDump(tree);
    CheckJsonBuildsBack(tree, Dump(tree, true));
    const QByteArray first = SerialiseArray(tree);

    TKIVArr again;
    if (!ParseEntityImage(first, again))
        Fail("the saved image does not load again");
    const QByteArray second = SerialiseArray(again);
    if (second != first)
        Fail("saving the reloaded tree gives different bytes");
}

void CheckJsonInput(const uint8_t *data, size_t size)
{
    const QByteArrayView json(reinterpret_cast<const char *>(data), qsizetype(size));
    const TJsonImport built = ImportJson(json);
    if (built.Ok != built.Error.isEmpty() || (!built.Ok && (built.Line < 1 || built.Column < 1)))
        Fail("an import neither succeeds nor says where it failed");
    if (!built.Ok)
        return;
    // Against a base tree the edits are decided another way; any answer will do.
    ImportJson(json, &built.Tree);
    // What the import takes is written so that the reader reads it.
    TKIVArr reread;
    if (!ParseEntityImage(SerialiseArray(built.Tree), reread))
        Fail("an accepted JSON is written as a file the reader refuses");
    CheckJsonBuildsBack(built.Tree, Dump(built.Tree, true));
}

}  // namespace kivee::fuzz
