#include "DumpText.h"

#include "DumpOutput.h"

#include "operations/Address.h"
#include "operations/ChangeLine.h"
#include "values/HelpTable.h"
#include "values/ValueDisplay.h"

#include <cerrno>
#include <optional>

namespace kivee {

namespace {

using namespace dump;

// Binary payloads up to this size are shown whole; longer ones (an "<attribs>"
// block holds 788 bytes) by their first bytes, so that a line stays readable.
// Every byte of them is in the JSON dump.
constexpr qsizetype WholePayloadSize = 64;
constexpr qsizetype PayloadHeadSize = 16;

// A block record's line: "<tag> v<version>: <payload>". The entity payload is
// the object type and reads as text; other payloads are binary and are given
// by their size and bytes, a long one by its first bytes and " ...".
void TextBlockLine(Out &out, const TKIVRec &rec)
{
    const std::optional<TBlockName> block = ParseBlockName(rec.Name);
    if (!block) {
        out.PutMapped(rec.Name, Texts().Visible);
    } else {
        const QByteArrayView tag = BlockTagText(block->Tag);
        out.Put(tag.data(), size_t(tag.size()));
        out.Put(" v", 2);
        out.PutMapped(QByteArray(1, block->Version), Texts().Visible);
        if (block->Tag == TBlockTag::Entity) {
            if (!rec.Value.isEmpty()) {
                out.Put(": ", 2);
                out.PutMapped(rec.Value, Texts().Visible);
            }
            return;
        }
    }
    out.Put(": ", 2);
    out.PutInt(rec.Value.size());
    out.Put(rec.Value.size() == 1 ? " byte" : " bytes");
    if (rec.Value.isEmpty())
        return;
    out.Put(' ');
    if (rec.Value.size() <= WholePayloadSize) {
        out.PutHex(rec.Value);
    } else {
        out.PutHex(QByteArray::fromRawData(rec.Value.constData(), PayloadHeadSize));
        out.Put(" ...", 4);
    }
}

// " [<type name>]", the type given as "type N" when it has no name.
void PutTypeName(Out &out, const TKIVRec &rec)
{
    out.Put(" [", 2);
    if (const std::optional<QString> type = TypeName(rec.ValueType)) {
        out.Put(type->toLatin1());
    } else {
        out.Put("type ");
        out.PutInt(rec.ValueType);
    }
    out.Put(']');
}

// A property line: "<name> [<type name>]: <display text>", the type given as
// "type N" when it has no name, ": <text>" left out when the text is empty.
void TextPropertyLine(Out &out, const TKIVRec &rec)
{
    out.PutMapped(rec.Name, Texts().Visible);
    PutTypeName(out, rec);
    const QByteArray &text = FormatValueInto(rec, out.TextBuffer);
    if (!text.isEmpty()) {
        out.Put(": ", 2);
        out.PutMapped(text, Texts().Visible);
    }
}

void TextTree(Out &out, const TKIVArr &arr, int depth)
{
    for (const TKIVRec &rec : arr) {
        for (int i = 0; i < depth; ++i)
            out.Put("  ", 2);
        // By what the record was read from: a property may carry a block's name.
        if (rec.Kind == TRecordKind::Block)
            TextBlockLine(out, rec);
        else
            TextPropertyLine(out, rec);
        out.Put('\n');
        if (rec.Children) {
            if (rec.Children->empty()) {
                // Present but empty differs from none (the writer puts an empty
                // nested block there), so it gets a line of its own.
                for (int i = 0; i <= depth; ++i)
                    out.Put("  ", 2);
                out.Put("(no records)\n");
            } else {
                TextTree(out, *rec.Children, depth + 1);
            }
        }
    }
}

}  // namespace

void PathLines::Append(QByteArray &to, const QString &address, const TKIVRec &rec, Value value)
{
    to += address.toUtf8();
    to += " [";
    QByteArray &type = m_typeNames[rec.ValueType];
    if (type.isEmpty())
        type = LineTypeText(rec.ValueType).toLatin1();
    to += type;
    to += "] = ";
    if (value == Hex) {
        to += rec.Value.toHex();
        return;
    }
    const ByteMap &visible = Texts().Visible;
    for (const char c : FormatValueInto(rec, m_text)) {
        const ByteText &t = visible[quint8(c)];
        to.append(t.Text, t.Size);
    }
}

bool WritePathDump(FILE *to, const TKIVArr &tree)
{
    Out out(to);
    PathLines lines;
    QByteArray line;
    ForEachAddress(tree, [&](const QString &address, const TKIVRec &rec) {
        line.clear();
        lines.Append(line, address, rec);
        line += '\n';
        out.Put(line);
    });
    if (out.Flush())
        return true;
    errno = out.Error();
    return false;
}

bool WriteTextDump(FILE *to, const TKIVArr &tree)
{
    Out out(to);
    TextTree(out, tree, 0);
    if (out.Flush())
        return true;
    errno = out.Error();
    return false;
}

}  // namespace kivee
