/*
 * Turns a merge plan into the lines merge prints, reads --prefer's text, and applies the plan's
 * edits to the base tree. Values are shown as visible Windows-1252 text, with their type named
 * only where it differs from the base's. A side's Mod index picks its name from the list of shown
 * mod names.
 */
#include "MergeText.h"

#include "values/HelpTable.h"
#include "values/Win1252.h"

namespace kivee::cli {

namespace {

QString TypeLabel(qint32 code)
{
    // A type code with no name is shown by its number, as "type 7".
    return TypeName(code).value_or(QStringLiteral("type %1").arg(code));
}

QString Shown(const TMergeValue &v, qint32 baseType)
{
    if (v.Removed)
        return QStringLiteral("removed");
    // Text that cannot be converted to Windows-1252 is shown as an empty value.
    const QString text = VisibleText(ToWin1252(v.Text).value_or(QByteArray()));
    return v.Type == baseType ? text : QStringLiteral("[%1] %2").arg(TypeLabel(v.Type), text);
}

QString ModList(const TMergeAddress &a, const QStringList &mods)
{
    QStringList names;
    // QStringList::value gives an empty name for an index outside the list.
    for (const TMergeSide &s : a.Sides)
        names.append(mods.value(s.Mod));
    return names.join(QStringLiteral(", "));
}

}  // namespace

QString ConflictLine(const TMergeAddress &a, const QStringList &mods)
{
    QString line =
        QStringLiteral("%1 [%2]: base %3").arg(a.Address, TypeLabel(a.Base.Type), Shown(a.Base, a.Base.Type));
    for (const TMergeSide &s : a.Sides)
        line += QStringLiteral("; %1: %2").arg(mods.value(s.Mod), Shown(s.Value, a.Base.Type));
    // A Winner below zero means the conflict is still open, and no "taken" part is added.
    if (a.Winner >= 0)
        line += QStringLiteral("; taken: %1").arg(mods.value(a.Sides[size_t(a.Winner)].Mod));
    return line;
}

QString ChangeLine(const TMergeAddress &a, const QStringList &mods)
{
    // Only the first side's value is shown, while all the sides are named, so Sides must not be
    // empty.
    return QStringLiteral("%1 [%2]: %3 -> %4 (%5)")
        .arg(a.Address, TypeLabel(a.Base.Type), Shown(a.Base, a.Base.Type), Shown(a.Sides.front().Value, a.Base.Type),
             ModList(a, mods));
}

QString RefusalLines(const TMergePlan &plan, const QStringList &mods)
{
    QString out;
    for (const TMergeRefusal &r : plan.Refusals)
        out += QStringLiteral("%1: %2: %3; shape changes are not merged yet\n")
                   .arg(mods.value(r.Mod), r.Address.isEmpty() ? QStringLiteral("(top)") : r.Address, r.Reason);
    return out;
}

std::optional<TMergePreference> PreferenceFromText(const QString &text, int count, QString &problem)
{
    TMergePreference p;
    if (text == QLatin1String("first")) {
        p.Which = TMergePreference::Kind::First;
        return p;
    }
    if (text == QLatin1String("last")) {
        p.Which = TMergePreference::Kind::Last;
        return p;
    }
    bool ok = false;
    const int n = text.toInt(&ok);
    // With two mods, "0", "3" and "two" are refused, while "2" gives Mod 1, a zero-based index.
    if (!ok || n < 1 || n > count) {
        problem =
            QStringLiteral("--prefer takes first, last or a mod's place from 1 to %1, not \"%2\"").arg(count).arg(text);
        return std::nullopt;
    }
    p.Which = TMergePreference::Kind::Mod;
    p.Mod = n - 1;
    return p;
}

QString MakeMerge(TKIVArr &base, const TMergePlan &plan)
{
    // Edits are applied in order and the first one that fails stops the rest; edits made before it
    // stay in base.
    for (const TMergeEdit &edit : MergeEdits(plan))
        if (const QString problem = ApplyMergeEdit(base, edit); !problem.isEmpty())
            return QStringLiteral("%1: %2").arg(edit.Address, problem);
    return QString();
}

}  // namespace kivee::cli
