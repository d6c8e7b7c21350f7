#include "PatchJson.h"

#include "values/HelpTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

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

}  // namespace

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
    if (top.value(QLatin1String("version")) != QJsonValue(1)) {
        read.Problem = QStringLiteral("patch version %1 is not known; this kivee-ent reads version 1")
                           .arg(top.value(QLatin1String("version")).toVariant().toString());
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
