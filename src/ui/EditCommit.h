// The edit dialog's commit rules, apart from the widgets: what OK stores in a
// record's Value for the entries the editors hold, or which entry it refuses.
#pragma once

#include "document/common.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivee {

// The entries of the dialog's editors when OK commits.
struct EditEntries {
    int BooleanIndex = -1;  // ComboBox1: 0 "TRUE", 1 "FALSE", -1 nothing chosen
    QString HexText;        // MaskEdit2, separators left out
    QString Text;           // Edit2
    QString OpenedText;     // Edit2 as the dialog opened
    QStringList Corners;    // Edit3 to Edit6
    QStringList Colours;    // MaskEdit3 to MaskEdit14
};

// The editor whose entry the commit refused.
enum class EntryField { None, Edit2, MaskEdit2, Corner, Colour };

struct CommitResult {
    bool Accepted = true;
    QByteArray Value;                     // the new Value when accepted
    EntryField Field = EntryField::None;  // the refused entry otherwise...
    int Index = 0;                        // ...which corner or colour field
    QString Message;                      // ...and why
};

QString IntRangeMessage();     // "Enter a value between –2147483648 and 2147483648"
QString ColourRangeMessage();  // "Enter a value between 0 and 255"

// Why a colour field's entry (its text as read, "099" mask) cannot be stored:
// a first digit missing is the field's own unfilled-position refusal, a
// blank between digits is named, a number above 255 gets the range message.
// None when the entry is a number from 0 to 255.
std::optional<QString> ColourEntryProblem(const QString &entry);

// The hex digits the hex editor holds for a type, else 0.
int HexDigitCount(qint32 valueType);
bool IsStringType(qint32 valueType);  // a counted string edited as text

// Whether OK may replace the record's Value at all. Block records, records
// whose value is a nested block, esbin values and codes without a value keep
// theirs.
bool CanCommit(const TKIVRec &rec);

// A string value as the edit field shows it: Windows-1252 text, with control
// bytes (zero bytes included) drawn as the visible symbols U+2400 to U+241F
// and U+2421, so that they can be seen and kept.
QString StringEditText(const QByteArray &value);
// The inverse: the symbols become their control bytes again. None when a
// character has no Windows-1252 byte.
std::optional<QByteArray> StringEditBytes(const QString &text);

// The commit rule of the record's type for these entries. Never produces a
// value of the wrong size: an entry that cannot be converted is refused.
CommitResult CommitValue(const TKIVRec &rec, const EditEntries &entries);

} // namespace kivee
