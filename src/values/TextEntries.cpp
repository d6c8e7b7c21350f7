/*
 * Reads one line of text into the entry fields the edit dialog fills, chosen by the record's
 * editor, and passes them to ValueFromText so that the line follows the dialog's rules and
 * messages. ValueFromLine first refuses records that cannot be committed. EntriesFromText then
 * refuses only surplus entries or a bad TRUE/FALSE and leaves every other check to ValueFromText.
 */
#include "TextEntries.h"

#include "SetValue.h"
#include "StringText.h"
#include "entity/TypeCodes.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace kivee {

namespace {

// The parts of `text` between separators, each without blanks around it;
// blanks separate where none of `separators` occurs.
QStringList Split(const QString &text, const QString &separators)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // When any separator occurs, only separators split and blanks inside a part stay, so "1, 2 3"
    // gives "1" and "2 3". Otherwise blanks split, so "1 2 3" gives three parts. An empty
    // separator set never counts as found, so no empty character class is built.
    const bool marked = std::any_of(separators.begin(), separators.end(), [&](QChar c) { return trimmed.contains(c); });
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList parts = marked ? trimmed.split(QRegularExpression(u'[' + QRegularExpression::escape(separators) + u']'))
                               : trimmed.split(blanks);
    for (QString &p : parts)
        p = p.trimmed();
    return parts;
}

// The display text of a colour: twelve hex pairs in quotes, each taken as
// the number the grid would hold.
std::optional<QStringList> ColoursFromDisplay(const QString &text, TextValue &refusal)
{
    // Text without a quote is not display text; the caller then reads it as comma-separated
    // numbers.
    if (!text.contains(u'"'))
        return std::nullopt;
    QString bare = text;
    bare.remove(u'"');
    QStringList entries = Split(bare, QString());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &pair = entries[i];
        if (pair.size() != 2 || !IsHexDigit(pair[0]) || !IsHexDigit(pair[1])) {
            refusal = RefusedEntry(EntryField::Colour, int(i),
                                   QStringLiteral("'%1' is not a valid hexadecimal value").arg(pair));
            // The list is empty rather than none, so the caller stores no colours and keeps the
            // refusal, which points at entry i.
            return QStringList();
        }
        // "0A" becomes "10", the form a typed grid entry has.
        entries[i] = QString::number(pair.toInt(nullptr, 16));
    }
    return entries;
}

}  // namespace

TextEntries EntriesFromText(const TKIVRec &rec, const QString &text)
{
    TextEntries out;
    ValueEntries &e = out.Entries;
    // This is set for every editor from the record's current value, as the dialog shows it when
    // opened.
    e.OpenedText = StringEditText(rec.Value);
    switch (FactsOf(rec.ValueType).Editor) {
    case EditorKind::TrueFalseList: {
        // Index 0 stands for TRUE and 1 for FALSE.
        const QString word = text.trimmed().toUpper();
        if (word == QLatin1String("TRUE"))
            e.BooleanIndex = 0;
        else if (word == QLatin1String("FALSE"))
            e.BooleanIndex = 1;
        else
            out.Refusal = RefusedEntry(EntryField::Text, 0, QStringLiteral("Choose TRUE or FALSE"));
        break;
    }
    case EditorKind::Hex:
        for (const QChar c : text)
            if (!c.isSpace() && c != u'[' && c != u']')
                e.HexText += c;
        break;
    case EditorKind::Rectangle: {
        QString bare = text;
        bare.remove(u'(').remove(u')');
        e.Corners = Split(bare, QStringLiteral(";,"));
        // Fewer than four corners are not refused here; ValueFromText judges them. Index 4 points
        // at the first surplus entry.
        if (e.Corners.size() > 4)
            out.Refusal =
                RefusedEntry(EntryField::Corner, 4, QStringLiteral("Enter four numbers: X(1), Y(1), X(2), Y(2)"));
        break;
    }
    case EditorKind::ColourGrid:
        if (std::optional<QStringList> shown = ColoursFromDisplay(text, out.Refusal))
            e.Colours = *shown;
        else
            e.Colours = Split(text, QStringLiteral(","));
        // A refusal already set by a bad hex pair is kept and not replaced by the count message.
        if (out.Refusal.Accepted && e.Colours.size() > 12)
            out.Refusal = RefusedEntry(EntryField::Colour, 12, QStringLiteral("Enter twelve numbers from 0 to 255"));
        break;
    case EditorKind::Decimal:
    case EditorKind::Text:
    case EditorKind::LockedText:
    case EditorKind::None:
        e.Text = text;
        break;
    }
    return out;
}

TextValue ValueFromLine(const TKIVRec &rec, const QString &text)
{
    // A block record is reported before a nested block. Any other record that cannot be committed
    // is named by its raw type code.
    if (!CanCommit(rec)) {
        if (IsBlockRecord(rec))
            return RefusedEntry(EntryField::None, 0, RefusalText(SetValueResult::BlockRecord));
        if (rec.Children)
            return RefusedEntry(EntryField::None, 0, RefusalText(SetValueResult::HoldsNestedBlock));
        return RefusedEntry(EntryField::None, 0,
                            QStringLiteral("A value of type %1 cannot be edited.").arg(rec.ValueType));
    }
    const TextEntries entries = EntriesFromText(rec, text);
    // Surplus entries are refused here and never reach ValueFromText.
    if (!entries.Refusal.Accepted)
        return entries.Refusal;
    return ValueFromText(rec, entries.Entries);
}

}  // namespace kivee
