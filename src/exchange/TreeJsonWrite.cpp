// Writing the tree JSON: the array of records, each with its name, type,
// value as hex digits, display text and children, keys always in that order.
#include "TreeJson.h"

#include "DumpOutput.h"

#include "values/ValueDisplay.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace kivee {

namespace {

using namespace dump;

void JsonString(Out &out, const QByteArray &bytes)
{
    out.Put('"');
    out.PutMapped(bytes, Texts().Json);
    out.Put('"');
}

void JsonArray(Out &out, const TKIVArr &arr);

void JsonRecord(Out &out, const TKIVRec &rec)
{
    out.Put("{\"name\":");
    JsonString(out, rec.Name);
    out.Put(",\"type\":");
    out.PutInt(rec.ValueType);
    out.Put(",\"value\":\"");
    out.PutHex(rec.Value);
    out.Put("\",\"text\":");
    JsonString(out, FormatValueInto(rec, out.TextBuffer));
    if (rec.Children) {
        out.Put(",\"children\":");
        JsonArray(out, *rec.Children);
    }
    out.Put('}');
}

void JsonArray(Out &out, const TKIVArr &arr)
{
    out.Put('[');
    bool first = true;
    for (const TKIVRec &rec : arr) {
        if (!first)
            out.Put(',');
        first = false;
        JsonRecord(out, rec);
    }
    out.Put(']');
}

}  // namespace

bool WriteTreeJson(FILE *to, const TKIVArr &tree)
{
    Out out(to);
    JsonArray(out, tree);
    out.Put('\n');
    if (out.Flush())
        return true;
    errno = out.Error();
    return false;
}

QByteArray RecordsJson(const std::vector<const TKIVRec *> &records)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&buffer, &size);
    if (!memory)
        throw std::bad_alloc();
    bool written = false;
    {
        Out out(memory);
        out.Put('[');
        for (size_t i = 0; i < records.size(); ++i) {
            if (i > 0)
                out.Put(',');
            JsonRecord(out, *records[i]);
        }
        out.Put("]\n");
        written = out.Flush();
    }
    written = std::fclose(memory) == 0 && written;
    QByteArray json = written ? QByteArray(buffer, qsizetype(size)) : QByteArray();
    std::free(buffer);
    if (!written)
        throw std::bad_alloc();
    return json;
}

}  // namespace kivee
