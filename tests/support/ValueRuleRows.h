// The value rules of the edit dialog as a table of cases: the record's type
// and Value, the entry a case fills and with what, and what the rules make
// of it. The rules' own test runs every row through ValueFromText; the
// command line's test writes each row as the text a user would type.
#pragma once

#include "support/ValueBytes.h"
#include "values/StringText.h"
#include "values/ValueFromText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kivee::test {

using namespace Qt::StringLiterals;

// The minus sign of the lower bound is U+2013, an en dash, not a hyphen-minus, and tests compare
// messages exactly.
inline const QString IntMessage = u"Enter a value between \u2013"
                                  "2147483648 and 2147483647"_s;
inline const QString ColourMessage = u"Enter a value between 0 and 255"_s;
// The message has two blanks after the full stop; it is compared as written.
inline const QString MaskMessage = u"Invalid input value.  Use escape key to abandon changes"_s;
inline const QString LessThanMessage =
    u"A text value cannot begin with \"<\": the file would take it for a nested block."_s;

// Twelve colour entries of "0" with one replaced. For example, Twelve(" 5", 0) is " 5" followed by
// eleven "0".
inline QStringList Twelve(const QString &at, int index)
{
    QStringList l(12, u"0"_s);
    l[index] = at;
    return l;
}

// Stored is read only for "store" rows. Refused, Index and Message are read only for "refuse"
// rows.
struct ValueRuleRow {
    QByteArray Name;
    int Type;
    QByteArray Value;
    QString Field;  // the entry filled: list, hex, text, corners, colours
    QStringList Entry;  // what it holds (the list: the chosen index)
    QString Outcome;  // "store" the bytes, "keep" the Value (nothing to store), or "refuse"
    QByteArray Stored;  // store: the bytes
    EntryField Refused;  // refuse: the entry...
    int Index;  // ...which corner or colour...
    QString Message;  // ...and why
};

