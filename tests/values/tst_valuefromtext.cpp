// The value rules without widgets, for every type code and editor kind: the
// bytes an entry stands for, or the entry refused and the message that says
// why. The dialog's own tests drive the same rules through its fields.
#include "support/ValueBytes.h"
#include "support/ValueRuleRows.h"
#include "values/StringText.h"
#include "values/ValueEntries.h"
#include "values/ValueFromText.h"

#include <QTest>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

TKIVRec Property(int type, const QByteArray &value)
{
    TKIVRec rec;
    rec.Name = "prop";
    rec.ValueType = type;
    rec.Value = value;
    return rec;
}

}  // namespace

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
        QTest::addColumn<EntryField>("refused");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");
        for (const ValueRuleRow &r : ValueRuleRows())
            QTest::newRow(r.Name.constData()) << r.Type << r.Value << r.Field << r.Entry << r.Outcome << r.Stored
                                              << r.Refused << r.Index << r.Message;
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
        e.OpenedText = StringEditText(value);
        e.Corners = QStringList(4, u"9"_s);
        e.Colours = QStringList(12, u"9"_s);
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
        QTest::addColumn<QString>("integer");  // empty: accepted
        QTest::addColumn<QString>("colour");
        QTest::newRow("0") << u"0"_s << QString() << QString();
        QTest::newRow("255") << u"255"_s << QString() << QString();
        QTest::newRow("256") << u"256"_s << QString() << ColourMessage;
        QTest::newRow("-1") << u"-1"_s << QString() << ColourMessage;
        QTest::newRow("empty") << QString() << IntMessage << MaskMessage;
        QTest::newRow("leading blank") << u" 7"_s << QString() << MaskMessage;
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

    // Every editor with a range: an entry just outside it is refused with a
    // message that names the range, and both numbers the message names are
    // taken. The colour grid is one byte per field, the others are signed
    // 32-bit words.
    void rangeMessages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("field");  // text, corners, colours
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::newRow("3 integer") << 3 << u"text"_s << qint64(-2147483648LL) << qint64(2147483647);
        QTest::newRow("14 image rectangle") << 14 << u"corners"_s << qint64(-2147483648LL) << qint64(2147483647);
        QTest::newRow("5 colour") << 5 << u"colours"_s << qint64(0) << qint64(255);
    }
    void rangeMessages()
    {
        QFETCH(int, type);
        QFETCH(QString, field);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        const QByteArray size(type == 3 ? 4 : type == 14 ? 16 : 12, '\0');
        const TKIVRec rec = Property(type, size);
        // The entry checked is the last of its editor: the others hold 0.
        const auto value = [&](qint64 number) {
            ValueEntries e;
            const QString text = QString::number(number);
            if (field == u"text"_s)
                e.Text = text;
            else if (field == u"corners"_s)
                e.Corners = {u"0"_s, u"0"_s, u"0"_s, text};
            else
                e.Colours = Twelve(text, 11);
            return ValueFromText(rec, e);
        };

        const TextValue over = value(high + 1);
        QVERIFY(!over.Accepted);
        const QString named = low < 0 ? u"\u2013"_s + QString::number(-low) : QString::number(low);
        QCOMPARE(over.Message, u"Enter a value between %1 and %2"_s.arg(named).arg(high));
        const TextValue under = value(low - 1);
        QVERIFY(!under.Accepted);
        QCOMPARE(under.Message, over.Message);
        for (const qint64 bound : {low, high}) {
            const TextValue taken = value(bound);
            QVERIFY2(taken.Accepted && taken.Value, qPrintable(QString::number(bound)));
            QCOMPARE(taken.Value->size(), size.size());
            QCOMPARE(taken.Value->right(field == u"colours"_s ? 1 : 4),
                     field == u"colours"_s ? QByteArray(1, char(bound)) : BytesFromWord(qint32(bound)));
        }
        // The check made when the focus leaves a field says the same.
        const QString entry = QString::number(high + 1);
        QCOMPARE((field == u"colours"_s ? ColourEntryProblem(entry) : IntegerEntryProblem(entry)).value_or(QString()),
                 over.Message);
    }

    // The hex key filter's test: exactly the 22 hex characters among the
    // first 256 code points.
    void hexDigits()
    {
        QString accepted;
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
        QTest::newRow("14") << 14
                            << Hex("80000000"
                                   "7FFFFFFF"
                                   "00000000"
                                   "FFFFFFFF");
        QTest::newRow("4 every byte") << 4 << Counting(256).mid(1) + Counting(1);
        QTest::newRow("8 empty") << 8 << QByteArray("");
        QTest::newRow("9") << 9 << QByteArray("item.spr");
        QTest::newRow("26 control bytes") << 26
                                          << QByteArray("\x7F\x01"
                                                        "a\0",
                                                        4);
    }
    void entriesReadBack()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        const TKIVRec rec = Property(type, value);
        ValueEntries e = EntriesFromValue(rec);
        e.OpenedText = u"not what the field holds"_s;
        const TextValue r = ValueFromText(rec, e);
        QVERIFY2(r.Accepted, qPrintable(r.Message));
        QCOMPARE(r.Value.value_or("(none)"), value);
    }

    // The shown form of a string maps back to its bytes for every byte.
    void stringEditTextRoundTrip()
    {
        const QByteArray all = Counting(256);
        QCOMPARE(StringEditBytes(StringEditText(all)), std::optional<QByteArray>(all));
        QVERIFY(!StringEditText(all).contains(QChar(0)));
    }
};

QTEST_APPLESS_MAIN(TestValueFromText)
#include "tst_valuefromtext.moc"
