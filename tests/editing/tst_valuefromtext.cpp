// The value rules without widgets, for every type code and editor kind: the
// bytes an entry stands for, or the entry refused and the message that says
// why. The dialog's own tests drive the same rules through its fields.
#include "editing/StringText.h"
#include "editing/ValueEntries.h"
#include "editing/ValueFromText.h"
#include "support/ValueBytes.h"

#include <QTest>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// The en dash U+2013 serves as the minus sign, and the whole message is compared exactly.
const QString IntMessage = u"Enter a value between \u2013" "2147483648 and 2147483648"_s;
const QString ColourMessage = u"Enter a value between 0 and 255"_s;
// QCOMPARE matches this text exactly, so the double blank after the full stop must stay.
const QString MaskMessage = u"Invalid input value.  Use escape key to abandon changes"_s;
const QString LessThanMessage = u"A text value cannot begin with \"<\": the file would take it for a nested block."_s;

// Builds a record named "prop" with the given type code and Value; every other field keeps its
// default.
TKIVRec Property(int type, const QByteArray &value)
{
    TKIVRec rec;
    rec.Name = "prop";
    rec.ValueType = type;
    rec.Value = value;
    return rec;
}

// Twelve colour entries, all "0" except the one at index, which holds the given text. For example,
// Twelve(" 5", 0) gives " 5" followed by eleven "0". The index must lie in 0..11.
QStringList Twelve(const QString &at, int index)
{
    QStringList l(12, u"0"_s);
    l[index] = at;
    return l;
}

} // namespace

// Lets EntryField serve as a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(kivee::EntryField)

