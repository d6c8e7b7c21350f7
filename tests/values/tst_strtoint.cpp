// The text-to-integer conversion behind the edit dialog's checks and commit.
#include "values/StrToInt.h"

#include <QtTest>

using namespace kivee;

class StrToIntTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ok rows carry the expected value. bad rows carry 0 only to fill the column, and conversion
    // never reads it for them.
    void conversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint32>("value");
        const auto ok = [](const char *name, const char *text, qint32 v) {
            QTest::newRow(name) << QString::fromUtf8(text) << true << v;
        };
        const auto bad = [](const char *name, const char *text) {
            QTest::newRow(name) << QString::fromUtf8(text) << false << 0;
        };
        // Decimal text may have leading spaces and one sign, and covers the full signed 32-bit
        // range.
        ok("zero", "0", 0);
        ok("decimal", "42", 42);
        ok("leading zeros", "000123", 123);
        ok("leading blanks", "   42", 42);
        ok("plus", "+7", 7);
        ok("minus", "-7", -7);
        ok("minus zero", "-0", 0);
        ok("blanks then sign", "  -5", -5);
        ok("max", "2147483647", 2147483647);
        ok("min", "-2147483648", qint32(-2147483647 - 1));
        ok("max with plus", "+2147483647", 2147483647);
        // One past either end of the range, or far more digits, is refused rather than wrapped.
        bad("max + 1", "2147483648");
        bad("min - 1", "-2147483649");
        bad("far too long", "99999999999999999999");

        // Hex needs a prefix of "$", "x", "X", "0x" or "0X", and letters in either case. Up to
        // eight significant digits are read as a 32-bit pattern, so $FFFFFFFF is -1 and $80000000
        // is the minimum. Leading zeros do not count toward the eight.
        ok("dollar", "$FF", 255);
        ok("dollar lower case", "$ff", 255);
        ok("x", "x1F", 31);
        ok("X", "X1f", 31);
        ok("0x", "0x10", 16);
        ok("0X", "0X10", 16);
        ok("blanks then hex", "  $A", 10);
        ok("$FFFFFFFF is -1", "$FFFFFFFF", -1);
        ok("$80000000 is min", "$80000000", qint32(-2147483647 - 1));
        ok("$7FFFFFFF", "$7FFFFFFF", 2147483647);
        ok("leading hex zeros", "$000000000001", 1);
        ok("eight digits after zeros", "0x00000000FFFFFFFE", -2);
        // Nine significant hex digits do not fit 32 bits and are refused.
        bad("nine significant hex digits", "$100000000");
        bad("dollar alone", "$");
        bad("0x alone", "0x");
        // A sign is not allowed before a hex prefix.
        bad("sign before dollar", "-$1");
        bad("sign before 0x", "+0x1");
        bad("hex digit in decimal", "1F");
        bad("non-hex letter", "$FG");
        bad("hex with blank inside", "$F F");

        // Only leading spaces are skipped. Empty or blank-only text, trailing or inner blanks, and
        // a leading tab are all refused.
        bad("empty", "");
        bad("blanks only", "   ");
        bad("trailing blank", "42 ");
        bad("trailing blank after hex", "$FF ");
        bad("blank inside", "4 2");
        bad("blank after sign", "- 5");
        bad("sign alone", "-");
        bad("two signs", "--1");
        bad("decimal point", "1.5");
        bad("letters", "abc");
        bad("leading tab", "\t1");
        bad("non-ASCII digit", "\xD9\xA3");
    }
    // TryStrToInt and StrToInt must agree: where one gives a value, the other returns the same
    // value, and where one gives nothing, the other throws EConvertError.
    void conversion()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint32, value);
        const std::optional<qint32> result = TryStrToInt(text);
        QCOMPARE(result.has_value(), valid);
        if (valid) {
            QCOMPARE(*result, value);
            QCOMPARE(StrToInt(text), value);
        } else {
            QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(text));
        }
    }

    // The message quotes the text exactly as given, including a trailing blank, and a null string
    // shows as ''.
    void errorMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("'abc' is not a valid integer value");
        QTest::newRow("empty") << QString() << QStringLiteral("'' is not a valid integer value");
        QTest::newRow("trailing blank") << QStringLiteral("12 ")
                                        << QStringLiteral("'12 ' is not a valid integer value");
        QTest::newRow("out of range") << QStringLiteral("2147483648")
                                      << QStringLiteral("'2147483648' is not a valid integer value");
    }
    void errorMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A call that returns normally fails the test; otherwise both message() and what() must
        // carry the same text.
        try {
            StrToInt(text);
            QFAIL("no conversion error");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(QString::fromStdString(e.what()), message);
        }
    }
};

QTEST_GUILESS_MAIN(StrToIntTest)
#include "tst_strtoint.moc"
