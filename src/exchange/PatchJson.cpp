#include "PatchJson.h"

#include "TreeJson.h"

#include "operations/TreeEdit.h"
#include "values/HelpTable.h"
#include "values/Win1252.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace kivee {

namespace {

QByteArray Indent(int depth)
{
    return QByteArray(2 * depth, ' ');
}

std::optional<QByteArray> HexField(const QJsonObject &change, const char *key, QString &problem)
{
    const QJsonValue v = change.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const QByteArray hex = v.toString().toLatin1();
    const auto decoded = QByteArray::fromHex(hex);
    if (!v.isString() || hex.size() % 2 != 0 || decoded.toHex() != hex.toLower())
        problem = QStringLiteral("\"%1\" is not a hex string").arg(QLatin1String(key));
    return decoded;
}

// The tree JSON of one record, as an object.
QByteArray RecordJson(const TKIVRec &rec)
{
    TKIVArr one;
    one.push_back(DetachedCopy(rec));
    char *data = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&data, &size);
    if (!out)
        throw std::bad_alloc();
    const bool written = WriteTreeJson(out, one);
    std::fclose(out);
    QByteArray json(data, qsizetype(size));
    std::free(data);
    if (!written)
        throw std::bad_alloc();
    // "[{...}]" and an end of line: the object alone.
    return json.trimmed().mid(1).chopped(1);
}

std::optional<QString> OptionalText(const QJsonValue &v)
{
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<TShapeKind> ShapeKindNamed(const QString &name)
{
    for (const TShapeKind kind : {TShapeKind::Added, TShapeKind::Removed, TShapeKind::Renamed, TShapeKind::Moved})
        if (name == QLatin1String(ShapeKindName(kind)))
            return kind;
    return std::nullopt;
}

// A record of a shape change from its tree JSON; none and why when it is not one.
std::optional<TKIVRec> RecordFromJson(const QJsonValue &value, QString &problem)
{
    if (!value.isObject()) {
        problem = QStringLiteral("\"record\" is not a record");
        return std::nullopt;
    }
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    TJsonImport import = ImportJson(json);
    if (!import.Ok || import.Tree.size() != 1) {
        problem = QStringLiteral("\"record\": %1").arg(import.Ok ? QStringLiteral("not one record") : import.Error);
        return std::nullopt;
    }
    return DetachedCopy(import.Tree.front());
}

// A shape change of a patch; none and why when it cannot be read.
std::shared_ptr<const TShapeChange> ReadShapeChange(const QJsonObject &c, TShapeKind kind, QString &problem)
{
    auto change = std::make_shared<TShapeChange>();
    change->Kind = kind;
    const QJsonValue address = c.value(QLatin1String("address"));
    const QJsonValue level = c.value(QLatin1String("in"));
    if (!address.isString() || !level.isString()) {
        problem = QStringLiteral("no \"address\" or \"in\"");
        return nullptr;
    }
    change->Address = address.toString();
    change->Level = level.toString();
    change->After = OptionalText(c.value(QLatin1String("after")));
    change->Before = OptionalText(c.value(QLatin1String("before")));
    if (kind == TShapeKind::Renamed) {
        const std::optional<QByteArray> name = ToWin1252(c.value(QLatin1String("newName")).toString());
        if (!c.value(QLatin1String("newName")).isString() || !name || name->isEmpty()) {
            problem = QStringLiteral("\"newName\" is not a name");
            return nullptr;
        }
        change->NewName = *name;
    }
    const QJsonValue record = c.value(QLatin1String("record"));
    if (kind == TShapeKind::Added || (kind != TShapeKind::Moved && !record.isUndefined())) {
        change->Record = RecordFromJson(record, problem);
        if (!change->Record)
            return nullptr;
    }
    return change;
}

}  // namespace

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
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        read.Problem = QStringLiteral("not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset);
        return read;
    }
    const QJsonObject top = doc.object();
    if (top.value(QLatin1String("format")).toString() != QLatin1String("kivee-patch")) {
        read.Problem = QStringLiteral("not a kivee patch (\"format\" is not \"kivee-patch\")");
        return read;
    }
    const QJsonValue version = top.value(QLatin1String("version"));
    if (version != QJsonValue(1) && version != QJsonValue(PatchVersion)) {
        read.Problem = QStringLiteral("patch version %1 is not known; this kivee-ent reads versions 1 to %2")
                           .arg(version.toVariant().toString())
                           .arg(PatchVersion);
        return read;
    }
    if (!top.value(QLatin1String("changes")).isArray()) {
        read.Problem = QStringLiteral("\"changes\" is not a list");
        return read;
    }
    std::vector<ValueChange> changes;
    const QJsonArray list = top.value(QLatin1String("changes")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject c = list.at(i).toObject();
        ValueChange change;
        QString problem;
        const QJsonValue kind = c.value(QLatin1String("kind"));
        if (version != QJsonValue(1) && !kind.isUndefined() && kind != QJsonValue(QStringLiteral("changed"))) {
            if (const std::optional<TShapeKind> shape = ShapeKindNamed(kind.toString()))
                change.Shape = ReadShapeChange(c, *shape, problem);
            else
                problem = QStringLiteral("\"kind\" %1 is not known").arg(kind.toVariant().toString());
            if (!change.Shape) {
                read.Problem = QStringLiteral("change %1: %2").arg(i + 1).arg(problem);
                return read;
            }
            changes.push_back(change);
            continue;
        }
        const QJsonValue address = c.value(QLatin1String("address"));
        const QJsonValue type = c.value(QLatin1String("type"));
        const QJsonValue oldText = c.value(QLatin1String("old"));
        const QJsonValue newText = c.value(QLatin1String("new"));
        change.Address = address.toString();
        change.OldValue = HexField(c, "oldValue", problem);
        change.NewValue = HexField(c, "newValue", problem);
        if (oldText.isString())
            change.OldText = oldText.toString();
        change.NewText = newText.toString();
        if (type.isDouble())
            change.Type = type.toInt();
        if (!list.at(i).isObject() || !address.isString())
            problem = QStringLiteral("no \"address\"");
        else if (!type.isUndefined() && (!type.isDouble() || type.toDouble() != type.toInt()))
            problem = QStringLiteral("\"type\" is not a type code");
        else if (!change.NewValue && !newText.isString())
            problem = QStringLiteral("neither \"newValue\" nor \"new\"");
        if (!problem.isEmpty()) {
            read.Problem = QStringLiteral("change %1: %2").arg(i + 1).arg(problem);
            return read;
        }
        changes.push_back(change);
    }
    read.Changes = std::move(changes);
    return read;
}

}  // namespace kivee
