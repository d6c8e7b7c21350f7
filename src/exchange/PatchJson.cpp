/*
 * Writes and reads the patch JSON. The writing side escapes strings with JsonQuoted, and
 * JsonObject::Render and JsonArray lay out already-rendered field values with two spaces per
 * depth; ShapeChangeJson and AddValueChange fill such objects. ReadPatchJson parses with the
 * simdjson on-demand API: it checks format and version, then walks "changes", gathers each
 * element's known keys into TChangeFields and turns them into ValueChange entries through
 * ReadChange. Syntax faults are thrown by Must as EPatchSyntax and caught once at the top, while a
 * change that cannot be used stops reading at the first one, named by its 1-based position.
 */
#include "PatchJson.h"

#include "TreeJson.h"

#include "entity/BlockDepth.h"
#include "operations/TreeEdit.h"
#include "values/HelpTable.h"
#include "values/Win1252.h"

#include <simdjson.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace kivee {

namespace {

QByteArray Indent(int depth)
{
    return QByteArray(2 * depth, ' ');
}

// The tree JSON of one record, as an object.
QByteArray RecordJson(const TKIVRec &rec)
{
    // The record goes through the tree writer into memory (open_memstream), so a record in a patch
    // has exactly the tree dump's form. A stream that will not open, or a failed write, is
    // reported as bad_alloc.
    TKIVArr one;
    one.push_back(DetachedCopy(rec));
    char *data = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&data, &size);
    if (!out)
        throw std::bad_alloc();
    const bool written = WriteTreeJson(out, one);
    // The stream must be closed before data and size are read: open_memstream only updates them on
    // fflush or fclose.
    std::fclose(out);
    QByteArray json(data, qsizetype(size));
    std::free(data);
    if (!written)
        throw std::bad_alloc();
    // "[{...}]" and an end of line: the object alone.
    return json.trimmed().mid(1).chopped(1);
}

namespace sj = simdjson::ondemand;

// A value of a change as the JSON holds it: its kind, and its text or raw
// JSON (an object's whole text), read while the change's fields go by.
struct TField {
    // Defaults of null and not present let an absent key fail every type test without a separate
    // check.
    sj::json_type Type = sj::json_type::null;
    bool Present = false;
    QString Text;  // a string
    double Number = 0;  // a number
    // The view points into the parser's input buffer, so it stays usable only while ReadPatchJson
    // runs. RecordFromJson reads it within that call.
    std::string_view Raw;  // an object: its JSON
};

// The fields of one change object that a patch may hold.
struct TChangeFields {
    TField Kind, Address, In, After, Before, NewName, Record, Type, Old, New, OldValue, NewValue;

    // Linear lookup over the twelve keys, returning the matching member through its
    // pointer-to-member, or null for any other key. A repeated key is read again and replaces the
    // earlier value.
    TField *Named(std::string_view key)
    {
        static const std::pair<std::string_view, TField TChangeFields::*> keys[] = {
            {"kind", &TChangeFields::Kind},
            {"address", &TChangeFields::Address},
            {"in", &TChangeFields::In},
            {"after", &TChangeFields::After},
            {"before", &TChangeFields::Before},
            {"newName", &TChangeFields::NewName},
            {"record", &TChangeFields::Record},
            {"type", &TChangeFields::Type},
            {"old", &TChangeFields::Old},
            {"new", &TChangeFields::New},
            {"oldValue", &TChangeFields::OldValue},
            {"newValue", &TChangeFields::NewValue},
        };
        for (const auto &[name, field] : keys)
            if (name == key)
                return &(this->*field);
        return nullptr;
    }
};

// A fault of the JSON's syntax, found while reading it.
struct EPatchSyntax {
    simdjson::error_code Error;
};

