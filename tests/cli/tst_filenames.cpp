// File names from the command line: which are taken as text, and how a
// refused one is shown.
#include "platform/FileNames.h"

#include <QFile>
#include <QTest>

using namespace kivee;

// Each row hands one raw argument to both FileNameFromArgument and EscapedFileName, so whether a
// name is taken and how it is shown are checked on the same bytes.
class TestFileNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nameBytes_data()
    {
        QTest::addColumn<QByteArray>("arg");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("dir/a b.ent") << true << QStringLiteral("dir/a b.ent");
        // A null QByteArray gives constData() an empty C string, which is still taken and shown as
        // an empty name.
        QTest::newRow("empty") << QByteArray() << true << QString();
        QTest::newRow("UTF-8") << QByteArray("K\xc3\xa4se \xe2\x82\xac \xf0\x9f\x98\x80.ent") << true
                               << QStringLiteral(u"K\u00e4se \u20ac \U0001F600.ent");
        // Control characters do not get a name refused; they only change how it is shown, as \xNN
        // in lowercase hex, and a backslash is doubled so an escape cannot be mistaken for a
        // name's own text.
        QTest::newRow("backslash and controls")
            << QByteArray("a\\b\tc\x7f") << true << QStringLiteral("a\\\\b\\x09c\\x7f");
        QTest::newRow("line feed") << QByteArray("a\nb.ent") << true << QStringLiteral("a\\nb.ent");
        QTest::newRow("carriage return and escape")
            << QByteArray("a\r\x1b[2J") << true << QStringLiteral("a\\x0d\\x1b[2J");
        // U+0085 is escaped as its two UTF-8 bytes, while the no-break space is not a control and
        // is shown as itself.
        QTest::newRow("C1 control, then a no-break space")
            << QByteArray("a\xc2\x85\xc2\xa0") << true << QStringLiteral(u"a\\xc2\\x85\u00a0");
        // A refused name is still shown: each byte outside well-formed UTF-8 becomes \xNN.
        QTest::newRow("lone byte") << QByteArray("victim\xfe.ent") << false << QStringLiteral("victim\\xfe.ent");
        QTest::newRow("cut short") << QByteArray("a\xe2\x82") << false << QStringLiteral("a\\xe2\\x82");
        QTest::newRow("lead byte then ASCII") << QByteArray("\xc3(") << false << QStringLiteral("\\xc3(");
        QTest::newRow("overlong") << QByteArray("\xc0\xaf\xe0\x80\xaf") << false
                                  << QStringLiteral("\\xc0\\xaf\\xe0\\x80\\xaf");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false << QStringLiteral("\\xed\\xa0\\x80");
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false
                                       << QStringLiteral("\\xf4\\x90\\x80\\x80");
        // Valid sequences next to a bad byte stay as text, so only the offending byte is escaped.
        QTest::newRow("valid beside invalid")
            << QByteArray("\xc3\xa4\xff\xc3\xa4") << false << QStringLiteral(u"\u00e4\\xff\u00e4");
    }
    void nameBytes()
    {
        QFETCH(QByteArray, arg);
        QFETCH(bool, taken);
        QFETCH(QString, shown);
        const std::optional<QString> name = FileNameFromArgument(arg.constData());
        QCOMPARE(name.has_value(), taken);
        // A taken name must encode back to exactly the argument's bytes, so the file opened is the
        // one that was named.
        if (name)
            QCOMPARE(QFile::encodeName(*name), arg);
        QCOMPARE(EscapedFileName(arg), shown);
    }
};

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
