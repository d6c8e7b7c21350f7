/*
 * Builds the JSON report of a merge from a report and a plan. Each planned address becomes either
 * a change object or a conflict object, and each refusal becomes a refusal object. They are
 * rendered at indent depths matching where they sit in the top object: items of a top-level array
 * at 2, and objects nested in them at 3 or 4. Mod indices in sides and refusals turn into names
 * through report.Mods, and an index outside the list gives an empty name.
 */
#include "MergeJson.h"

#include "PatchJson.h"

#include "values/HelpTable.h"

namespace kivee {

namespace {

// A removed value is written only as {"removed": true}. Otherwise the type code is written, then
// typeName only when TypeName knows the code, then the display text, then the bytes as hex.
void AddValue(JsonObject &o, const TMergeValue &v)
{
    if (v.Removed) {
        o.Add("removed", true);
        return;
    }
    o.Add("type", qint64(v.Type));
    if (const std::optional<QString> name = TypeName(v.Type))
        o.Add("typeName", *name);
    o.Add("text", v.Text);
    o.AddHex("value", v.Value);
}

// Names of every side's mod as a one-line JSON array. For example, sides of mods 0 and 2 with Mods
// ["a","b","c"] give ["a", "c"].
QByteArray ModNames(const TMergeReport &report, const TMergeAddress &a)
{
    QByteArray out = "[";
    for (size_t i = 0; i < a.Sides.size(); ++i)
        out += (i ? ", " : "") + JsonQuoted(report.Mods.value(a.Sides[i].Mod));
    return out + ']';
}

// The new value is the first side's, so a.Sides must not be empty because front() on an empty
// vector is undefined. The lists of every side are still named in "mods".
QByteArray Change(const TMergeReport &report, const TMergeAddress &a)
{
    JsonObject o;
    o.Add("address", a.Address);
    JsonObject base;
    AddValue(base, a.Base);
    o.AddRaw("base", base.Render(3));
    JsonObject merged;
    AddValue(merged, a.Sides.front().Value);
    o.AddRaw("new", merged.Render(3));
    o.AddRaw("mods", ModNames(report, a));
    return o.Render(2);
}

QByteArray Conflict(const TMergeReport &report, const TMergeAddress &a)
{
    JsonObject o;
    o.Add("address", a.Address);
    JsonObject base;
    AddValue(base, a.Base);
    o.AddRaw("base", base.Render(3));
    std::vector<QByteArray> sides;
    for (const TMergeSide &s : a.Sides) {
        JsonObject side;
        side.Add("mod", report.Mods.value(s.Mod));
        AddValue(side, s.Value);
        sides.push_back(side.Render(4));
    }
    o.AddRaw("sides", JsonArray(sides, 3));
    // A negative Winner means no preference decided the conflict, and it is written as JSON null.
    if (a.Winner >= 0)
        o.Add("winner", report.Mods.value(a.Sides[size_t(a.Winner)].Mod));
    else
        o.AddRaw("winner", "null");
    return o.Render(2);
}

QByteArray Refusal(const TMergeReport &report, const TMergeRefusal &r)
{
    JsonObject o;
    o.Add("mod", report.Mods.value(r.Mod));
    o.Add("address", r.Address);
    o.Add("reason", r.Reason);
    return o.Render(2);
}

}  // namespace

// Changes and conflicts keep the plan's order within each list. "out" is null for a dry run,
// "problem" appears only when set, and the whole report ends with a newline.
QByteArray MergeJson(const TMergeReport &report, const TMergePlan &plan)
{
    std::vector<QByteArray> changes;
    std::vector<QByteArray> conflicts;
    for (const TMergeAddress &a : plan.Addresses)
        (a.Conflict ? conflicts.push_back(Conflict(report, a)) : changes.push_back(Change(report, a)));
    std::vector<QByteArray> refused;
    for (const TMergeRefusal &r : plan.Refusals)
        refused.push_back(Refusal(report, r));
    std::vector<QByteArray> mods;
    for (const QString &m : report.Mods)
        mods.push_back(JsonQuoted(m));
    QByteArray modList = "[";
    for (size_t i = 0; i < mods.size(); ++i)
        modList += (i ? ", " : "") + mods[i];
    modList += ']';

    JsonObject top;
    top.Add("format", QStringLiteral("kivee-merge"));
    top.Add("version", qint64(1));
    top.Add("base", report.Base);
    top.AddRaw("mods", modList);
    if (report.Out.isEmpty())
        top.AddRaw("out", "null");
    else
        top.Add("out", report.Out);
    top.Add("written", report.Written);
    if (!report.Problem.isEmpty())
        top.Add("problem", report.Problem);
    top.AddRaw("changes", JsonArray(changes, 1));
    top.AddRaw("conflicts", JsonArray(conflicts, 1));
    top.AddRaw("refused", JsonArray(refused, 1));
    return top.Render(0) + '\n';
}

}  // namespace kivee