class TestValueFromText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns: the record's type and Value; which entry the row fills and
    // with what; then either the bytes to store ("store"), nothing to store
    // ("keep"), or the refused entry with its message ("refuse").
    void rules_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("field");  // list, hex, text, corners, colours
        QTest::addColumn<QStringList>("entry");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QByteArray>("stored");
        // Only refuse rows give a field and index; store and keep rows give EntryField::None and
        // 0. rules() compares these too, so an accepted entry must report no field.
        QTest::addColumn<EntryField>("refused");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");

        const auto store = [](const char *name, int type, const QByteArray &value, const QString &field,
                              const QStringList &entry, const QByteArray &stored) {
            QTest::newRow(name) << type << value << field << entry << u"store"_s << stored << EntryField::None << 0
                                << QString();
        };
        const auto keep = [](const char *name, int type, const QByteArray &value, const QString &field,
                             const QStringList &entry) {
            // The empty stored bytes are never compared, because rules() reads stored only when a
            // value comes back.
            QTest::newRow(name) << type << value << field << entry << u"keep"_s << QByteArray() << EntryField::None
                                << 0 << QString();
        };
        const auto refuse = [](const char *name, int type, const QByteArray &value, const QString &field,
                               const QStringList &entry, EntryField refused, int index, const QString &message) {
            QTest::newRow(name) << type << value << field << entry << u"refuse"_s << QByteArray() << refused << index
                                << message;
        };

        // Codes without a value, and esbin: nothing the editors hold replaces it.
        for (const int code : {-1, 0, 7, 10, 12, 15, 16, 25, 27, 30})
            keep(qPrintable(u"code %1"_s.arg(code)), code, QByteArray(), u"text"_s, {u"5"_s});
        // Type 11 keeps its bytes even when the text field holds something new.
        keep("11 esbin", 11, QByteArray("abc"), u"text"_s, {u"new"_s});

        // List index 0 stores 01 and index 1 stores 00. Index -1, or an index past the two items,
        // keeps the old bytes rather than refusing.
        store("1 TRUE", 1, Hex("00"), u"list"_s, {u"0"_s}, Hex("01"));
        store("1 FALSE", 1, Hex("01"), u"list"_s, {u"1"_s}, Hex("00"));
        keep("1 nothing chosen", 1, Hex("02"), u"list"_s, {u"-1"_s});
        keep("1 index past the list", 1, Hex("01"), u"list"_s, {u"2"_s});

        // Type 2 takes exactly eight hex digits, and lower case stores the same bytes as upper
        // case.
        store("2", 2, Hex("00000000"), u"hex"_s, {u"0A1B2C3D"_s}, Hex("0A1B2C3D"));
        store("2 lower case", 2, Hex("00000000"), u"hex"_s, {u"ff0a0b0c"_s}, Hex("FF0A0B0C"));
        // A wrong length or a blank gets the mask message. The blank row has eight characters but
        // is still refused with the mask message and not with the hex-digit message.
        refuse("2 one digit short", 2, Hex("00000000"), u"hex"_s, {u"0A1B2C3"_s}, EntryField::Hex, 0, MaskMessage);
        refuse("2 one digit over", 2, Hex("00000000"), u"hex"_s, {u"0A1B2C3D0"_s}, EntryField::Hex, 0, MaskMessage);
        refuse("2 blank inside", 2, Hex("00000000"), u"hex"_s, {u"0A1B 2C3"_s}, EntryField::Hex, 0, MaskMessage);
        // Only a full-length entry holding a non-hex character gets the message that quotes the
        // entry.
        refuse("2 not hex", 2, Hex("00000000"), u"hex"_s, {u"0A1B2C3G"_s}, EntryField::Hex, 0,
               u"'0A1B2C3G' is not a valid hexadecimal value"_s);
        // Type 6 holds 20 bytes, so 40 digits, and 39 digits are refused.
        store("6 groups in order", 6, QByteArray(20, 0), u"hex"_s,
              {QString::fromLatin1(Counting(20, 0x10).toHex())}, Counting(20, 0x10));
        refuse("6 short", 6, QByteArray(20, 0), u"hex"_s, {QString(39, u'1')}, EntryField::Hex, 0, MaskMessage);
        // Type 13 holds 48 bytes, so 96 digits; the 40 digits that fit type 6 are refused.
        store("13 groups in order", 13, QByteArray(48, 0), u"hex"_s,
              {QString::fromLatin1(Counting(48, 0xA0).toHex())}, Counting(48, 0xA0));
        refuse("13 with the digits of 6", 13, QByteArray(48, 0), u"hex"_s, {QString(40, u'1')}, EntryField::Hex, 0,
               MaskMessage);

        // Type 3 takes 0x80000000 as a bit pattern and stores 80000000. "x10" reads as hex 16 and
        // is stored big-endian as 00000010.
        store("3 bit pattern", 3, Hex("00000000"), u"text"_s, {u"0x80000000"_s}, Hex("80000000"));
        store("3 x hex", 3, Hex("00000000"), u"text"_s, {u"x10"_s}, Hex("00000010"));
        // One below the lowest int and any fraction are refused with the integer message on the
        // text field.
        refuse("3 below the range", 3, Hex("00000000"), u"text"_s, {u"-2147483649"_s}, EntryField::Text, 0,
               IntMessage);
        refuse("3 fraction", 3, Hex("00000000"), u"text"_s, {u"1.5"_s}, EntryField::Text, 0, IntMessage);

        const QByteArray rect = Hex("00000001" "00000002" "00000003" "00000004");
        // Each corner follows the type 3 rules: -1 gives FFFFFFFF, "$10" reads as hex 16 and gives
        // 00000010, and 300 gives 0000012C.
        store("14", 14, rect, u"corners"_s, {u"-1"_s, u"$10"_s, u"300"_s, u"0"_s},
              Hex("FFFFFFFF" "00000010" "0000012C" "00000000"));
        // The second corner is named even though the third is also bad, so the first bad corner is
        // the one reported.
        refuse("14 second corner", 14, rect, u"corners"_s, {u"1"_s, u"1.5"_s, u"x"_s, u"4"_s}, EntryField::Corner,
               1, IntMessage);
        // With only three entries, the missing fourth is refused at index 3.
        refuse("14 fourth corner missing", 14, rect, u"corners"_s, {u"1"_s, u"2"_s, u"3"_s}, EntryField::Corner, 3,
               IntMessage);

        const QByteArray colour(12, 0);
        // Colours are decimal: 99 gives 63, 255 gives FF, and "013" gives 0D, so a leading zero
        // does not mean octal.
        store("5", 5, colour, u"colours"_s,
              {u"0"_s, u"1"_s, u"99"_s, u"100"_s, u"255"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s,
               u"013"_s},
              Hex("00016364FF0708090A0B0C0D"));
        // A leading blank or an empty entry gets the mask message, while 256 gets the range
        // message. A blank between digits gets its own message.
        refuse("5 first digit blank", 5, colour, u"colours"_s, Twelve(u" 5"_s, 0), EntryField::Colour, 0,
               MaskMessage);
        refuse("5 empty", 5, colour, u"colours"_s, Twelve(QString(), 2), EntryField::Colour, 2, MaskMessage);
        refuse("5 256", 5, colour, u"colours"_s, Twelve(u"256"_s, 11), EntryField::Colour, 11, ColourMessage);
        refuse("5 gap", 5, colour, u"colours"_s, Twelve(u"2 5"_s, 6), EntryField::Colour, 6,
               u"\"2 5\" is not a whole number: remove the blank between its digits."_s);
        // Index 1 (300) is reported before the empty entry at index 3, since the scan stops at the
        // first refusal.
        refuse("5 first refusal wins", 5, colour, u"colours"_s,
               {u"1"_s, u"300"_s, u"0"_s, u""_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s},
               EntryField::Colour, 1, ColourMessage);
        // A list one entry short is refused at index 11, the position of the missing entry.
        refuse("5 eleven entries", 5, colour, u"colours"_s, QStringList(11, u"1"_s), EntryField::Colour, 11,
               MaskMessage);

        for (const int code : {4, 8, 9, 26}) {
            const QByteArray tag = QByteArray::number(code);
            // Text equal to OpenedText, which rules() sets from the value, stores the old bytes
            // unchanged. This holds even with a leading < and the trailing NUL counted in the five
            // bytes.
            store((tag + " unchanged keeps a leading <").constData(), code, QByteArray("<odd\0", 5), u"text"_s,
                  {StringEditText(QByteArray("<odd\0", 5))}, QByteArray("<odd\0", 5));
            // Clearing the text stores empty bytes rather than keeping the old value.
            store((tag + " emptied").constData(), code, QByteArray("old"), u"text"_s, {QString()}, QByteArray(""));
            refuse((tag + " begins with <").constData(), code, QByteArray("old"), u"text"_s, {u"<esh>"_s},
                   EntryField::Text, 0, LessThanMessage);
        }
        // Control pictures map back to bytes: U+2400 gives 00, U+241F gives 1F and U+2421 gives
        // 7F. The euro sign takes its Windows-1252 code, 80.
        store("4 symbols to control bytes", 4, QByteArray("old"), u"text"_s, {u"a\u2400\u241F\u2421\u20AC"_s},
              QByteArray("a\0\x1F\x7F\x80", 5));
        // The message names the first character with no Windows-1252 code (the Omega); the euro
        // before it passes.
        refuse("4 first character without a byte", 4, QByteArray("old"), u"text"_s, {u"a\u20AC\u03A9\u0416"_s},
               EntryField::Text, 0,
               u"The character \"\u03A9\" (U+03A9) cannot be stored: it has no Windows-1252 code."_s);
        // The < rule is checked before the encoding, so this entry gets the < message.
        refuse("4 < before a character without a byte", 4, QByteArray("old"), u"text"_s, {u"<\u03A9"_s},
               EntryField::Text, 0, LessThanMessage);
    }

    void rules()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(QString, field);
        QFETCH(QStringList, entry);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, stored);
        QFETCH(EntryField, refused);
        QFETCH(int, index);
        QFETCH(QString, message);

        const TKIVRec rec = Property(type, value);
        ValueEntries e;
        // Every entry filled with something that would store, except the one
        // the row is about: a rule that read the wrong entry shows.
        e.BooleanIndex = 0;
        e.HexText = u"12345678"_s;
        e.Text = u"77"_s;
        // Makes an unedited text field count as unchanged, which the rows that keep a leading <
        // rely on.
        e.OpenedText = StringEditText(value);
        e.Corners = QStringList(4, u"9"_s);
        e.Colours = QStringList(12, u"9"_s);
        // Only the field the row names is replaced. A list entry that is not a number turns into
        // index 0 through toInt.
        if (field == u"list"_s)
            e.BooleanIndex = entry.at(0).toInt();
        else if (field == u"hex"_s)
            e.HexText = entry.at(0);
        else if (field == u"text"_s)
            e.Text = entry.at(0);
        else if (field == u"corners"_s)
            e.Corners = entry;
        else if (field == u"colours"_s)
            e.Colours = entry;

        const TextValue r = ValueFromText(rec, e);
        // Both store and keep are accepted; only store carries bytes.
        QCOMPARE(r.Accepted, outcome != u"refuse"_s);
        QCOMPARE(r.Value.has_value(), outcome == u"store"_s);
        if (r.Value)
            QCOMPARE(*r.Value, stored);
        QCOMPARE(r.Field, refused);
        QCOMPARE(r.Index, index);
        QCOMPARE(r.Message, message);
    }

    // The checks made when the focus leaves a single field agree with the
    // commit's rule for that field.
    void fieldChecks_data()
    {
        QTest::addColumn<QString>("entry");
        // Empty means accepted, because value_or turns a missing problem into an empty string.
        QTest::addColumn<QString>("integer");  // empty: accepted
        QTest::addColumn<QString>("colour");
        QTest::newRow("0") << u"0"_s << QString() << QString();
        QTest::newRow("255") << u"255"_s << QString() << QString();
        QTest::newRow("256") << u"256"_s << QString() << ColourMessage;
        // -1 passes the integer check but lies outside 0..255 for a colour.
        QTest::newRow("-1") << u"-1"_s << QString() << ColourMessage;
        // An empty entry is refused by both checks.
        QTest::newRow("empty") << QString() << IntMessage << MaskMessage;
        QTest::newRow("leading blank") << u" 7"_s << QString() << MaskMessage;
        // A gap between digits gets the plain integer message, but a colour gets the message
        // naming the blank.
        QTest::newRow("gap") << u"1 5"_s << IntMessage
                             << u"\"1 5\" is not a whole number: remove the blank between its digits."_s;
        QTest::newRow("999") << u"999"_s << QString() << ColourMessage;
    }
    void fieldChecks()
    {
        QFETCH(QString, entry);
        QFETCH(QString, integer);
        QFETCH(QString, colour);
        QCOMPARE(IntegerEntryProblem(entry).value_or(QString()), integer);
        QCOMPARE(ColourEntryProblem(entry).value_or(QString()), colour);
    }

    // The hex key filter's test: exactly the 22 hex characters among the
    // first 256 code points.
    void hexDigits()
    {
        QString accepted;
        // Tries every code point from 0 to 255, so letters outside the Latin range are not covered
        // here.
        for (char16_t u = 0; u < 256; ++u)
            if (IsHexDigit(QChar(u)))
                accepted += QChar(u);
        QCOMPARE(accepted, u"0123456789ABCDEFabcdef"_s);
    }

    // What the editors open with reads back as the same bytes, for every
    // type the editors commit; the text is taken as changed, so strings go
    // through the conversion too.
    void entriesReadBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("1 TRUE") << 1 << Hex("01");
        QTest::newRow("1 FALSE") << 1 << Hex("00");
        QTest::newRow("2") << 2 << Hex("F0E1D2C3");
        QTest::newRow("3 negative") << 3 << Hex("80000001");
        QTest::newRow("3 max") << 3 << Hex("7FFFFFFF");
        QTest::newRow("5") << 5 << Counting(12, 250);
        QTest::newRow("6") << 6 << Counting(20, 0xF5);
        QTest::newRow("13") << 13 << Counting(48, 0x7A);
        QTest::newRow("14") << 14 << Hex("80000000" "7FFFFFFF" "00000000" "FFFFFFFF");
        // Every byte value of Counting(256), with its first byte moved to the end.
        QTest::newRow("4 every byte") << 4 << Counting(256).mid(1) + Counting(1);
        QTest::newRow("8 empty") << 8 << QByteArray("");
        QTest::newRow("9") << 9 << QByteArray("item.spr");
        QTest::newRow("26 control bytes") << 26 << QByteArray("\x7F\x01" "a\0", 4);
    }
    void entriesReadBack()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        const TKIVRec rec = Property(type, value);
        ValueEntries e = EntriesFromValue(rec);
        // Makes the text count as changed, so string types go through the conversion instead of
        // keeping the opened bytes.
        e.OpenedText = u"not what the field holds"_s;
        const TextValue r = ValueFromText(rec, e);
        QVERIFY2(r.Accepted, qPrintable(r.Message));
        // value_or("(none)") makes a keep result fail visibly rather than match empty bytes.
        QCOMPARE(r.Value.value_or("(none)"), value);
    }

    // The shown form of a string maps back to its bytes for every byte.
    void stringEditTextRoundTrip()
    {
        const QByteArray all = Counting(256);
        QCOMPARE(StringEditBytes(StringEditText(all)), std::optional<QByteArray>(all));
        // No byte is shown as a NUL character, so the text the editor opens with holds no NUL.
        QVERIFY(!StringEditText(all).contains(QChar(0)));
    }
};

// Creates no application object; these rules run without widgets.
QTEST_APPLESS_MAIN(TestValueFromText)
#include "tst_valuefromtext.moc"