// The three helpers fill the fields an outcome does not use with EntryField::None, 0 and empty
// values, so each call lists only what matters for its case.
inline QList<ValueRuleRow> ValueRuleRows()
{
    QList<ValueRuleRow> rows;
    const auto store = [&rows](const char *name, int type, const QByteArray &value, const QString &field,
                               const QStringList &entry, const QByteArray &stored) {
        rows.append({name, type, value, field, entry, u"store"_s, stored, EntryField::None, 0, QString()});
    };
    const auto keep = [&rows](const char *name, int type, const QByteArray &value, const QString &field,
                              const QStringList &entry) {
        rows.append({name, type, value, field, entry, u"keep"_s, QByteArray(), EntryField::None, 0, QString()});
    };
    const auto refuse = [&rows](const char *name, int type, const QByteArray &value, const QString &field,
                                const QStringList &entry, EntryField refused, int index, const QString &message) {
        rows.append({name, type, value, field, entry, u"refuse"_s, QByteArray(), refused, index, message});
    };

    // Codes without a value, and esbin: nothing the editors hold replaces it.
    for (const int code : {-1, 0, 7, 10, 12, 15, 16, 25, 27, 30})
        keep(qPrintable(u"code %1"_s.arg(code)), code, QByteArray(), u"text"_s, {u"5"_s});
    keep("11 esbin", 11, QByteArray("abc"), u"text"_s, {u"new"_s});

    // Index 0 stores 01 and index 1 stores 00, so TRUE comes first in the list. An index of -1 or
    // 2, outside the two-item list, keeps the old byte.
    store("1 TRUE", 1, Hex("00"), u"list"_s, {u"0"_s}, Hex("01"));
    store("1 FALSE", 1, Hex("01"), u"list"_s, {u"1"_s}, Hex("00"));
    keep("1 nothing chosen", 1, Hex("02"), u"list"_s, {u"-1"_s});
    keep("1 index past the list", 1, Hex("01"), u"list"_s, {u"2"_s});

    // Four bytes need exactly eight digits. Lower case is accepted, and the stored bytes are the
    // same as for upper case.
    store("2", 2, Hex("00000000"), u"hex"_s, {u"0A1B2C3D"_s}, Hex("0A1B2C3D"));
    store("2 lower case", 2, Hex("00000000"), u"hex"_s, {u"ff0a0b0c"_s}, Hex("FF0A0B0C"));
    refuse("2 one digit short", 2, Hex("00000000"), u"hex"_s, {u"0A1B2C3"_s}, EntryField::Hex, 0, MaskMessage);
    refuse("2 one digit over", 2, Hex("00000000"), u"hex"_s, {u"0A1B2C3D0"_s}, EntryField::Hex, 0, MaskMessage);
    refuse("2 blank inside", 2, Hex("00000000"), u"hex"_s, {u"0A1B 2C3"_s}, EntryField::Hex, 0, MaskMessage);
    // Only a non-hex digit gets a message naming the text. Wrong length and blanks all get
    // MaskMessage.
    refuse("2 not hex", 2, Hex("00000000"), u"hex"_s, {u"0A1B2C3G"_s}, EntryField::Hex, 0,
           u"'0A1B2C3G' is not a valid hexadecimal value"_s);
    // Code 6 takes 40 digits for its 20 bytes, so 39 digits are refused. Code 13 takes 96 digits
    // for its 48 bytes, so the 40 digits that suit code 6 are refused.
    store("6 groups in order", 6, QByteArray(20, 0), u"hex"_s, {QString::fromLatin1(Counting(20, 0x10).toHex())},
          Counting(20, 0x10));
    refuse("6 short", 6, QByteArray(20, 0), u"hex"_s, {QString(39, u'1')}, EntryField::Hex, 0, MaskMessage);
    store("13 groups in order", 13, QByteArray(48, 0), u"hex"_s, {QString::fromLatin1(Counting(48, 0xA0).toHex())},
          Counting(48, 0xA0));
    refuse("13 with the digits of 6", 13, QByteArray(48, 0), u"hex"_s, {QString(40, u'1')}, EntryField::Hex, 0,
           MaskMessage);

    // 0x80000000 is above the signed range but is stored as a bit pattern. "x10" is hex for 16,
    // stored as 00000010; these bytes are written most significant first.
    store("3 bit pattern", 3, Hex("00000000"), u"text"_s, {u"0x80000000"_s}, Hex("80000000"));
    store("3 x hex", 3, Hex("00000000"), u"text"_s, {u"x10"_s}, Hex("00000010"));
    // The rejected value is one below the lowest int32.
    refuse("3 below the range", 3, Hex("00000000"), u"text"_s, {u"-2147483649"_s}, EntryField::Text, 0, IntMessage);
    refuse("3 fraction", 3, Hex("00000000"), u"text"_s, {u"1.5"_s}, EntryField::Text, 0, IntMessage);

    const QByteArray rect = Hex("00000001"
                                "00000002"
                                "00000003"
                                "00000004");
    // "-1" becomes FFFFFFFF, "$10" is hex 16 and becomes 00000010, and "300" becomes 0000012C.
    store("14", 14, rect, u"corners"_s, {u"-1"_s, u"$10"_s, u"300"_s, u"0"_s},
          Hex("FFFFFFFF"
              "00000010"
              "0000012C"
              "00000000"));
    // The third corner is also bad, but the refusal names corner 1, the first that fails.
    refuse("14 second corner", 14, rect, u"corners"_s, {u"1"_s, u"1.5"_s, u"x"_s, u"4"_s}, EntryField::Corner, 1,
           IntMessage);
    // With three entries given, the missing fourth is refused at index 3.
    refuse("14 fourth corner missing", 14, rect, u"corners"_s, {u"1"_s, u"2"_s, u"3"_s}, EntryField::Corner, 3,
           IntMessage);

    const QByteArray colour(12, 0);
    // 99 gives 63, 100 gives 64 and 255 gives FF. "013" is read as decimal 13 (0D), despite its
    // leading zero.
    store("5", 5, colour, u"colours"_s,
          {u"0"_s, u"1"_s, u"99"_s, u"100"_s, u"255"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s, u"013"_s},
          Hex("00016364FF0708090A0B0C0D"));
    // A leading blank and an empty entry get MaskMessage. A value of 256 gets the range message. A
    // blank between digits gets its own message.
    refuse("5 first digit blank", 5, colour, u"colours"_s, Twelve(u" 5"_s, 0), EntryField::Colour, 0, MaskMessage);
    refuse("5 empty", 5, colour, u"colours"_s, Twelve(QString(), 2), EntryField::Colour, 2, MaskMessage);
    refuse("5 256", 5, colour, u"colours"_s, Twelve(u"256"_s, 11), EntryField::Colour, 11, ColourMessage);
    refuse("5 gap", 5, colour, u"colours"_s, Twelve(u"2 5"_s, 6), EntryField::Colour, 6,
           u"\"2 5\" is not a whole number: remove the blank between its digits."_s);
    // Entry 1 ("300") is reported, although entry 3 is empty, because it comes first.
    refuse("5 first refusal wins", 5, colour, u"colours"_s,
           {u"1"_s, u"300"_s, u"0"_s, u""_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s},
           EntryField::Colour, 1, ColourMessage);
    // With eleven entries, the refusal is at index 11, the missing twelfth entry.
    refuse("5 eleven entries", 5, colour, u"colours"_s, QStringList(11, u"1"_s), EntryField::Colour, 11, MaskMessage);

    // For each text code, the unchanged edit text of a Value with a leading "<" and a zero byte
    // stores the same bytes. An empty entry stores empty bytes. New text beginning with "<" is
    // refused.
    for (const int code : {4, 8, 9, 26}) {
        const QByteArray tag = QByteArray::number(code);
        store((tag + " unchanged keeps a leading <").constData(), code, QByteArray("<odd\0", 5), u"text"_s,
              {StringEditText(QByteArray("<odd\0", 5))}, QByteArray("<odd\0", 5));
        store((tag + " emptied").constData(), code, QByteArray("old"), u"text"_s, {QString()}, QByteArray(""));
        refuse((tag + " begins with <").constData(), code, QByteArray("old"), u"text"_s, {u"<esh>"_s}, EntryField::Text,
               0, LessThanMessage);
    }
    // The control picture symbols map back to their bytes, U+2400 to 00, U+241F to 1F and U+2421
    // to 7F, and the euro sign becomes 80 under Windows-1252.
    store("4 symbols to control bytes", 4, QByteArray("old"), u"text"_s, {u"a\u2400\u241F\u2421\u20AC"_s},
          QByteArray("a\0\x1F\x7F\x80", 5));
    // Only the first character without a code, Ω, is named; Ж after it is not reported.
    refuse("4 first character without a byte", 4, QByteArray("old"), u"text"_s, {u"a\u20AC\u03A9\u0416"_s},
           EntryField::Text, 0, u"The character \"\u03A9\" (U+03A9) cannot be stored: it has no Windows-1252 code."_s);
    // The emoji, held as two UTF-16 units, is named as the single code point U+1F600.
    refuse("4 a character past U+FFFF, named by its code point", 4, QByteArray("old"), u"text"_s, {u"a\U0001F600b"_s},
           EntryField::Text, 0,
           u"The character \"\U0001F600\" (U+1F600) cannot be stored: it has no Windows-1252 code."_s);
    // The "<" check comes before the character check, so this text gets LessThanMessage rather
    // than the message about Ω.
    refuse("4 < before a character without a byte", 4, QByteArray("old"), u"text"_s, {u"<\u03A9"_s}, EntryField::Text,
           0, LessThanMessage);
    return rows;
}

}  // namespace kivee::test
