/*
 * Qt tests for the Windows-1252 conversions. `FromWin1252` decodes bytes to text, and `ToWin1252`
 * encodes text back or returns no value when a character has no byte. `FirstUnencodable` names the
 * first such character, and `VisibleText` shows bytes with control characters replaced by visible
 * symbols. The round trip checks that the 256 bytes decode to 256 distinct characters and encode
 * back to the same bytes.
 */
#include "values/Win1252.h"

#include <QSet>
#include <QTest>

using namespace kivee;

class TestWin1252 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodes_data();
    void decodes();
    void everyByteRoundTrips();
    void refusesCharactersWithoutAByte_data();
    void refusesCharactersWithoutAByte();
    void visibleText_data();
    void visibleText();
};

void TestWin1252::decodes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("zero") << 0x00 << 0x0000;
    QTest::newRow("A") << 0x41 << 0x0041;
    QTest::newRow("DEL") << 0x7F << 0x007F;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    // The five bytes Windows-1252 leaves undefined decode to the code point with the same number,
    // so every byte still has a character.
    QTest::newRow("81 undefined") << 0x81 << 0x0081;
    QTest::newRow("8D undefined") << 0x8D << 0x008D;
    QTest::newRow("8F undefined") << 0x8F << 0x008F;
    QTest::newRow("90 undefined") << 0x90 << 0x0090;
    QTest::newRow("9D undefined") << 0x9D << 0x009D;
    // The rest of 0x80 to 0x9F decode to the code page's letters and punctuation rather than to C1
    // controls.
    QTest::newRow("en dash") << 0x96 << 0x2013;
    QTest::newRow("S caron") << 0x8A << 0x0160;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("nbsp") << 0xA0 << 0x00A0;
    QTest::newRow("e acute") << 0xE9 << 0x00E9;
    QTest::newRow("y diaeresis") << 0xFF << 0x00FF;
}

void TestWin1252::decodes()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    const QString text = FromWin1252(QByteArray(1, char(byte)));
    QCOMPARE(text.size(), 1);
    QCOMPARE(int(text.at(0).unicode()), unicode);
}

void TestWin1252::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromWin1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256);  // no two bytes share a character
    QVERIFY(!FirstUnencodable(text).has_value());
    const std::optional<QByteArray> back = ToWin1252(text);
    QVERIFY(back.has_value());
    QCOMPARE(*back, all);
    // Empty text encodes to an empty array that is present, not to an absent value.
    QCOMPARE(ToWin1252(QString()), std::optional<QByteArray>(QByteArray()));
}

void TestWin1252::refusesCharactersWithoutAByte_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("refused");
    QTest::newRow("Cyrillic") << QStringLiteral("ab\u0416cd\u0417") << 0x0416;
    // U+0080 is refused because byte 0x80 decodes to the euro sign, so no byte decodes to this C1
    // control.
    QTest::newRow("C1 control with a character in 1252") << QStringLiteral("x\u0080") << 0x0080;
    QTest::newRow("ellipsis is fine, arrow is not") << QStringLiteral("\u2026\u2192") << 0x2192;
    QTest::newRow("U+0100") << QStringLiteral("\u0100") << 0x0100;
    // A character outside the BMP is a UTF-16 surrogate pair, so the first unit reported is the
    // high surrogate D83D, not the whole code point.
    QTest::newRow("emoji (surrogate pair)") << QString::fromUtf8("ok \xF0\x9F\x98\x80") << 0xD83D;
}

void TestWin1252::refusesCharactersWithoutAByte()
{
    QFETCH(QString, text);
    QFETCH(int, refused);
    QVERIFY(!ToWin1252(text).has_value());
    const std::optional<QChar> first = FirstUnencodable(text);
    QVERIFY(first.has_value());
    QCOMPARE(int(first->unicode()), refused);
}

void TestWin1252::visibleText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("item.spr") << QStringLiteral("item.spr");
    // Each 00 byte shows as U+2400, so an embedded zero stays visible and does not end the text;
    // the length 11 is given because the literal holds nulls.
    QTest::newRow("block name") << QByteArray("<entity>\0"
                                              "2\0",
                                              11)
                                << QStringLiteral("<entity>\u24002\u2400");
    // Control bytes below 0x20 map to U+2400 plus the byte, so 0x09 gives U+2409, and DEL 0x7F
    // maps to U+2421.
    QTest::newRow("controls") << QByteArray("\t\n\r\x1f\x7f", 5) << QStringLiteral("\u2409\u240A\u240D\u241F\u2421");
    QTest::newRow("1252 letters") << QByteArray("\x80\x96\xE9", 3) << QStringLiteral("\u20AC\u2013\u00E9");
    QTest::newRow("blank stays") << QByteArray(" ") << QStringLiteral(" ");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestWin1252::visibleText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // A copy taken before the call is compared afterwards, so `VisibleText` must leave its input
    // unchanged.
    const QByteArray before = bytes;
    QCOMPARE(VisibleText(bytes), shown);
    QCOMPARE(bytes, before);
}

QTEST_APPLESS_MAIN(TestWin1252)
#include "tst_win1252.moc"
