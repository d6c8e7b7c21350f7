/*
 * Data-driven Qt tests for the value display helpers, each run by a `_data` table that feeds its
 * matching slot. `HexPairs` is expected to put a blank between each pair of hex digits. `HexWords`
 * is expected to render four-byte groups joined by a separator. `FormatValue` is expected to turn
 * a `TKIVRec`'s type code and bytes into the exact text shown for it. The tables pin down edge
 * cases: empty, odd-length and short values, unknown type codes, and values that end inside a
 * larger buffer. A read past the end, or a change to the input, fails a check.
 */
#include "values/ValueDisplay.h"

#include <QTest>

using namespace kivee;

namespace {

// Sets only `ValueType` and `Value`; every other field of `TKIVRec` keeps its default, so each row
// varies just these two.
TKIVRec Rec(qint32 type, const QByteArray &value)
{
    TKIVRec rec;
    rec.ValueType = type;
    rec.Value = value;
    return rec;
}

// Raw bytes from hex digit text, so rows can be written as digits: "0A1B" gives the two bytes 0x0A
// and 0x1B, and the case of the digits does not matter.
QByteArray Hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// Bytes 0, 1, 2 and so on up to n-1, so each four-byte group in the expected text is easy to read
// off: n = 6 gives 00 01 02 03 04 05.
QByteArray CountingBytes(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(char(i));
    return out;
}

}  // namespace

// QtTest runs each slot once per row of the table filled by its `_data` slot of the same name.
class TestValueDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hexPairs_data();
    void hexPairs();
    void hexWords_data();
    void hexWords();
    void formatValue_data();
    void formatValue();
    void shortPackedValues_data();
    void shortPackedValues();
    void countedStringKeepsEveryByte();
};

// Pairs are taken from the front and a lone trailing digit is dropped: "ABC" gives "AB" and "A"
// gives empty text; blanks appear only between pairs.
void TestValueDisplay::hexPairs_data()
{
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<QByteArray>("pairs");
    QTest::newRow("eight") << QByteArray("0A1B2C3D") << QByteArray("0A 1B 2C 3D");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one pair") << QByteArray("FF") << QByteArray("FF");
    QTest::newRow("odd: last digit dropped") << QByteArray("ABC") << QByteArray("AB");
    QTest::newRow("single digit") << QByteArray("A") << QByteArray();
}

void TestValueDisplay::hexPairs()
{
    QFETCH(QByteArray, digits);
    QFETCH(QByteArray, pairs);
    QCOMPARE(HexPairs(digits), pairs);
}

// count is the number of four-byte groups to show, each as upper-case pairs with blanks between
// them, and the separator goes only between groups; a count of 0 or below gives empty text.
void TestValueDisplay::hexWords_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("two groups") << Hex("0102030405060708") << QByteArray("; ") << 2
                                << QByteArray("01 02 03 04; 05 06 07 08");
    QTest::newRow("count 0") << Hex("0102030405060708") << QByteArray("; ") << 0 << QByteArray();
    QTest::newRow("count -1") << Hex("01020304") << QByteArray("; ") << -1 << QByteArray();
    QTest::newRow("count 1, no separator")
        << Hex("0102030405060708") << QByteArray("; ") << 1 << QByteArray("01 02 03 04");
    // The separator is inserted exactly as given, so an empty one runs the groups together with no
    // blank between 04 and 05.
    QTest::newRow("empty separator") << Hex("0102030405060708") << QByteArray() << 2
                                     << QByteArray("01 02 03 0405 06 07 08");
    QTest::newRow("upper case, zeros kept") << Hex("00ab0c7f") << QByteArray("|") << 1 << QByteArray("00 AB 0C 7F");
    QTest::newRow("rest after count ignored")
        << Hex("010203040506") << QByteArray(",") << 1 << QByteArray("01 02 03 04");
    // Never past the end: a cut group shows its bytes, a missing one nothing.
    QTest::newRow("cut last group") << Hex("010203040506") << QByteArray(",") << 2 << QByteArray("01 02 03 04,05 06");
    // Four bytes with count 3: the first group is full and the two missing groups are empty, but
    // both separators remain, giving "01 02 03 04,,".
    QTest::newRow("missing groups") << Hex("01020304") << QByteArray(",") << 3 << QByteArray("01 02 03 04,,");
    // No bytes and count 2: two empty groups leave just the one separator between them.
    QTest::newRow("empty value") << QByteArray() << QByteArray(",") << 2 << QByteArray(",");
}

void TestValueDisplay::hexWords()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, separator);
    QFETCH(int, count);
    QFETCH(QByteArray, text);
    QCOMPARE(HexWords(value, separator, count), text);
}

