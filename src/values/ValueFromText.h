// The value rules of the property editors, apart from any widget: what each
// type's entries must look like, the bytes they stand for, and the message
// that refuses one. The edit dialog and kivee-ent read values by these rules.
//
// What the entries accept, by editor:
//   Hex:        exactly HexDigitCount(type) hex digits, no blank, most
//               significant group first, each group of eight digits a word.
//   Decimal:    one signed 32-bit number as TryStrToInt reads it ("$" hex too).
//   Rectangle:  four such numbers, X(1), Y(1), X(2), Y(2).
//   ColourGrid: twelve numbers from 0 to 255 of up to three digits, the
//               first digit required (the "099" mask), one byte each.
//   TrueFalseList: 0 TRUE (byte 01), 1 FALSE (byte 00), -1 keeps the byte.
//   Text:       Windows-1252 text (see StringText.h), not beginning with "<".
#pragma once

#include "ValueEntries.h"
#include "entity/EntityTree.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivee {

// The entry a refusal concerns.
enum class EntryField { None, Text, Hex, Corner, Colour };

struct TextValue {
    // Accepted: the new Value, or none when the record's Value is not the
    // editors' to replace (CanCommit false, or the list left unchosen).
    bool Accepted = true;
    std::optional<QByteArray> Value;
    EntryField Field = EntryField::None;  // refused: the entry...
    int Index = 0;  // ...which corner or colour...
    QString Message;  // ...and why
};

// A refusal of the entry `field` (its `index`-th corner or colour), for `message`.
inline TextValue RefusedEntry(EntryField field, int index, const QString &message)
{
    TextValue r;
    r.Accepted = false;
    r.Field = field;
    r.Index = index;
    r.Message = message;
    return r;
}

QString IntRangeMessage();  // "Enter a value between –2147483648 and 2147483647"
QString ColourRangeMessage();  // "Enter a value between 0 and 255"

// Why a number entry (decimal, or a corner) cannot be stored; none when it
// is a 32-bit number.
std::optional<QString> IntegerEntryProblem(const QString &entry);

// Why a colour entry (its text as read, "099" mask) cannot be stored:
// a first digit missing is the field's own unfilled-position refusal, a
// blank between digits is named, a number above 255 gets the range message.
// None when the entry is a number from 0 to 255.
std::optional<QString> ColourEntryProblem(const QString &entry);

bool IsHexDigit(QChar c);  // 0-9, A-F, a-f

// The hex digits the hex editor holds for a type, else 0.
int HexDigitCount(qint32 valueType);
bool IsStringType(qint32 valueType);  // a counted string edited as text

// Whether the editors may replace the record's Value at all. Block records,
// records whose value is a nested block, esbin values and codes without a
// value keep theirs.
bool CanCommit(const TKIVRec &rec);

// The value the entries stand for under the record's type, or the first
// entry that cannot be converted. Never a value of the wrong size.
TextValue ValueFromText(const TKIVRec &rec, const ValueEntries &entries);

}  // namespace kivee
