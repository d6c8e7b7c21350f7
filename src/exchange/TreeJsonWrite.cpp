// Writing the tree JSON: the array of records, each with its name, type,
// value as hex digits, display text and children, keys always in that order.
#include "TreeJson.h"

#include "DumpOutput.h"

#include "values/ValueDisplay.h"

#include <cerrno>

namespace kivee {

namespace {

using namespace dump;

void JsonString(Out &out, const QByteArray &bytes)
{
    out.Put('"');
    out.PutMapped(bytes, Texts().Json);
    out.Put('"');
}

void JsonArray(Out &out, const TKIVArr &arr)
{
    out.Put('[');
    bool first = true;
    for (const TKIVRec &rec : arr) {
        if (!first)
            out.Put(',');
        first = false;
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

}  // namespace kivee