// Each row is a type code, the stored bytes and the exact expected text; codes with no display
// form expect empty text whatever the value holds.
void TestValueDisplay::formatValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("text");

    // The worked examples.
    QTest::newRow("1: 01") << 1 << Hex("01") << QByteArray("TRUE");
    QTest::newRow("1: 00") << 1 << Hex("00") << QByteArray("FALSE");
    QTest::newRow("2") << 2 << Hex("0A1B2C3D") << QByteArray("0A 1B 2C 3D");
    // Type 3 reads four bytes big-endian as a signed integer: 00 00 00 2A is 0x2A = 42, and FF FF
    // FF FE is -2 in two's complement.
    QTest::newRow("3: 42") << 3 << Hex("0000002A") << QByteArray("42");
    QTest::newRow("3: -2") << 3 << Hex("FFFFFFFE") << QByteArray("-2");
    QTest::newRow("9: text") << 9 << QByteArray("item.spr") << QByteArray("item.spr");
    // Type 5 shows three four-byte groups, each in double quotes and joined by three blanks.
    QTest::newRow("5") << 5 << Hex("0080FF1001020304FFFFFFFF")
                       << QByteArray("\"00 80 FF 10\"   \"01 02 03 04\"   \"FF FF FF FF\"");
    // Type 6 shows five bracketed groups from 20 bytes; type 13 below shows twelve from 48, with
    // the same three-blank joins.
    QTest::newRow("6") << 6 << CountingBytes(20)
                       << QByteArray("[00 01 02 03]   [04 05 06 07]   [08 09 0A 0B]   [0C 0D 0E 0F]   [10 11 12 13]");
    QTest::newRow("13") << 13 << CountingBytes(48)
                        << QByteArray("[00 01 02 03]   [04 05 06 07]   [08 09 0A 0B]   [0C 0D 0E 0F]   "
                                      "[10 11 12 13]   [14 15 16 17]   [18 19 1A 1B]   [1C 1D 1E 1F]   "
                                      "[20 21 22 23]   [24 25 26 27]   [28 29 2A 2B]   [2C 2D 2E 2F]");
    // Type 14 reads four signed big-endian words and shows them as two pairs: 0A, 14, 12C and
    // FFFFFFFF give 10, 20, 300 and -1.
    QTest::newRow("14") << 14 << Hex("0000000A000000140000012CFFFFFFFF") << QByteArray("(10; 20),   (300; -1)");
    QTest::newRow("7: empty") << 7 << QByteArray() << QByteArray();

    // Type 1: only the single byte 01 is true.
    QTest::newRow("1: 02") << 1 << Hex("02") << QByteArray("FALSE");
    QTest::newRow("1: FF") << 1 << Hex("FF") << QByteArray("FALSE");
    QTest::newRow("1: empty") << 1 << QByteArray() << QByteArray("FALSE");
    QTest::newRow("1: 01 00") << 1 << Hex("0100") << QByteArray("FALSE");
    QTest::newRow("1: 00 01") << 1 << Hex("0001") << QByteArray("FALSE");
    // Type 3: signed decimals.
    QTest::newRow("3: -1") << 3 << Hex("FFFFFFFF") << QByteArray("-1");
    // The extremes check that the sign comes from the top bit: 80000000 is the smallest 32-bit
    // value and 7FFFFFFF the largest.
    QTest::newRow("3: min") << 3 << Hex("80000000") << QByteArray("-2147483648");
    QTest::newRow("3: max") << 3 << Hex("7FFFFFFF") << QByteArray("2147483647");
    QTest::newRow("3: 0") << 3 << Hex("00000000") << QByteArray("0");
    QTest::newRow("3: 1000000") << 3 << Hex("000F4240") << QByteArray("1000000");
    // Only the first four bytes are read, so the trailing FF leaves the result at 42.
    QTest::newRow("3: extra bytes ignored") << 3 << Hex("0000002AFF") << QByteArray("42");
    // Type 2: the bit pattern, never a sign.
    QTest::newRow("2: FF FF FF FF") << 2 << Hex("FFFFFFFF") << QByteArray("FF FF FF FF");
    QTest::newRow("2: lower-case source") << 2 << Hex("abcdef01") << QByteArray("AB CD EF 01");
    // Types 6 and 13: whole groups only.
    QTest::newRow("6: 22 bytes")
        << 6 << CountingBytes(22)
        << QByteArray("[00 01 02 03]   [04 05 06 07]   [08 09 0A 0B]   [0C 0D 0E 0F]   [10 11 12 13]");
    // Types 6 and 13 show a group only when all four of its bytes are present: 7 bytes give one
    // group, and with no full group the text is just the empty brackets "[]".
    QTest::newRow("6: 7 bytes") << 6 << CountingBytes(7) << QByteArray("[00 01 02 03]");
    QTest::newRow("6: 3 bytes") << 6 << CountingBytes(3) << QByteArray("[]");
    QTest::newRow("13: empty") << 13 << QByteArray() << QByteArray("[]");
    // Type 14: signed coordinates.
    QTest::newRow("14: negative") << 14 << Hex("FFFFFFFB000000000000000A00000014") << QByteArray("(-5; 0),   (10; 20)");
    // Counted strings.
    QTest::newRow("4: empty") << 4 << QByteArray() << QByteArray();
    QTest::newRow("8") << 8 << QByteArray("a\\b.spr") << QByteArray("a\\b.spr");
    // Counted string types pass the bytes through unchanged, including 00 and FF, so the expected
    // text is the value itself.
    QTest::newRow("11: binary") << 11 << Hex("00FF0A") << Hex("00FF0A");
    QTest::newRow("26") << 26 << QByteArray("x.wav") << QByteArray("x.wav");
    // Codes without a form, even with a value.
    QTest::newRow("0") << 0 << QByteArray("payload") << QByteArray();
    QTest::newRow("7: value") << 7 << Hex("01") << QByteArray();
    QTest::newRow("12") << 12 << Hex("0000002A") << QByteArray();
    QTest::newRow("15") << 15 << Hex("0000002A") << QByteArray();
    QTest::newRow("25") << 25 << QByteArray("text") << QByteArray();
    QTest::newRow("27") << 27 << QByteArray("text") << QByteArray();
    QTest::newRow("-1") << -1 << Hex("01") << QByteArray();
    // Codes are matched whole: 257 shares its low byte with code 1, yet expects empty text rather
    // than TRUE.
    QTest::newRow("257 (1 + 256)") << 257 << Hex("01") << QByteArray();
}