// Unwraps a simdjson result, turning any error code into EPatchSyntax so that callers need no
// error checks of their own.
template <typename T> T Must(simdjson::simdjson_result<T> &&result)
{
    T value{};
    if (const simdjson::error_code error = std::move(result).get(value))
        throw EPatchSyntax{error};
    return value;
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Reads one value into `field`: strings and numbers as such, an object as its
// raw JSON; anything else is passed over.
void ReadField(sj::value value, TField &field)
{
    // Reset first, so that a repeated key keeps nothing of its earlier value.
    field = TField();
    field.Present = true;
    field.Type = Must(value.type());
    switch (field.Type) {
    case sj::json_type::string:
        field.Text = FromUtf8(Must(value.get_string()));
        break;
    case sj::json_type::number:
        // Integers are read as double too; whole numbers beyond 2^53 lose precision here.
        field.Number = Must(value.get_double());
        break;
    case sj::json_type::object:
        // Taking the raw JSON also consumes the object, so the iterator moves on to the next
        // field.
        field.Raw = Must(Must(value.get_object()).raw_json());
        break;
    case sj::json_type::null:
        Must(value.is_null());
        break;
    default:  // passed over as the reading goes on
        break;
    }
}

// An absent or null field gives none. Otherwise the text is decoded and checked by round trip:
// only a string of whole hex-digit pairs encodes back to its own lower case. For example, "0a1"
// fails on its odd length, and "zz" decodes to nothing, which does not match. The decoded bytes
// are returned even when a problem is set; the caller rejects the change on any problem.
std::optional<QByteArray> HexField(const TField &field, const char *key, QString &problem)
{
    if (!field.Present || field.Type == sj::json_type::null)
        return std::nullopt;
    const QByteArray hex = field.Text.toLatin1();
    const auto decoded = QByteArray::fromHex(hex);
    if (field.Type != sj::json_type::string || hex.size() % 2 != 0 || decoded.toHex() != hex.toLower())
        problem = QStringLiteral("\"%1\" is not a hex string").arg(QLatin1String(key));
    return decoded;
}

// Only a string counts; null, absent or any other kind gives none.
std::optional<QString> OptionalText(const TField &field)
{
    return field.Type == sj::json_type::string ? std::optional<QString>(field.Text) : std::nullopt;
}

// Matches against the names ShapeChangeJson writes, so a written shape change reads back to its
// kind.
std::optional<TShapeKind> ShapeKindNamed(const QString &name)
{
    for (const TShapeKind kind : {TShapeKind::Added, TShapeKind::Removed, TShapeKind::Renamed, TShapeKind::Moved})
        if (name == QLatin1String(ShapeKindName(kind)))
            return kind;
    return std::nullopt;
}

// A record of a shape change from its tree JSON, read as build reads a tree
// (the same reader and depth rule); none and why when it is not one.
std::optional<TKIVRec> RecordFromJson(const TField &field, QString &problem)
{
    // The object is wrapped as "[...]" so that ImportJson reads it as a tree. That tree must hold
    // exactly one top-level record.
    if (field.Type != sj::json_type::object) {
        problem = QStringLiteral("\"record\" is not a record");
        return std::nullopt;
    }
    QByteArray json;
    json.reserve(qsizetype(field.Raw.size()) + 2);
    json.append('[').append(field.Raw.data(), qsizetype(field.Raw.size())).append(']');
    TJsonImport import = ImportJson(json);
    if (!import.Ok || import.Tree.size() != 1) {
        problem = QStringLiteral("\"record\": %1").arg(import.Ok ? QStringLiteral("not one record") : import.Error);
        return std::nullopt;
    }
    // The tree read keeps the JSON's bytes: the record takes its own.
    return DetachedCopy(import.Tree.front());
}

// A shape change of a patch; none and why when it cannot be read.
std::shared_ptr<const TShapeChange> ReadShapeChange(const TChangeFields &c, TShapeKind kind, QString &problem)
{
    // "address" and "in" are required strings, while "after" and "before" are optional. A rename
    // needs a non-empty name that converts to Windows-1252. A record is required for an addition,
    // read when present for a removal or rename, and ignored for a move.
    auto change = std::make_shared<TShapeChange>();
    change->Kind = kind;
    if (c.Address.Type != sj::json_type::string || c.In.Type != sj::json_type::string) {
        problem = QStringLiteral("no \"address\" or \"in\"");
        return nullptr;
    }
    change->Address = c.Address.Text;
    change->Level = c.In.Text;
    change->After = OptionalText(c.After);
    change->Before = OptionalText(c.Before);
    if (kind == TShapeKind::Renamed) {
        // A non-string newName has empty Text, so it is rejected by the type check even though the
        // conversion runs.
        const std::optional<QByteArray> name = ToWin1252(c.NewName.Text);
        if (c.NewName.Type != sj::json_type::string || !name || name->isEmpty()) {
            problem = QStringLiteral("\"newName\" is not a name");
            return nullptr;
        }
        change->NewName = *name;
    }
    if (kind == TShapeKind::Added || (kind != TShapeKind::Moved && c.Record.Present)) {
        change->Record = RecordFromJson(c.Record, problem);
        if (!change->Record)
            return nullptr;
    }
    return change;
}

// One change of a patch of `version`; none and why when it cannot be read.
std::optional<ValueChange> ReadChange(const TChangeFields &c, bool isObject, double version, QString &problem)
{
    ValueChange change;
    // Version 1 patches hold only value changes, so "kind" is ignored there. In later versions, an
    // absent kind or "changed" means a value change and any other kind a shape change. An unknown
    // kind is quoted in the problem when it is a string or number, and left blank otherwise.
    if (version != 1 && c.Kind.Present && !(c.Kind.Type == sj::json_type::string && c.Kind.Text == u"changed")) {
        const std::optional<TShapeKind> shape =
            c.Kind.Type == sj::json_type::string ? ShapeKindNamed(c.Kind.Text) : std::nullopt;
        if (shape)
            change.Shape = ReadShapeChange(c, *shape, problem);
        else
            problem = QStringLiteral("\"kind\" %1 is not known")
                          .arg(c.Kind.Type == sj::json_type::string       ? c.Kind.Text
                                   : c.Kind.Type == sj::json_type::number ? QString::number(c.Kind.Number)
                                                                          : QString());
        // Shape stays null both for an unknown kind and when ReadShapeChange set a problem.
        if (!change.Shape)
            return std::nullopt;
        return change;
    }
    change.Address = c.Address.Text;
    // Both hex fields are read before the checks below. A later check may replace a hex problem
    // with its own message, but any problem rejects the change.
    change.OldValue = HexField(c.OldValue, "oldValue", problem);
    change.NewValue = HexField(c.NewValue, "newValue", problem);
    if (c.Old.Type == sj::json_type::string)
        change.OldText = c.Old.Text;
    change.NewText = c.New.Text;
    // A type code must be a whole number within qint32's range. For example, 3.0 passes, while 3.5
    // and 3e10 do not.
    const bool typeCode = c.Type.Type == sj::json_type::number && std::trunc(c.Type.Number) == c.Type.Number
        && c.Type.Number >= -2147483648.0 && c.Type.Number <= 2147483647.0;
    if (typeCode)
        change.Type = qint32(c.Type.Number);
    if (!isObject || c.Address.Type != sj::json_type::string)
        problem = QStringLiteral("no \"address\"");
    else if (c.Type.Present && !typeCode)
        problem = QStringLiteral("\"type\" is not a type code");
    else if (!change.NewValue && c.New.Type != sj::json_type::string)
        problem = QStringLiteral("neither \"newValue\" nor \"new\"");
    if (!problem.isEmpty())
        return std::nullopt;
    return change;
}

}  // namespace

