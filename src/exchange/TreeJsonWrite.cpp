// Writing the tree JSON: the array of records, each with its name, type,
// value as hex digits, display text and children, keys always in that order;
// compact on one line, or pretty with one record per line.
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

void JsonRecordFields(Out &out, const TKIVRec &rec)
{
    out.Put("{\"name\":");
    JsonString(out, rec.Name);
    out.Put(",\"type\":");
    out.PutInt(rec.ValueType);
    out.Put(",\"value\":\"");
    out.PutHex(rec.Value);
    out.Put("\",\"text\":");
    JsonString(out, FormatValueInto(rec, out.TextBuffer));
}

void JsonArray(Out &out, const TKIVArr &arr);

void JsonRecord(Out &out, const TKIVRec &rec)
{
    JsonRecordFields(out, rec);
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

void Indent(Out &out, int depth)
{
    for (int i = 0; i < depth; ++i)
        out.Put("  ");
}

// One record per line, indented two blanks per depth; a record's children
// follow its line and their closing bracket stands at the record's indent.
void PrettyArray(Out &out, const TKIVArr &arr, int depth)
{
    if (arr.empty()) {
        out.Put("[]");
        return;
    }
    out.Put("[\n");
    bool first = true;
    for (const TKIVRec &rec : arr) {
        if (!first)
            out.Put(",\n");
        first = false;
        Indent(out, depth + 1);
        JsonRecordFields(out, rec);
        if (rec.Children) {
            out.Put(",\"children\":");
            PrettyArray(out, *rec.Children, depth + 1);
        }
        out.Put('}');
    }
    out.Put('\n');
    Indent(out, depth);
    out.Put(']');
}

}  // namespace

bool WriteTreeJson(FILE *to, const TKIVArr &tree, TJsonLayout layout)
{
    Out out(to);
    if (layout == TJsonLayout::Pretty)
        PrettyArray(out, tree, 0);
    else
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
