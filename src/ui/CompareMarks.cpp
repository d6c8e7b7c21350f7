/*
 * Builds, from a tree diff, one note per changed row of the open file, keyed by that row's record
 * pointer, and answers the property list's mark lookups from that table. Set rebuilds the whole
 * table each time, so no note from an earlier comparison remains. Mark finds a row by its address,
 * not by its content.
 */
#include "CompareMarks.h"

#include "LongText.h"
#include "values/HelpTable.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

namespace kivee {

namespace {

// A type code that TypeName has no name for reads as "type " followed by the number.
QString TypeLabel(qint32 code)
{
    return TypeName(code).value_or(QStringLiteral("type %1").arg(code));
}

// As the list draws a value: control characters made visible.
QString Shown(const TKIVRec *rec)
{
    return BoundedVisibleText(FormatValue(*rec));
}

}  // namespace

void TCompareMarks::Set(const TTreeDiff &diff, const QString &otherName)
{
    Notes.clear();
    for (const TDiffEntry &e : diff.Entries) {
        // A difference with no B record has no row in the open file to carry a note.
        if (!e.B)
            continue;
        switch (e.Kind) {
        case TDiffKind::Changed:
            // For example, with otherName "X" and the other side's value shown as 5, the tooltip
            // reads "X: 5".
            Notes.insert(e.B, otherName + QStringLiteral(": ") + Shown(e.A));
            break;
        case TDiffKind::TypeChanged:
            // The other side's type follows its value in brackets, so a row whose type changed
            // shows what it was.
            Notes.insert(
                e.B, otherName + QStringLiteral(": ") + Shown(e.A) + QStringLiteral(" [") + TypeLabel(e.TypeA) + u']');
            break;
        case TDiffKind::OnlyInB:
            Notes.insert(e.B, QStringLiteral("Not in ") + otherName);
            break;
        default:
            // Nodes, not rows: the list does not show them.
            break;
        }
    }
}

std::optional<QString> TCompareMarks::Mark(const TKIVRec &rec) const
{
    // The lookup is by record address, so Set must run again whenever the open tree's records are
    // replaced.
    const auto it = Notes.constFind(&rec);
    if (it == Notes.cend())
        return std::nullopt;
    return *it;
}

}  // namespace kivee