// Any value outside the four kinds gives an empty name.
const char *ShapeKindName(TShapeKind kind)
{
    switch (kind) {
    case TShapeKind::Added:
        return "added";
    case TShapeKind::Removed:
        return "removed";
    case TShapeKind::Renamed:
        return "renamed";
    case TShapeKind::Moved:
        return "moved";
    }
    return "";
}

// "after" and "before" are written as null when absent. "record" is written only when asked for
// and present, and depth sets the indent of the closing brace.
QByteArray ShapeChangeJson(const TShapeChange &change, bool withRecord, int depth)
{
    JsonObject o;
    o.Add("kind", QLatin1String(ShapeKindName(change.Kind)));
    o.Add("address", change.Address);
    o.Add("in", change.Level);
    o.AddRaw("after", change.After ? JsonQuoted(*change.After) : QByteArray("null"));
    o.AddRaw("before", change.Before ? JsonQuoted(*change.Before) : QByteArray("null"));
    if (change.Kind == TShapeKind::Renamed)
        o.Add("newName", FromWin1252(change.NewName));
    if (withRecord && change.Record)
        o.AddRaw("record", RecordJson(*change.Record));
    return o.Render(depth);
}

QByteArray JsonQuoted(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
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

// Each field's value is already rendered JSON; only its name is quoted here, unescaped. Fields are
// indented at depth + 1 and the brace closes at depth, so a nested object must be rendered at its
// parent's depth + 1 to line up. For example, depth 0 with one field gives "{\n  \"a\": 1\n}". An
// object with no fields renders as {} on one line.
QByteArray JsonObject::Render(int depth) const
{
    if (m_fields.empty())
        return "{}";
    QByteArray out("{\n");
    for (size_t i = 0; i < m_fields.size(); ++i) {
        out += Indent(depth + 1) + '"' + m_fields[i].first + "\": " + m_fields[i].second;
        out += i + 1 < m_fields.size() ? ",\n" : "\n";
    }
    return out + Indent(depth) + '}';
}

// Items are already rendered at their own depth and only get their first line indented here. An
// empty list renders as [].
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

// The type written is TypeA's alone; both sides' text and hex bytes follow.
void AddValueChange(JsonObject &object, const TDiffEntry &change)
{
    object.Add("address", change.Address);
    object.Add("type", qint64(change.TypeA));
    if (const std::optional<QString> name = TypeName(change.TypeA))
        object.Add("typeName", *name);
    object.Add("old", change.TextA);
    object.Add("new", change.TextB);
    object.AddHex("oldValue", change.ValueA);
    object.AddHex("newValue", change.ValueB);
}

PatchRead ReadPatchJson(const QByteArray &json)
{
    PatchRead read;
    // The records a patch holds nest as deep as a tree's, below the patch's
    // own three levels (the patch, its changes, a change): the tree's rule
    // judges them.
    sj::parser parser;
    // Capacity is at least 64 bytes, and the nesting limit follows the tree depth rule. A non-zero
    // error from allocate is reported as bad_alloc.
    if (parser.allocate(std::max<size_t>(size_t(json.size()), 64), 2 * size_t(MaxBlockDepth) + 24))
        throw std::bad_alloc();
    // The patch as read, with the padding the parser reads past its end;
    // where the bytes have room behind them, they are used as they are.
    QByteArray padded;
    simdjson::padded_string_view view;
    // simdjson reads up to SIMDJSON_PADDING bytes past the end. When the QByteArray's spare
    // capacity covers that, its bytes are used in place; otherwise they are copied into a buffer
    // reserved with that room.
    if (json.capacity() - json.size() >= qsizetype(simdjson::SIMDJSON_PADDING)) {
        view = simdjson::padded_string_view(json.constData(), size_t(json.size()), size_t(json.capacity()));
    } else {
        padded.reserve(json.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        padded.append(json);
        view = simdjson::padded_string_view(padded.constData(), size_t(padded.size()), size_t(padded.capacity()));
    }
    try {
        sj::document doc = Must(parser.iterate(view));
        sj::object top;
        // A top-level value that is not an object gets the same message as a wrong format.
        if (Must(doc.type()) != sj::json_type::object) {
            read.Problem = QStringLiteral("not a kivee patch (\"format\" is not \"kivee-patch\")");
            return read;
        }
        top = Must(doc.get_object());
        TField format;
        TField version;
        bool changesIsList = false;
        // The fields in any order: format and version are known before the
        // changes are read.
        {
            sj::value v;
            // get returns an error code, and zero means found. A missing field stays null, so the
            // checks below reject it.
            if (!top.find_field_unordered("format").get(v))
                ReadField(v, format);
            if (!top.find_field_unordered("version").get(v))
                ReadField(v, version);
        }
        if (format.Type != sj::json_type::string || format.Text != u"kivee-patch") {
            read.Problem = QStringLiteral("not a kivee patch (\"format\" is not \"kivee-patch\")");
            return read;
        }
        // Only version 1 or exactly PatchVersion passes. A version that is a string is quoted as
        // its text, and any other kind as blank.
        if (version.Type != sj::json_type::number || (version.Number != 1 && version.Number != PatchVersion)) {
            read.Problem =
                QStringLiteral("patch version %1 is not known; this kivee-ent reads versions 1 to %2")
                    .arg(version.Type == sj::json_type::number ? QString::number(version.Number) : version.Text)
                    .arg(PatchVersion);
            return read;
        }
        sj::value changesValue;
        // A missing "changes" leaves changesIsList false, so it is reported in the same way as a
        // non-list.
        if (!top.find_field_unordered("changes").get(changesValue))
            changesIsList = Must(changesValue.type()) == sj::json_type::array;
        if (!changesIsList) {
            read.Problem = QStringLiteral("\"changes\" is not a list");
            return read;
        }
        std::vector<ValueChange> changes;
        sj::array list = Must(changesValue.get_array());
        // Counted first (a pass over the index alone), so that the list is
        // made once at its size.
        changes.reserve(Must(list.count_elements()));
        qsizetype i = 0;
        // Counted before the element is read, so problems name changes from 1.
        for (auto element : list) {
            ++i;
            sj::value item = Must(std::move(element));
            TChangeFields fields;
            // A non-object element still goes to ReadChange with empty fields, which reports it as
            // having no address.
            const bool isObject = Must(item.type()) == sj::json_type::object;
            if (isObject) {
                for (auto f : Must(item.get_object())) {
                    sj::field field = Must(std::move(f));
                    const std::string_view key = Must(field.unescaped_key());
                    // Other keys are passed over.
                    if (TField *known = fields.Named(key))
                        ReadField(field.value(), *known);
                }
            }
            QString problem;
            std::optional<ValueChange> change = ReadChange(fields, isObject, version.Number, problem);
            // The first change that cannot be used ends reading; Changes is left unset, with only
            // Problem filled.
            if (!change) {
                read.Problem = QStringLiteral("change %1: %2").arg(i).arg(problem);
                return read;
            }
            changes.push_back(std::move(*change));
        }
        read.Changes = std::move(changes);
    } catch (const EPatchSyntax &fault) {
        // Clears anything set before the syntax fault, so a syntax fault leaves no changes.
        read.Changes.reset();
        read.Problem = QStringLiteral("not JSON: %1").arg(QString::fromUtf8(simdjson::error_message(fault.Error)));
    }
    return read;
}

}  // namespace kivee
