/*
 * Fills the property editors' entries from a record's stored bytes, picking the editor from the
 * facts of its value type; a block record gives entries that are all empty. Each branch fills only
 * its own editor's field. OpenedText keeps the text the editor opened with, so ValueFromText can
 * tell an untouched text from an edited one.
 */
#include "ValueEntries.h"

#include "StringText.h"
#include "ValueDisplay.h"
#include "Win1252.h"
#include "entity/TypeCodes.h"

namespace kivee {

namespace {

QString HexWord(const QByteArray &group)
{
    return QStringLiteral("%1").arg(quint32(WordFromBytes(group)), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

ValueEntries EntriesFromValue(const TKIVRec &rec)
{
    ValueEntries e;
    const QByteArray &value = rec.Value;
    if (IsBlockRecord(rec))
        return e;
    switch (FactsOf(rec.ValueType).Editor) {
    case EditorKind::TrueFalseList:
        // Only a single byte of 0 or 1 selects a list row: byte 1 gives index 0 (TRUE), byte 0
        // gives index 1 (FALSE); any other value leaves -1.
        if (value.size() == 1 && (value.at(0) == 0 || value.at(0) == 1))
            e.BooleanIndex = 1 - value.at(0);
        break;
    case EditorKind::Hex:
        if (TypeCode(rec.ValueType) == TypeCode::HexWord) {
            e.HexText = HexWord(value.left(4));
        } else {
            // Only whole four-byte groups are shown, one eight-digit word each; for example a
            // 10-byte value gives two groups (16 digits) and its last two bytes show nothing.
            for (qsizetype at = 0; at + 4 <= value.size(); at += 4)
                e.HexText += HexWord(value.mid(at, 4));
        }
        break;
    case EditorKind::Decimal:
        e.Text = FromWin1252(FormatValue(rec));
        break;
    case EditorKind::Text:
        if (!rec.Children)  // else the value is a nested block
            e.Text = StringEditText(value);
        break;
    case EditorKind::ColourGrid:
        // Positions past the value's end show 0, so a short value still fills all twelve entries.
        for (int i = 0; i < 12; ++i)
            e.Colours.append(QString::number(i < value.size() ? quint8(value.at(i)) : 0));
        break;
    case EditorKind::Rectangle:
        for (int i = 0; i < 4; ++i)
            e.Corners.append(QString::number(WordFromBytes(value.mid(4 * i, 4))));
        break;
    case EditorKind::LockedText:
    case EditorKind::None:
        break;
    }
    e.OpenedText = e.Text;
    return e;
}

}  // namespace kivee
