// kivee-ent get, run as a process: values by address, printed as the path
// dump's lines, and the addresses it cannot resolve.
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kivee::test;

namespace {

// Plain, duplicate, escaped and invisible-byte names, a nested block and an
// "<attribs>" block with its derived records.
QByteArray Fixture()
{
    // The two "Dup" integers give one name twice, reached as Dup#1 and Dup#2. "a/b#c" holds both
    // characters that separate parts of an address. The name built with an explicit length of 4
    // ends in the byte 0x01, written "Odd\x01" in an address.
    const QByteArray props = IntProp("Magazine capacity", 30) + IntProp("Dup", 1) + StrProp("a/b#c", "x")
        + IntProp("Dup", 2) + IntProp(QByteArray("Odd\x01", 4), 9)
        + NestedProp("Mode[0]", EntityBlock("w") + EshBlock(2, IntProp("Ammo Usage", 3) + BoolProp("Auto", true)))
        + NestedProp("Attributes", AttribsBlock(I32(6) + I32(7)));
    // The count 7 matches the seven properties in props, counting Mode[0] and Attributes once
    // each. The inner EshBlock(2, ...) likewise counts its two properties.
    return EntityBlock("Gun") + EshBlock(7, props);
}

}  // namespace

// initTestCase writes the fixture once, and every get row reads that same file. Each refused row
// writes its own bytes to a second file in the same folder.
class TestGet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void get_data();
    void get();
    void refused_data();
    void refused();

private:
    // Kept for the object's whole life so gun.ent stays on disk for every get row.
    QTemporaryDir m_dir;
    QString m_file;
};

void TestGet::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("gun.ent"));
    // A failure in initTestCase skips every test function, so no row runs against a missing file.
    QVERIFY(WriteFileBytes(m_file, Fixture()));
}

void TestGet::get_data()
{
    // Options go between "get" and the file, so "--raw" is parsed before any address.
    QTest::addColumn<QStringList>("args");  // before the addresses: options
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QByteArray>("out");
    // The message may sit anywhere in standard error; get checks separately that the text begins
    // with the file name.
    QTest::addColumn<QByteArray>("err");  // part of a "FILE: ..." line; empty: nothing on standard error
    QTest::addColumn<int>("exit");

    // No options means the text form, which prints values as numbers, strings or TRUE.
    const QStringList text;
    const QStringList raw{QStringLiteral("--raw")};
    // Each printed line reads ADDRESS [Type] = value, the same form as a dump line.
    QTest::newRow("plain") << text << QStringList{QStringLiteral("Magazine capacity")}
                           << QByteArray("Magazine capacity [Integer] = 30\n") << QByteArray() << 0;
    QTest::newRow("duplicate") << text << QStringList{QStringLiteral("Dup#2")} << QByteArray("Dup#2 [Integer] = 2\n")
                               << QByteArray() << 0;
    QTest::newRow("escaped") << text << QStringList{QStringLiteral("a\\/b\\#c")}
                             << QByteArray("a\\/b\\#c [Custom string] = x\n") << QByteArray() << 0;
    QTest::newRow("invisible byte") << text << QStringList{QStringLiteral("Odd\\x01")}
                                    << QByteArray("Odd\\x01 [Integer] = 9\n") << QByteArray() << 0;
    // The derived records of "<attribs>" are named: perception gives the second I32 (7), strength
    // the first (6, as in the row at 83).
    QTest::newRow("attribute") << text << QStringList{QStringLiteral("Attributes/perception")}
                               << QByteArray("Attributes/perception [Integer] = 7\n") << QByteArray() << 0;
    QTest::newRow("nested") << text << QStringList{QStringLiteral("Mode[0]/Auto")}
                            << QByteArray("Mode[0]/Auto [Boolean] = TRUE\n") << QByteArray() << 0;
    // An address that names a block prints every leaf beneath it in file order, each with its full
    // address.
    QTest::newRow("nested block whole") << text << QStringList{QStringLiteral("Mode[0]")}
                                        << QByteArray("Mode[0]/Ammo Usage [Integer] = 3\n"
                                                      "Mode[0]/Auto [Boolean] = TRUE\n")
                                        << QByteArray() << 0;
    // The escape \x4D and the index #1 on a unique name still resolve, but the output uses the
    // dump's spelling, with neither.
    QTest::newRow("printed as dump spells it") << text << QStringList{QStringLiteral("\\x4Dagazine capacity#1")}
                                               << QByteArray("Magazine capacity [Integer] = 30\n") << QByteArray() << 0;
    QTest::newRow("several, in the order asked")
        << text << QStringList{QStringLiteral("Dup#2"), QStringLiteral("Dup#1")}
        << QByteArray("Dup#2 [Integer] = 2\nDup#1 [Integer] = 1\n") << QByteArray() << 0;
    // --raw prints the stored bytes as hex; 30 becomes 0000001e, which is 0x1e.
    QTest::newRow("raw number") << raw << QStringList{QStringLiteral("Magazine capacity")}
                                << QByteArray("Magazine capacity [Integer] = 0000001e\n") << QByteArray() << 0;
    // In raw form the one-byte string "x" prints as 78, the hex of its byte.
    QTest::newRow("raw string and attribute")
        << raw << QStringList{QStringLiteral("a\\/b\\#c"), QStringLiteral("Attributes/strength")}
        << QByteArray("a\\/b\\#c [Custom string] = 78\nAttributes/strength [Integer] = 00000006\n") << QByteArray()
        << 0;

    QTest::newRow("missing") << text << QStringList{QStringLiteral("Nope")} << QByteArray()
                             << QByteArray("no property 'Nope'") << 1;
    QTest::newRow("names are case-sensitive") << text << QStringList{QStringLiteral("magazine capacity")}
                                              << QByteArray() << QByteArray("no property 'magazine capacity'") << 1;
    QTest::newRow("missing below a nested block") << text << QStringList{QStringLiteral("Mode[0]/Nope")} << QByteArray()
                                                  << QByteArray("nothing named 'Nope' in 'Mode[0]'") << 1;
    QTest::newRow("ambiguous lists the choices")
        << text << QStringList{QStringLiteral("Dup")} << QByteArray() << QByteArray("choose one of: Dup#1, Dup#2") << 1;
    // Indices start at 1, so #0 counts as a malformed address, not a missing one.
    QTest::newRow("malformed") << text << QStringList{QStringLiteral("Dup#0")} << QByteArray()
                               << QByteArray("malformed address 'Dup#0'") << 1;
    // An unresolved address does not stop the others. "Dup" is ambiguous and "Nope" missing, yet
    // Magazine capacity still prints, and the status is 1.
    QTest::newRow("the others still printed")
        << text << QStringList{QStringLiteral("Dup"), QStringLiteral("Magazine capacity"), QStringLiteral("Nope")}
        << QByteArray("Magazine capacity [Integer] = 30\n") << QByteArray("no property 'Nope'") << 1;
}

