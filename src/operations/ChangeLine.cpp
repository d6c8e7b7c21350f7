/*
 * Splits a change line into its address, optional [TYPE] and text, then finds the record the line
 * names. ReadChangeLine does the splitting and keeps a bracketed suffix as a type only when some
 * line could carry that type. ResolveChangeLine resolves the address and checks the record's type.
 * When that fails, it retries with " [TYPE]" joined back onto the last name.
 */
#include "ChangeLine.h"

#include "Address.h"

#include "entity/TypeCodes.h"
#include "values/HelpTable.h"

namespace kivee {

namespace {

// "type N" for a number as a line writes it (no sign but "-", no leading
// zeros); the number, else nothing.
std::optional<qint32> NumberedType(const QString &type)
{
    static const QString prefix = QStringLiteral("type ");
    if (!type.startsWith(prefix))
        return std::nullopt;
    const QString digits = type.mid(prefix.size());
    bool ok = false;
    // The round trip drops forms a line never writes, such as "type 007" or "type +7". For "type
    // 007", the code is 7, and "7" differs from "007", so there is no number.
    const qint32 code = digits.toInt(&ok);
    if (!ok || QString::number(code) != digits)
        return std::nullopt;
    return code;
}

// Whether `type` is a TYPE some line may carry.
bool IsLineType(const QString &type)
{
    if (NumberedType(type))
        return true;
    // Named types are found by trying every code in the table, so a name not listed there is no
    // type.
    for (qint32 code = 0; code < qint32(TypeTable.size()); ++code)
        if (const std::optional<QString> name = TypeName(code); name && *name == type)
            return true;
    return false;
}

bool HasLineType(const TKIVRec &rec, const QString &type)
{
    // A record of code N matches both its type name and "type N".
    return type == LineTypeText(rec.ValueType) || NumberedType(type) == rec.ValueType;
}

}  // namespace

std::optional<TChangeLine> ReadChangeLine(const QString &line)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\') {
            // Skips the escaped character, so "\=" never splits the line.
            ++i;
        } else if (line[i] == u'=') {
            at = i;
            break;
        }
    }
    if (at < 0)
        return std::nullopt;
    TChangeLine split{line.left(at), line.mid(at + 1), std::nullopt};
    // "a=5" has no blanks beside "=", so it gives Address "a" and Text "5" unchanged.
    if (!split.Address.endsWith(u' ') || !(split.Text.isEmpty() || split.Text.startsWith(u' ')))
        return split;
    split.Address.chop(1);
    split.Text.remove(0, 1);
    // " [TYPE]" at the end, TYPE as a line writes it.
    const qsizetype open = split.Address.lastIndexOf(QLatin1String(" ["));
    if (open >= 0 && split.Address.endsWith(u']')) {
        // For "ab [T]", open is 2, and mid(4, 6-2-3) takes "T".
        const QString type = split.Address.mid(open + 2, split.Address.size() - open - 3);
        if (IsLineType(type)) {
            split.Address.truncate(open);
            split.Type = type;
        }
    }
    return split;
}

QString LineTypeText(qint32 code)
{
    return TypeName(code).value_or(QStringLiteral("type %1").arg(code));
}

TLineTarget ResolveChangeLine(const std::function<TResolvedAddress(const QString &)> &resolve, const TChangeLine &line)
{
    const TResolvedAddress resolved = resolve(line.Address);
    auto *rec = const_cast<TKIVRec *>(resolved.Record);
    if (rec && (!line.Type || HasLineType(*rec, *line.Type)))
        return {rec, QString()};
    TLineTarget target;
    target.Message = rec ? QStringLiteral("the property has type %1, the line is for type %2")
                               .arg(LineTypeText(rec->ValueType), *line.Type)
                         : resolved.Message;
    // The message set above stays only if the joined name also resolves to nothing.
    if (line.Type) {
        const QString whole = line.Address + QStringLiteral(" [") + *line.Type + u']';
        if (const TKIVRec *named = resolve(whole).Record)
            target = {const_cast<TKIVRec *>(named), QString()};
    }
    return target;
}

TLineTarget ResolveChangeLine(TKIVArr &root, const TChangeLine &line)
{
    return ResolveChangeLine([&root](const QString &address) { return ResolveAddress(root, address); }, line);
}

}  // namespace kivee
