/*
 * Builds JSON text by hand rather than through a JSON library. JsonQuoted escapes one string, and
 * JsonObject::Render and JsonArray lay out values that are already rendered, indented two spaces
 * per depth. AddValueChange fills an object with the fields of one value change. A nested value is
 * rendered first, at its own depth, and then added as the text of its parent's field or item.
 */
#include "DiffJson.h"

#include "presentation/HelpTable.h"

#include <cstdio>

namespace kivee::cli {

namespace {

// Two spaces per nesting level, so depth 2 gives four spaces.
QByteArray Indent(int depth) { return QByteArray(2 * depth, ' '); }

} // namespace

QByteArray JsonQuoted(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    // The loop walks UTF-8 bytes. Bytes of multibyte characters are 0x80 or above and pass through
    // unchanged, so only ASCII control bytes, quotes and backslashes are escaped.
    for (const char c : utf8) {
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (uchar(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(uchar(c)));
                out.append(esc);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
    return out;
}

// Field values are appended as they stand, so each must already be rendered JSON. The braces sit
// at `depth` and the fields one level deeper.
QByteArray JsonObject::Render(int depth) const
{
    if (m_fields.empty())
        return "{}";
    QByteArray out("{\n");
    for (size_t i = 0; i < m_fields.size(); ++i) {
        out += Indent(depth + 1) + '"' + m_fields[i].first + "\": " + m_fields[i].second;
        // Every field but the last is followed by a comma.
        out += i + 1 < m_fields.size() ? ",\n" : "\n";
    }
    return out + Indent(depth) + '}';
}

QByteArray JsonArray(const std::vector<QByteArray> &items, int depth)
{
    if (items.empty())
        return "[]";
    QByteArray out("[\n");
    for (size_t i = 0; i < items.size(); ++i) {
        out += Indent(depth + 1) + items[i];
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    return out + Indent(depth) + ']';
}

void AddValueChange(JsonObject &object, const TDiffEntry &change)
{
    object.Add("address", change.Address);
    object.Add("type", qint64(change.TypeA));
    // The typeName field is present only when TypeName knows the type.
    if (const std::optional<QString> name = TypeName(change.TypeA))
        object.Add("typeName", *name);
    object.Add("old", change.TextA);
    object.Add("new", change.TextB);
    object.AddHex("oldValue", change.ValueA);
    object.AddHex("newValue", change.ValueB);
}

} // namespace kivee::cli