void TestGet::get()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, addresses);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exit);
    // Argument order: get, options, file, then addresses, as the columns say.
    const KiveeEntResult run = RunKiveeEnt(QStringList{QStringLiteral("get")} + args + QStringList{m_file} + addresses);
    QCOMPARE(run.Out, out);
    // With no expected message, standard error must be empty. Otherwise it must start with "FILE:
    // ", using the path as QFile encodes it, and contain the message.
    if (err.isEmpty())
        QCOMPARE(run.Err, QByteArray());
    else
        QVERIFY2(run.Err.startsWith(QFile::encodeName(m_file) + ": ") && run.Err.contains(err), run.Err.constData());
    // The status is compared last, so a mismatch in output or message is reported first.
    QCOMPARE(run.Code, exit);
}

void TestGet::refused_data()
{
    QTest::addColumn<QByteArray>("file");  // the file's bytes
    QTest::addColumn<QStringList>("args");  // after the file
    QTest::addColumn<int>("exit");
    QTest::addColumn<QByteArray>("message");
    // A file that is not an entity file exits with 1, like an unresolved address. Usage errors at
    // 127 and 128 exit with 2.
    QTest::newRow("not an entity file") << QByteArray("garbage") << QStringList{QStringLiteral("A")} << 1
                                        << QByteArray(": Not a valid entity file!");
    QTest::newRow("no address") << ExampleFile() << QStringList() << 2 << QByteArray("Usage: kivee-ent get");
    QTest::newRow("unknown option") << ExampleFile() << QStringList{QStringLiteral("--hex"), QStringLiteral("A")} << 2
                                    << QByteArray("Usage: kivee-ent get");
}

void TestGet::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, args);
    QFETCH(int, exit);
    QFETCH(QByteArray, message);
    // One path serves every row; WriteFileBytes replaces the previous row's bytes.
    const QString path = m_dir.filePath(QStringLiteral("refused.ent"));
    QVERIFY(WriteFileBytes(path, file));
    // Here the extra arguments follow the path, so "--hex" comes after the file and is still
    // refused as an unknown option.
    const KiveeEntResult run = RunKiveeEnt(QStringList{QStringLiteral("get"), path} + args);
    QCOMPARE(run.Code, exit);
    // A refused run prints nothing on standard output, only its message on standard error.
    QCOMPARE(run.Out, QByteArray());
    QVERIFY2(run.Err.contains(message), run.Err.constData());
}

QTEST_GUILESS_MAIN(TestGet)
#include "tst_get.moc"
