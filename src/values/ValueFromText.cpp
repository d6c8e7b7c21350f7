/*
 * Turns the editors' entries back into a record's Value bytes, and builds the messages that refuse
 * an entry. ValueFromText checks CanCommit first, then branches on the type's editor kind. Each
 * branch accepts new bytes, keeps the stored Value (accepted with no Value), or returns a
 * RefusedEntry naming the field, its index and the reason. The text-like kinds fall through to
 * StringValue, which compares the entry with OpenedText so that an untouched text keeps its exact
 * bytes.
 */
#include "ValueFromText.h"

#include "InputMessages.h"
#include "SetValue.h"
#include "StrToInt.h"
#include "StringText.h"
#include "entity/TypeCodes.h"

#include <limits>

namespace kivee {

QString IntRangeMessage()
{
    // The numbers TryStrToInt takes in decimal; its hex forms give the same words.
    constexpr qint64 low = std::numeric_limits<qint32>::min();
    constexpr qint64 high = std::numeric_limits<qint32>::max();
    // The low end is negated because the minus sign is written as an en dash; negating it in
    // qint64 cannot overflow and gives 2147483648.
    return QStringLiteral("Enter a value between \u2013%1 and %2").arg(-low).arg(high);
}

QString ColourRangeMessage()
{
    return QStringLiteral("Enter a value between 0 and 255");
}

std::optional<QString> IntegerEntryProblem(const QString &entry)
{
    if (TryStrToInt(entry))
        return std::nullopt;
    return IntRangeMessage();
}

std::optional<QString> ColourEntryProblem(const QString &entry)
{
    if (entry.isEmpty() || entry.at(0) == QLatin1Char(' '))
        return InvalidInputMessage();
    // The mask takes digits only and the text as read drops unfilled
    // positions at its end, so a failed conversion is a blank inside.
    const auto v = TryStrToInt(entry);
    if (!v)
        return QStringLiteral("\"%1\" is not a whole number: remove the blank between its digits.").arg(entry);
    if (*v < 0 || *v > 255)
        return ColourRangeMessage();
    return std::nullopt;
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

int HexDigitCount(qint32 valueType)
{
    return FactsOf(valueType).HexDigits;
}

bool IsStringType(qint32 valueType)
{
    return FactsOf(valueType).IsString;
}

bool CanCommit(const TKIVRec &rec)
{
    return !IsBlockRecord(rec) && !rec.Children && FactsOf(rec.ValueType).CanCommit;
}

namespace {

TextValue Accept(const QByteArray &value)
{
    TextValue r;
    r.Value = value;
    return r;
}

TextValue Keep()
{
    return TextValue{};
}

TextValue HexValue(const ValueEntries &e, int digits)
{
    // Every position must hold a digit: a shorter entry would give a value
    // of the wrong size (or, for one group, the wrong number).
    if (e.HexText.size() != digits || e.HexText.contains(QLatin1Char(' ')))
        return RefusedEntry(EntryField::Hex, 0, InvalidInputMessage());
    for (const QChar c : e.HexText)
        if (!IsHexDigit(c))
            return RefusedEntry(EntryField::Hex, 0,
                                QStringLiteral("'%1' is not a valid hexadecimal value").arg(e.HexText));
    QByteArray value;
    // Each group of eight digits becomes one word, the first group first; for example
    // "0000000100000002" gives the words read from $00000001 and then $00000002.
    for (int i = 0; i < digits; i += 8)
        value += BytesFromWord(StrToInt(QLatin1Char('$') + e.HexText.mid(i, 8)));
    return Accept(value);
}

TextValue StringValue(const TKIVRec &rec, const ValueEntries &e)
{
    // Unchanged text keeps the stored bytes exactly.
    if (e.Text == e.OpenedText)
        return Accept(rec.Value);
    if (e.Text.startsWith(QLatin1Char('<')))
        return RefusedEntry(EntryField::Text, 0, RefusalText(SetValueResult::BeginsWithBlock));
    if (const auto bytes = StringEditBytes(e.Text))
        return Accept(*bytes);
    // By code point: a character past U+FFFF is one character, not two halves.
    QString bad;
    // Tries each code point alone to find the first one StringEditBytes refuses; the loop stops on
    // it, leaving it in bad.
    for (const char32_t cp : e.Text.toUcs4()) {
        bad = QString::fromUcs4(&cp, 1);
        if (!StringEditBytes(bad))
            break;
    }
    // The code point in upper-case hex, padded to at least four digits: U+3B1 prints as 03B1 and
    // U+1F600 as 1F600.
    const QString code = QString::number(bad.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return RefusedEntry(
        EntryField::Text, 0,
        QStringLiteral("The character \"%1\" (U+%2) cannot be stored: it has no Windows-1252 code.").arg(bad, code));
}

}  // namespace

TextValue ValueFromText(const TKIVRec &rec, const ValueEntries &e)
{
    if (!CanCommit(rec))
        return Keep();

    switch (FactsOf(rec.ValueType).Editor) {
    case EditorKind::TrueFalseList:
        if (e.BooleanIndex == 0 || e.BooleanIndex == 1)
            return Accept(QByteArray(1, char(1 - e.BooleanIndex)));
        return Keep();  // nothing chosen: the byte stays
    case EditorKind::Hex:
        return HexValue(e, HexDigitCount(rec.ValueType));
    case EditorKind::Decimal:
        if (const auto v = TryStrToInt(e.Text))
            return Accept(BytesFromWord(*v));
        return RefusedEntry(EntryField::Text, 0, IntRangeMessage());
    case EditorKind::ColourGrid: {
        QByteArray value;
        // Stops at the first bad colour and reports its index. value(i) gives an empty string for
        // a list shorter than twelve, and ColourEntryProblem refuses an empty string.
        for (int i = 0; i < 12; ++i) {
            const QString entry = e.Colours.value(i);
            if (const auto problem = ColourEntryProblem(entry))
                return RefusedEntry(EntryField::Colour, i, *problem);
            // ColourEntryProblem has already shown that the entry converts to a number from 0 to
            // 255, so the plain conversion and char() keep its whole value.
            value += char(StrToInt(entry));
        }
        return Accept(value);
    }
    case EditorKind::Rectangle: {
        QByteArray value;
        for (int i = 0; i < 4; ++i) {
            // A missing corner reads as an empty string, and TryStrToInt refuses it with the range
            // message.
            const auto v = TryStrToInt(e.Corners.value(i));
            if (!v)
                return RefusedEntry(EntryField::Corner, i, IntRangeMessage());
            value += BytesFromWord(*v);
        }
        return Accept(value);
    }
    case EditorKind::Text:
    case EditorKind::LockedText:
    case EditorKind::None:
        break;
    }
    // Text, LockedText and None reach here; a record that may not be committed has already
    // returned Keep above.
    return StringValue(rec, e);
}

}  // namespace kivee
