// kivee-ent as users run it: exit codes, messages, files written and kept.
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kivee::test;

namespace {

// The file's bytes; "<unreadable>" names a missing output in a failed comparison.
QByteArray Read(const QString &path)
{
    return ReadFileBytes(path, "<unreadable>");
}

QByteArray NotValid(const QString &path)
{
    return QFile::encodeName(path) + ": Not a valid entity file!\n";
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString good, good2, bad, missing;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        good = dir.filePath(QStringLiteral("good.ent"));
        good2 = dir.filePath(QStringLiteral("unknown tag.ent"));
        bad = dir.filePath(QStringLiteral("bad.ent"));
        missing = dir.filePath(QStringLiteral("missing.ent"));
        QVERIFY(WriteFileBytes(good, ExampleFile()));
        QVERIFY(WriteFileBytes(good2, QByteArray("<other>\0", 8)));
        QVERIFY(WriteFileBytes(bad, ExampleFile().left(40)));
    }

    void help()
    {
        for (const QString &opt : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const auto r = RunKiveeEnt({opt});
            QCOMPARE(r.Code, 0);
            QVERIFY(r.Out.contains("check FILE..."));
            QVERIFY(r.Out.contains("roundtrip IN OUT"));
            QCOMPARE(r.Err, QByteArray());
        }
        const auto r = RunKiveeEnt({QStringLiteral("roundtrip"), QStringLiteral("--help")});
        QCOMPARE(r.Code, 0);
        QVERIFY(r.Out.startsWith("Usage: kivee-ent roundtrip IN OUT"));
    }

    void version()
    {
        const auto r = RunKiveeEnt({QStringLiteral("--version")});
        QCOMPARE(r.Code, 0);
        QCOMPARE(r.Out, QByteArray("kivee-ent 1.1.0.0\n"));
        QCOMPARE(r.Err, QByteArray());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")};
        QTest::newRow("check without files") << QStringList{QStringLiteral("check")};
        QTest::newRow("roundtrip without OUT") << QStringList{QStringLiteral("roundtrip"), QStringLiteral("in.ent")};
        QTest::newRow("roundtrip with three files")
            << QStringList{QStringLiteral("roundtrip"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const auto r = RunKiveeEnt(args);
        QCOMPARE(r.Code, 2);
        QVERIFY2(r.Err.contains("Usage: kivee-ent"), r.Err.constData());
        QCOMPARE(r.Out, QByteArray());
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("failing");
        QTest::newRow("one good") << QStringList{good} << 0 << QStringList();
        QTest::newRow("unknown tag is not a failure") << QStringList{good, good2} << 0 << QStringList();
        QTest::newRow("one bad") << QStringList{bad} << 1 << QStringList{bad};
        QTest::newRow("missing") << QStringList{missing} << 1 << QStringList{missing};
        QTest::newRow("a directory") << QStringList{dir.path()} << 1 << QStringList{dir.path()};
        QTest::newRow("mixed, in order") << QStringList{missing, good, bad, good2} << 1 << QStringList{missing, bad};
    }
    void check()
    {
        QFETCH(QStringList, files);
        QFETCH(int, code);
        QFETCH(QStringList, failing);
        const auto r = RunKiveeEnt(QStringList{QStringLiteral("check")} + files);
        QCOMPARE(r.Code, code);
        QByteArray expected;
        for (const QString &f : failing)
            expected += NotValid(f);
        QCOMPARE(r.Err, expected);
        QCOMPARE(r.Out, QByteArray());
        QVERIFY(!QFile::exists(missing));
    }

    void roundtrip_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("worked example") << ExampleFile();
        QByteArray attribs(788, '\0');
        for (int i = 0; i < 788; ++i)
            attribs[i] = char(255 - i);
        QTest::newRow("nested blocks")
            << EntityBlock("Item")
                   + EshBlock(4, NestedProp("Mode[0]", EshBlock(2, BoolProp("Enable this mode", true) + IntProp("n", -1)))
                                     + NestedProp("Attributes", AttribsBlock(attribs))
                                     + NestedProp("e", EntityBlock("in") + EshBlock(1, StrProp("s", "t")), 9)
                                     + Prop("act", 4, 3 + 14, I32(3 + 10) + ActorBlock("xyz", '9')));
    }
    void roundtrip()
    {
        QFETCH(QByteArray, file);
        const QString in = dir.filePath(QStringLiteral("rt-in.ent"));
        const QString out = dir.filePath(QStringLiteral("rt-out.ent"));
        QFile::remove(out);
        QVERIFY(WriteFileBytes(in, file));
        const auto r = RunKiveeEnt({QStringLiteral("roundtrip"), in, out});
        QCOMPARE(r.Code, 0);
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Out, QByteArray());
        QCOMPARE(Read(out), file);
        // Onto itself, too.
        QCOMPARE(RunKiveeEnt({QStringLiteral("roundtrip"), out, out}).Code, 0);
        QCOMPARE(Read(out), file);
    }

    // OUT is left alone when IN does not load: kept when it exists, not made
    // when it does not.
    void roundtripBadInput_data()
    {
        QTest::addColumn<bool>("outExists");
        QTest::newRow("OUT exists") << true;
        QTest::newRow("OUT missing") << false;
    }
    void roundtripBadInput()
    {
        QFETCH(bool, outExists);
        const QString out = dir.filePath(QStringLiteral("keep-out.ent"));
        QFile::remove(out);
        if (outExists)
            QVERIFY(WriteFileBytes(out, "precious"));
        for (const QString &in : {bad, missing}) {
            const auto r = RunKiveeEnt({QStringLiteral("roundtrip"), in, out});
            QCOMPARE(r.Code, 1);
            QCOMPARE(r.Err, NotValid(in));
            QCOMPARE(QFile::exists(out), outExists);
            if (outExists)
                QCOMPARE(Read(out), QByteArray("precious"));
        }
    }

    void roundtripWriteFails()
    {
        const QString out = dir.filePath(QStringLiteral("nowhere/out.ent"));
        const auto r = RunKiveeEnt({QStringLiteral("roundtrip"), good, out});
        QCOMPARE(r.Code, 1);
        QCOMPARE(r.Err, QFile::encodeName(out) + ": Could not write file!\n");
        const auto onDir = RunKiveeEnt({QStringLiteral("roundtrip"), good, dir.path()});
        QCOMPARE(onDir.Code, 1);
        QCOMPARE(onDir.Err, QFile::encodeName(dir.path()) + ": Could not write file!\n");
    }

    // A hostile file ends in a message and exit 1, not a crash.
    void hostileFile()
    {
        const QString path = dir.filePath(QStringLiteral("deep.ent"));
        const QByteArray level = I32(1) + "P" + I32(4) + I32(5) + I32(1) + Header("<esh>", '1') + I32(1);
        QVERIFY(WriteFileBytes(path, EntityBlock("x") + Header("<esh>", '1') + I32(1) + level.repeated(100000)));
        const auto r = RunKiveeEnt({QStringLiteral("check"), path});
        QCOMPARE(r.Code, 1);
        QCOMPARE(r.Err, NotValid(path));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