void TestValueDisplay::formatValue()
{
    QFETCH(int, type);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, text);
    const TKIVRec rec = Rec(type, value);
    QCOMPARE(FormatValue(rec), text);
    QCOMPARE(rec.Value, value);  // read only
}

// Values shorter than their type's size: shown from the bytes they have,
// with nothing read past the end and no digit made up.
void TestValueDisplay::shortPackedValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("2: empty") << 2 << QByteArray() << QByteArray();
    QTest::newRow("2: two bytes") << 2 << Hex("0A1B") << QByteArray("0A 1B");
    QTest::newRow("3: empty") << 3 << QByteArray() << QByteArray();
    QTest::newRow("3: two bytes") << 3 << Hex("002A") << QByteArray("42");
    // A short type 3 value is read from the bytes present as an unsigned big-endian number: one FF
    // byte gives 255, not -1, and 00 2A gives 42.
    QTest::newRow("3: one byte FF") << 3 << Hex("FF") << QByteArray("255");
    // Type 5 still shows all three quoted groups, each left empty where its bytes are missing.
    QTest::newRow("5: empty") << 5 << QByteArray() << QByteArray("\"\"   \"\"   \"\"");
    QTest::newRow("5: six bytes") << 5 << Hex("0102030405FF") << QByteArray("\"01 02 03 04\"   \"05 FF\"   \"\"");
    QTest::newRow("14: empty") << 14 << QByteArray() << QByteArray("(; ),   (; )");
    // With twelve bytes the fourth word of type 14 is absent, leaving "(3; )" with nothing after
    // the semicolon.
    QTest::newRow("14: twelve bytes") << 14 << Hex("000000010000000200000003") << QByteArray("(1; 2),   (3; )");
    // The two bytes 01 00 of the fourth word are read as 0x0100 = 256.
    QTest::newRow("14: fourteen bytes") << 14 << Hex("0000000100000002000000030100")
                                        << QByteArray("(1; 2),   (3; 256)");
}

void TestValueDisplay::shortPackedValues()
{
    QFETCH(int, type);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, text);
    // The value is a view into a larger buffer, so a read past its end would show.
    const QByteArray buffer = value + Hex("EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE");
    TKIVRec rec;
    rec.ValueType = type;
    // `fromRawData` makes `rec.Value` share the storage of buffer without copying, so the EE
    // filler lies right after its last byte; buffer must outlive rec.
    rec.Value = QByteArray::fromRawData(buffer.constData(), value.size());
    const QByteArray shown = FormatValue(rec);
    QCOMPARE(shown, text);
    // No expected text contains EE, so it appears only if the filler past the value's end was
    // read.
    QVERIFY(!shown.contains("EE"));
}

// Every byte from 0 to 255 must come back unchanged through each counted string type, so no byte
// is escaped, dropped or ends the text early.
void TestValueDisplay::countedStringKeepsEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    for (int type : {4, 8, 9, 11, 26})
        QCOMPARE(FormatValue(Rec(type, all)), all);
}

// `QTEST_APPLESS_MAIN` runs the slots without creating an application object, so these tests need
// no GUI.
QTEST_APPLESS_MAIN(TestValueDisplay)
#include "tst_valuedisplay.moc"
