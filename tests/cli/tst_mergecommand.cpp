// kivee-ent merge and conflicts, run as a process: what is written, what is
// listed, the exit status, and OUT left as it was on any failure.
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// a, b, s and n/c; s a string, or an integer with `sAsInt`; without n
// when `c` is negative.
QByteArray Mod(int a, int b, int c, bool sAsInt = false)
{
    const QByteArray s = sAsInt ? IntProp("s", 4) : StrProp("s", "x");
    const QByteArray n = c < 0 ? QByteArray() : NestedProp("n", EshBlock(1, IntProp("c", c)));
    return EntityBlock("Obj") + EshBlock(c < 0 ? 3 : 4, IntProp("a", a) + IntProp("b", b) + s + n);
}

QByteArray Base()
{
    return Mod(1, 2, 3);
}

// A fourth property: a shape change.
QByteArray Added()
{
    return EntityBlock("Obj")
        + EshBlock(5,
                   IntProp("a", 1) + IntProp("b", 2) + StrProp("s", "x") + NestedProp("n", EshBlock(1, IntProp("c", 3)))
                       + IntProp("d", 4));
}

const QByteArray OldOut = "what OUT held";

}  // namespace

class TestMergeCommand : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    void Write(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(Path(name)).path()));
        QVERIFY(WriteFileBytes(Path(name), bytes));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void merge_data()
    {
        QTest::addColumn<QList<QByteArray>>("mods");  // m1.ent, m2.ent, ...; empty: missing
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");  // OUT afterwards
        QTest::addColumn<QByteArray>("listed");  // standard output begins so

        using L = QList<QByteArray>;
        const QByteArray conflict = "a [Integer]: base 1; m1.ent: 5; m2.ent: 6";
        QTest::newRow("one mod gives its bytes")
            << L{Mod(5, 2, 9)} << QStringList() << 0 << Mod(5, 2, 9) << QByteArray();
        QTest::newRow("two mods combine") << L{Mod(5, 2, 3), Mod(1, 7, 3)} << QStringList() << 0 << Mod(5, 7, 3)
                                          << QByteArray("OUT: 2 changes merged from 2 mods\n");
        QTest::newRow("same change twice")
            << L{Mod(5, 2, 3), Mod(5, 2, 3)} << QStringList() << 0 << Mod(5, 2, 3) << QByteArray();
        QTest::newRow("three mods") << L{Mod(5, 2, 3), Mod(1, 7, 3), Mod(5, 7, 9)} << QStringList() << 0 << Mod(5, 7, 9)
                                    << QByteArray();
        QTest::newRow("type change") << L{Mod(1, 2, 3, true), Mod(5, 2, 3)} << QStringList() << 0 << Mod(5, 2, 3, true)
                                     << QByteArray();
        QTest::newRow("conflict writes nothing")
            << L{Mod(5, 2, 3), Mod(6, 7, 3)} << QStringList() << 1 << OldOut << conflict + '\n';
        QTest::newRow("--prefer 1") << L{Mod(5, 2, 3), Mod(6, 7, 3)} << QStringList{u"--prefer"_s, u"1"_s} << 0
                                    << Mod(5, 7, 3) << conflict + "; taken: m1.ent\n";
        QTest::newRow("--prefer last") << L{Mod(5, 2, 3), Mod(6, 7, 3)} << QStringList{u"--prefer"_s, u"last"_s} << 0
                                       << Mod(6, 7, 3) << conflict + "; taken: m2.ent\n";
        QTest::newRow("removed block another changes")
            << L{Mod(1, 2, -1), Mod(1, 2, 9)} << QStringList() << 1 << OldOut
            << QByteArray("n/c [Integer]: base 3; m1.ent: removed; m2.ent: 9\n");
        QTest::newRow("shape change refused")
            << L{Added(), Mod(5, 2, 3)} << QStringList() << 2 << OldOut << QByteArray();
        QTest::newRow("missing mod") << L{Mod(5, 2, 3), QByteArray()} << QStringList() << 2 << OldOut << QByteArray();
        QTest::newRow("not an entity file")
            << L{Mod(5, 2, 3), QByteArray("junk")} << QStringList() << 2 << OldOut << QByteArray();
        QTest::newRow("--prefer beyond the mods")
            << L{Mod(5, 2, 3)} << QStringList{u"--prefer"_s, u"2"_s} << 2 << OldOut << QByteArray();
        QTest::newRow("--dry-run") << L{Mod(5, 2, 3)} << QStringList{u"--dry-run"_s} << 0 << OldOut
                                   << QByteArray("a [Integer]: 1 -> 5 (m1.ent)\n");
    }

    void merge()
    {
        QFETCH(QList<QByteArray>, mods);
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, listed);
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Write(u"base.ent"_s, Base());
        Write(u"OUT"_s, OldOut);
        QStringList args{u"merge"_s, u"base.ent"_s};
        for (qsizetype i = 0; i < mods.size(); ++i) {
            const QString name = u"m%1.ent"_s.arg(i + 1);
            QFile::remove(name);
            if (!mods[i].isEmpty())
                Write(name, mods[i]);
            args.append(name);
        }
        const KiveeEntResult r = RunKiveeEnt(args + QStringList{u"-o"_s, u"OUT"_s} + options);
        QVERIFY2(r.Code == code, (r.Out + r.Err).constData());
        QVERIFY2(r.Out.startsWith(listed), (r.Out).constData());
        QCOMPARE(ReadFileBytes(u"OUT"_s), out);
        if (code != 0 && code != 1)
            QVERIFY(!r.Err.isEmpty());
        if (QByteArray(QTest::currentDataTag()) == "shape change refused")
            QVERIFY2(r.Err.contains("m1.ent: d: adds the property; shape changes are not merged yet"),
                     r.Err.constData());
    }

    // OUT may name one of the inputs: it then holds the merge.
    void outNamesAMod()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Write(u"base.ent"_s, Base());
        Write(u"m1.ent"_s, Mod(5, 2, 3));
        Write(u"m2.ent"_s, Mod(1, 7, 3));
        const KiveeEntResult r =
            RunKiveeEnt({u"merge"_s, u"base.ent"_s, u"m1.ent"_s, u"m2.ent"_s, u"-o"_s, u"m1.ent"_s});
        QVERIFY2(r.Code == 0, (r.Err).constData());
        QCOMPARE(ReadFileBytes(u"m1.ent"_s), Mod(5, 7, 3));
        QCOMPARE(ReadFileBytes(u"base.ent"_s), Base());
    }

    void json()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Write(u"base.ent"_s, Base());
        Write(u"m1.ent"_s, Mod(5, 2, 3));
        Write(u"m2.ent"_s, Mod(6, 7, 3));
        const KiveeEntResult r =
            RunKiveeEnt({u"merge"_s, u"--json"_s, u"base.ent"_s, u"m1.ent"_s, u"m2.ent"_s, u"-o"_s, u"J"_s});
        QCOMPARE(r.Code, 1);
        QJsonParseError error;
        const QJsonObject top = QJsonDocument::fromJson(r.Out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, (r.Out).constData());
        QCOMPARE(top.value(u"format"_s).toString(), u"kivee-merge"_s);
        QCOMPARE(top.value(u"version"_s).toInt(), 1);
        QCOMPARE(top.value(u"written"_s).toBool(true), false);
        const QJsonArray changes = top.value(u"changes"_s).toArray();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].toObject().value(u"address"_s).toString(), u"b"_s);
        QCOMPARE(changes[0].toObject().value(u"new"_s).toObject().value(u"text"_s).toString(), u"7"_s);
        const QJsonObject c = top.value(u"conflicts"_s).toArray().at(0).toObject();
        QCOMPARE(c.value(u"address"_s).toString(), u"a"_s);
        QCOMPARE(c.value(u"base"_s).toObject().value(u"value"_s).toString(), u"00000001"_s);
        QCOMPARE(c.value(u"sides"_s).toArray().size(), 2);
        QCOMPARE(c.value(u"sides"_s).toArray().at(1).toObject().value(u"mod"_s).toString(), u"m2.ent"_s);
        QVERIFY(c.value(u"winner"_s).isNull());
        QVERIFY(!QFile::exists(u"J"_s));
    }

    // Folders: names matched in any case, one bad file named while the
    // others go on, the merged files written and the rest named.
    void conflicts()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Write(u"game/A.ent"_s, Base());
        Write(u"game/sub/B.ent"_s, Base());
        Write(u"game/C.ent"_s, Base());
        Write(u"game/D.ent"_s, Base());
        Write(u"one/a.ENT"_s, Mod(5, 2, 3));
        Write(u"one/sub/b.ent"_s, Mod(5, 2, 3));
        Write(u"one/C.ent"_s, Mod(5, 2, 3));
        Write(u"one/D.ent"_s, Mod(5, 2, 3));
        Write(u"two/A.ent"_s, Mod(6, 2, 3));
        Write(u"two/SUB/b.ent"_s, Mod(1, 7, 3));
        Write(u"two/c.ent"_s, "junk");

        const KiveeEntResult r =
            RunKiveeEnt({u"conflicts"_s, u"game"_s, u"one"_s, u"two"_s, u"--merge"_s, u"merged"_s});
        QVERIFY2(r.Code == 2, (r.Out + r.Err).constData());
        QVERIFY2(r.Err.contains("two/c.ent"), (r.Err).constData());
        const QByteArray expected = "a.ENT: 2 mods, 0 changes, 1 conflict\n"
                                    "  one: a\n"
                                    "  two: a\n"
                                    "  ! a [Integer]: base 1; one: 5; two: 6\n"
                                    "sub/b.ent: 2 mods, 2 changes, 0 conflicts\n"
                                    "  one: a\n"
                                    "  two: b\n"
                                    "one: 3 files, 2 changes, 1 in conflict\n"
                                    "two: 3 files, 2 changes, 1 in conflict\n"
                                    "1 file with conflicts, 0 refused, 1 failed\n"
                                    "left alone: a.ENT (1 conflict)\n"
                                    "merged: 1 file written, 1 left alone\n";
        QCOMPARE(r.Out, expected);
        QCOMPARE(ReadFileBytes(u"merged/sub/b.ent"_s), Mod(5, 7, 3));
        QVERIFY(!QFile::exists(u"merged/a.ENT"_s));
        QVERIFY(!QFile::exists(u"merged/D.ent"_s));

        // With --all the files one mod ships are listed, and with --prefer
        // every file is merged.
        QVERIFY(QFile::remove(u"two/c.ent"_s));
        const KiveeEntResult all = RunKiveeEnt(
            {u"conflicts"_s, u"--all"_s, u"--prefer"_s, u"2"_s, u"game"_s, u"one"_s, u"two"_s, u"--merge"_s, u"all"_s});
        QVERIFY2(all.Code == 1, (all.Out + all.Err).constData());
        QVERIFY2(all.Out.contains("D.ent: only one\n"), (all.Out).constData());
        QVERIFY2(all.Out.contains("all: 4 files written, 0 left alone\n"), (all.Out).constData());
        QCOMPARE(ReadFileBytes(u"all/a.ENT"_s), Mod(6, 2, 3));
        QCOMPARE(ReadFileBytes(u"all/D.ent"_s), Mod(5, 2, 3));
    }

    void conflictsUsage()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Write(u"f.ent"_s, Base());
        QCOMPARE(RunKiveeEnt({u"conflicts"_s, u"f.ent"_s, u"f.ent"_s}).Code, 2);
        QCOMPARE(RunKiveeEnt({u"conflicts"_s, u"."_s}).Code, 2);
    }
};

QTEST_GUILESS_MAIN(TestMergeCommand)
#include "tst_mergecommand.moc"
