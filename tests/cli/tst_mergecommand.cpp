// kivee-ent merge and conflicts, run as a process: what is written, what is
// listed, the exit status, and OUT left as it was on any failure.
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// a, b, s and n/c; s a string, or an integer with `sAsInt`; without n
// when `c` is negative.
QByteArray Mod(int a, int b, int c, bool sAsInt = false)
{
    // With sAsInt, s turns from a string into an integer; the "type change" row uses this.
    const QByteArray s = sAsInt ? IntProp("s", 4) : StrProp("s", "x");
    const QByteArray n = c < 0 ? QByteArray() : NestedProp("n", EshBlock(1, IntProp("c", c)));
    // The count follows the properties present: a, b and s, plus n when c >= 0. For example,
    // Mod(1, 2, -1) gives count 3 and has no n.
    return EntityBlock("Obj") + EshBlock(c < 0 ? 3 : 4, IntProp("a", a) + IntProp("b", b) + s + n);
}

QByteArray Base()
{
    // Base is a=1, b=2, s string, n/c=3. Each mod's changes are measured against these values.
    return Mod(1, 2, 3);
}

// A fourth property: a shape change.
QByteArray Added()
{
    // Five properties, d being new, while every Mod keeps to the base's four. merge refuses this
    // with status 2 (see the row at 417).
    return EntityBlock("Obj")
        + EshBlock(5,
                   IntProp("a", 1) + IntProp("b", 2) + StrProp("s", "x") + NestedProp("n", EshBlock(1, IntProp("c", 3)))
                       + IntProp("d", 4));
}

// OUT is filled with these bytes before each merge row, so a row that must not write can check
// that OUT still holds them.
const QByteArray OldOut = "what OUT held";

// Writes `bytes` to `path`, its folders made.
bool Put(const QString &path, const QByteArray &bytes)
{
    // The && means nothing is written when the folders cannot be made.
    return QDir().mkpath(QFileInfo(path).path()) && WriteFileBytes(path, bytes);
}

// Everything below `root`: each name (links not followed) with the bytes
// of a file, the target of a link, or "folder".
QMap<QString, QByteArray> Snapshot(const QString &root)
{
    QMap<QString, QByteArray> all;
    // Hidden and system entries are included, so the comparison at 675 notices any entry created,
    // removed or changed.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = QDir(root).relativeFilePath(info.filePath());
        // Links are tested first because isDir and isFile follow the link. A link to a folder
        // therefore records its target, not "folder".
        if (info.isSymLink())
            all.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            all.insert(name, "folder");
        else if (info.isFile())
            all.insert(name, ReadFileBytes(info.filePath()));
        else
            all.insert(name, "other");
    }
    return all;
}

// The line kivee-ent gives for a file it could not write.
QByteArray WriteFailure(const QByteArray &file, int error)
{
    // strerror gives the platform's wording for the errno, matching the text kivee-ent prints for
    // that error.
    return file + ": Could not write file! (" + QByteArray(std::strerror(error)) + ")\n";
}

}  // namespace

// Every test sets the current folder with QDir::setCurrent, so names are relative. merge, json and
// conflicts reuse m_dir and rewrite their files each time; the later tests use their own
// QTemporaryDir.
class TestMergeCommand : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // QVERIFY returns only from this helper, not from the caller. A failed write is logged as a
    // failure, and the calling test goes on.
    void Write(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(Path(name)).path()));
        QVERIFY(WriteFileBytes(Path(name), bytes));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void merge_data()
    {
        // An empty entry removes that mod's file but still passes its name, making a missing
        // input.
        QTest::addColumn<QList<QByteArray>>("mods");  // m1.ent, m2.ent, ...; empty: missing
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");  // OUT afterwards
        // Compared with startsWith, so an empty prefix accepts any output.
        QTest::addColumn<QByteArray>("listed");  // standard output begins so

        using L = QList<QByteArray>;
        const QByteArray conflict = "a [Integer]: base 1; m1.ent: 5; m2.ent: 6";
        // With one mod and no other side, OUT takes the mod's bytes exactly and nothing is listed.
        QTest::newRow("one mod gives its bytes")
            << L{Mod(5, 2, 9)} << QStringList() << 0 << Mod(5, 2, 9) << QByteArray();
        // m1 changes a and m2 changes b, so 2 changes are merged into a=5, b=7.
        QTest::newRow("two mods combine") << L{Mod(5, 2, 3), Mod(1, 7, 3)} << QStringList() << 0 << Mod(5, 7, 3)
                                          << QByteArray("OUT: 2 changes merged from 2 mods\n");
        QTest::newRow("same change twice")
            << L{Mod(5, 2, 3), Mod(5, 2, 3)} << QStringList() << 0 << Mod(5, 2, 3) << QByteArray();
        // m3 makes the same a and b changes as m1 and m2 and adds c=9, so every side agrees.
        QTest::newRow("three mods") << L{Mod(5, 2, 3), Mod(1, 7, 3), Mod(5, 7, 9)} << QStringList() << 0 << Mod(5, 7, 9)
                                    << QByteArray();
        // m1 turns s into an integer and m2 changes a. The result has both, since they touch
        // different properties.
        QTest::newRow("type change") << L{Mod(1, 2, 3, true), Mod(5, 2, 3)} << QStringList() << 0 << Mod(5, 2, 3, true)
                                     << QByteArray();
        // Both mods change a, to 5 and 6: status 1, the conflict listed, OUT untouched.
        QTest::newRow("conflict writes nothing")
            << L{Mod(5, 2, 3), Mod(6, 7, 3)} << QStringList() << 1 << OldOut << conflict + '\n';
        // --prefer 1 settles a with m1's 5. m2's uncontested b=7 is still taken, and the conflict
        // line ends with the mod chosen.
        QTest::newRow("--prefer 1") << L{Mod(5, 2, 3), Mod(6, 7, 3)} << QStringList{u"--prefer"_s, u"1"_s} << 0
                                    << Mod(5, 7, 3) << conflict + "; taken: m1.ent\n";
        QTest::newRow("--prefer last") << L{Mod(5, 2, 3), Mod(6, 7, 3)} << QStringList{u"--prefer"_s, u"last"_s} << 0
                                       << Mod(6, 7, 3) << conflict + "; taken: m2.ent\n";
        // Removing n in m1 conflicts with m2 changing n/c; the removal shows as "removed".
        QTest::newRow("removed block another changes")
            << L{Mod(1, 2, -1), Mod(1, 2, 9)} << QStringList() << 1 << OldOut
            << QByteArray("n/c [Integer]: base 3; m1.ent: removed; m2.ent: 9\n");
        QTest::newRow("shape change refused")
            << L{Added(), Mod(5, 2, 3)} << QStringList() << 2 << OldOut << QByteArray();
        QTest::newRow("missing mod") << L{Mod(5, 2, 3), QByteArray()} << QStringList() << 2 << OldOut << QByteArray();
        QTest::newRow("not an entity file")
            << L{Mod(5, 2, 3), QByteArray("junk")} << QStringList() << 2 << OldOut << QByteArray();
        // --prefer 2 names a mod that does not exist when there is only one, which is a usage
        // error.
        QTest::newRow("--prefer beyond the mods")
            << L{Mod(5, 2, 3)} << QStringList{u"--prefer"_s, u"2"_s} << 2 << OldOut << QByteArray();
        // --dry-run lists each change as old -> new with its mod, exits 0 and leaves OUT
        // unchanged.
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
            // Removed first so a file left by an earlier row cannot stand in for a missing mod.
            QFile::remove(name);
            if (!mods[i].isEmpty())
                Write(name, mods[i]);
            args.append(name);
        }
        const KiveeEntResult r = RunKiveeEnt(args + QStringList{u"-o"_s, u"OUT"_s} + options);
        QVERIFY2(r.Code == code, (r.Out + r.Err).constData());
        QVERIFY2(r.Out.startsWith(listed), (r.Out).constData());
        QCOMPARE(ReadFileBytes(u"OUT"_s), out);
        // Any status other than 0 or 1 must come with a message on standard error.
        if (code != 0 && code != 1)
            QVERIFY(!r.Err.isEmpty());
        // Only this row checks the wording of the refusal; the table has no column for a message.
        if (QByteArray(QTest::currentDataTag()) == "shape change refused")
            QVERIFY2(r.Err.contains("m1.ent: d: adds the property; shape changes are not merged yet"),
                     r.Err.constData());
    }

    // OUT may name one of the inputs: it then holds the merge.
    void outNamesAMod()
    {
        // OUT names m1.ent, one of the inputs, so the merge replaces m1's bytes while base.ent is
        // left as it was.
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
        // The conflict on a gives status 1 even in JSON mode.
        QCOMPARE(r.Code, 1);
        QJsonParseError error;
        const QJsonObject top = QJsonDocument::fromJson(r.Out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, (r.Out).constData());
        QCOMPARE(top.value(u"format"_s).toString(), u"kivee-merge"_s);
        QCOMPARE(top.value(u"version"_s).toInt(), 1);
        // The default true makes a missing "written" key fail, so the key must be present and
        // false.
        QCOMPARE(top.value(u"written"_s).toBool(true), false);
        const QJsonArray changes = top.value(u"changes"_s).toArray();
        QCOMPARE(changes.size(), 1);
        // Only b counts as a change; a is reported under "conflicts", not "changes".
        QCOMPARE(changes[0].toObject().value(u"address"_s).toString(), u"b"_s);
        QCOMPARE(changes[0].toObject().value(u"new"_s).toObject().value(u"text"_s).toString(), u"7"_s);
        const QJsonObject c = top.value(u"conflicts"_s).toArray().at(0).toObject();
        QCOMPARE(c.value(u"address"_s).toString(), u"a"_s);
        // The base value appears as raw hex, as in --raw.
        QCOMPARE(c.value(u"base"_s).toObject().value(u"value"_s).toString(), u"00000001"_s);
        QCOMPARE(c.value(u"sides"_s).toArray().size(), 2);
        QCOMPARE(c.value(u"sides"_s).toArray().at(1).toObject().value(u"mod"_s).toString(), u"m2.ent"_s);
        // Without --prefer no side is chosen, so "winner" is null.
        QVERIFY(c.value(u"winner"_s).isNull());
        QVERIFY(!QFile::exists(u"J"_s));
    }

    // Folders: names matched in any case, one bad file named while the
    // others go on, the merged files written and the rest named.
    void conflicts()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // game is the base, and one and two the mods. A.ent, sub/B.ent and SUB/b.ent match across
        // folders regardless of case. C.ent is junk in two, and D.ent ships only in one.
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
        // Status 2 because two/c.ent failed, even though sub/b.ent merged.
        QVERIFY2(r.Code == 2, (r.Out + r.Err).constData());
        QVERIFY2(r.Err.contains("two/c.ent"), (r.Err).constData());
        // In both listed files the name shown is the one mod "one" uses (a.ENT, sub/b.ent). D.ent
        // is not listed without --all, and the failed C.ent gives the "1 failed".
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
        // a.ENT is left alone because of its conflict. D.ent is not written because only one mod
        // ships it and --all is absent.
        QVERIFY(!QFile::exists(u"merged/a.ENT"_s));
        QVERIFY(!QFile::exists(u"merged/D.ent"_s));

        // With --all the files one mod ships are listed, and with --prefer
        // every file is merged.
        QVERIFY(QFile::remove(u"two/c.ent"_s));
        const KiveeEntResult all = RunKiveeEnt(
            {u"conflicts"_s, u"--all"_s, u"--prefer"_s, u"2"_s, u"game"_s, u"one"_s, u"two"_s, u"--merge"_s, u"all"_s});
        QVERIFY2(all.Code == 1, (all.Out + all.Err).constData());
        QVERIFY2(all.Out.contains("D.ent: only one\n"), (all.Out).constData());
        // A.ent, sub/b.ent, C.ent and D.ent: C.ent and D.ent now ship only in one, and --all
        // includes them.
        QVERIFY2(all.Out.contains("all: 4 files written, 0 left alone\n"), (all.Out).constData());
        // --prefer 2 takes two's a=6 over one's 5.
        QCOMPARE(ReadFileBytes(u"all/a.ENT"_s), Mod(6, 2, 3));
        QCOMPARE(ReadFileBytes(u"all/D.ent"_s), Mod(5, 2, 3));
    }

    // A mod's symbolic link that leads out of its folder is not followed
    // and a file that is no entity file not copied, each named and counted
    // as failed; a link inside the folder is followed. Written files take
    // the mode the umask gives a new file.
    void conflictsStayInsideModFolders()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        // This file lies outside every input folder. The links below reach it by relative and by
        // absolute path.
        QVERIFY(Put(u"secret.ent"_s, Mod(7, 7, 7)));  // an entity file, and outside every folder
        QVERIFY(QFile::setPermissions(u"secret.ent"_s, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(Put(u"game/rifle.ent"_s, Base()));
        QVERIFY(Put(u"modA/rifle.ent"_s, Mod(5, 2, 3)));
        QVERIFY(Put(u"modB/rifle.ent"_s, Mod(1, 7, 3)));
        QVERIFY(QFile::link(u"../secret.ent"_s, u"modA/leak.ent"_s));
        QVERIFY(QFile::link(dir.filePath(u"secret.ent"_s), u"modA/keys.ent"_s));
        QVERIFY(QFile::link(u"../secret.ent"_s, u"modB/keys.ent"_s));
        // This link stays inside the temporary folder but leaves modB for game, and it is still
        // counted as leading out.
        QVERIFY(QFile::link(u"../game/rifle.ent"_s, u"modB/base.ent"_s));  // into another input folder
        QVERIFY(Put(u"modA/notes.ent"_s, "not an entity file"));
        QVERIFY(Put(u"modA/parts/pistol.ent"_s, Mod(9, 9, 9)));
        // A link whose target is inside modA is followed, so pistol is written both through the
        // link and at parts/pistol.ent.
        QVERIFY(QFile::link(u"parts/pistol.ent"_s, u"modA/pistol.ent"_s));  // inside its folder

        const KiveeEntResult r =
            RunKiveeEnt({u"conflicts"_s, u"--all"_s, u"--merge"_s, u"out"_s, u"game"_s, u"modA"_s, u"modB"_s},
                        [] { ::umask(027); });
        QVERIFY2(r.Code == 2, (r.Out + r.Err).constData());
        const QByteArray outside = ": a symbolic link that leads out of its folder; not followed\n";
        for (const char *name : {"modA/leak.ent", "modA/keys.ent", "modB/keys.ent", "modB/base.ent"})
            QVERIFY2(r.Err.contains(name + outside), r.Err.constData());
        QVERIFY2(r.Err.contains("modA/notes.ent: Not a valid entity file!\n"), r.Err.constData());
        QVERIFY2(!r.Err.contains("pistol"), r.Err.constData());
        // 5 failed = the four links leading out plus notes.ent.
        QVERIFY2(r.Out.contains("0 files with conflicts, 0 refused, 5 failed\n"), r.Out.constData());
        // rifle.ent, pistol.ent and parts/pistol.ent; nothing is copied from the failed entries.
        QVERIFY2(r.Out.contains("out: 3 files written, 0 left alone\n"), r.Out.constData());
        for (const char *name : {"out/leak.ent", "out/keys.ent", "out/base.ent", "out/notes.ent"})
            QVERIFY2(!QFileInfo::exists(QString::fromLatin1(name)), name);
        QCOMPARE(ReadFileBytes(u"out/rifle.ent"_s), Mod(5, 7, 3));
        QCOMPARE(ReadFileBytes(u"out/pistol.ent"_s), Mod(9, 9, 9));
        QCOMPARE(ReadFileBytes(u"out/parts/pistol.ent"_s), Mod(9, 9, 9));
        for (const char *name : {"out/rifle.ent", "out/pistol.ent", "out/parts/pistol.ent"}) {
            // Zero-initialised so st_mode holds no stale bits if stat fails; the compare before it
            // reports that failure.
            struct stat st { };
            QCOMPARE(::stat(name, &st), 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0640));
        }
    }

    // conflicts and merge read a file as check does: a regular file only,
    // and bytes that give no record are no entity file. Nothing hangs,
    // nothing is read whole without bound, nothing is copied.
    void filesOfOtherKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << u"fifo"_s;
        QTest::newRow("character device") << u"device"_s;
        QTest::newRow("sparse file of 1.5 GB of zeros") << u"sparse"_s;
    }
    void filesOfOtherKinds()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(Put(u"game/rifle.ent"_s, Base()));
        for (const QString &mod : {u"modA"_s, u"modB"_s}) {
            QVERIFY(QDir().mkpath(mod));
            const QByteArray name = QFile::encodeName(mod + u"/f.ent"_s);
            int made = 0;
            if (kind == u"fifo"_s) {
                // A FIFO with no writer would block anyone who opens it to read.
                made = ::mkfifo(name.constData(), 0600);
            } else if (kind == u"device"_s) {
                // Making a device node usually needs privilege; when mknod fails, the QSKIP at 622
                // skips the test.
                made = ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5));  // a zero device
            } else {
                QFile sparse(QFile::decodeName(name));
                QVERIFY(sparse.open(QIODevice::WriteOnly));
                // resize extends the file to 1536 MiB without writing data, giving a large file of
                // zeros.
                QVERIFY(sparse.resize(qint64(1536) << 20));
            }
            if (made != 0)
                QSKIP(qPrintable(u"cannot make the node: "_s + QString::fromLocal8Bit(std::strerror(errno))));
            // Each mod also ships an unchanged rifle.ent, so the run has a valid file beside the
            // odd one.
            QVERIFY(QFile::copy(u"game/rifle.ent"_s, mod + u"/rifle.ent"_s));
        }
        const KiveeEntResult r = RunKiveeEnt({u"conflicts"_s, u"--merge"_s, u"out"_s, u"game"_s, u"modA"_s, u"modB"_s});
        QVERIFY2(r.Code == 2, (r.Out + r.Err).constData());
        // Exactly one line per mod, naming each f.ent.
        QCOMPARE(r.Err, QByteArray("modA/f.ent: Not a valid entity file!\nmodB/f.ent: Not a valid entity file!\n"));
        // The two f.ent entries are not compared with each other as files with the same bytes.
        QVERIFY2(!r.Out.contains("same bytes"), r.Out.constData());
        QVERIFY2(r.Out.contains("2 failed\n"), r.Out.constData());
        QVERIFY(!QFileInfo::exists(u"out/f.ent"_s));
        // rifle.ent is unchanged in both mods, so out holds the base's bytes.
        QCOMPARE(ReadFileBytes(u"out/rifle.ent"_s), Base());

        // merge with the odd file as its first mod fails with 2 and writes no m.ent.
        const KiveeEntResult merged =
            RunKiveeEnt({u"merge"_s, u"game/rifle.ent"_s, u"modA/f.ent"_s, u"modB/rifle.ent"_s, u"-o"_s, u"m.ent"_s});
        QVERIFY2(merged.Code == 2, (merged.Out + merged.Err).constData());
        QVERIFY2(merged.Err.startsWith("modA/f.ent: Not a valid entity file!\n"), merged.Err.constData());
        QVERIFY(!QFileInfo::exists(u"m.ent"_s));
    }

    // An OUT_FOLDER that is, holds or lies inside an input folder, however
    // it is named, is refused before anything is read or written.
    void conflictsOutFolderAmongInputs_data()
    {
        QTest::addColumn<QString>("out");
        QTest::newRow("the base folder") << u"game"_s;
        QTest::newRow("a mod folder") << u"modA"_s;
        QTest::newRow("a mod folder, spelt otherwise") << u"./modB/"_s;
        QTest::newRow("inside a mod folder") << u"modA/merged"_s;
        QTest::newRow("inside a mod folder, not there yet") << u"modB/new/merged"_s;
        // "new" does not exist, so only resolving ".." as text reaches modA.
        QTest::newRow("a mod folder through a folder not there yet") << u"new/../modA"_s;
        QTest::newRow("a link to a mod folder") << u"link"_s;
        QTest::newRow("below a link to a mod folder") << u"link/merged"_s;
        QTest::newRow("holds the input folders") << u"."_s;
        QTest::newRow("holds the input folders, by its full name") << u"FULL"_s;
    }
    void conflictsOutFolderAmongInputs()
    {
        QFETCH(QString, out);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        // The full path is known only once the temporary folder exists, so the row gives a marker
        // that is replaced here.
        if (out == u"FULL"_s)
            out = dir.path();
        QVERIFY(Put(u"game/rifle.ent"_s, Base()));
        QVERIFY(Put(u"modA/rifle.ent"_s, Mod(5, 2, 3)));
        QVERIFY(Put(u"modB/rifle.ent"_s, Mod(1, 7, 3)));
        // modA/merged already exists, so the row "inside a mod folder" names a real folder.
        QVERIFY(Put(u"modA/merged/rifle.ent"_s, Mod(1, 2, 4)));
        QVERIFY(QFile::link(u"modA"_s, u"link"_s));
        // Compared at 675, this shows that no entry was created, changed or removed, for example
        // no "new" folder.
        const QMap<QString, QByteArray> before = Snapshot(dir.path());
        const KiveeEntResult r =
            RunKiveeEnt({u"conflicts"_s, u"--prefer"_s, u"last"_s, u"--merge"_s, out, u"game"_s, u"modA"_s, u"modB"_s});
        QVERIFY2(r.Code == 2, (r.Out + r.Err).constData());
        QVERIFY2(r.Err.contains("OUT_FOLDER"), r.Err.constData());
        QCOMPARE(r.Out, QByteArray());
        QCOMPARE(Snapshot(dir.path()), before);
    }

    // Two names in one folder that differ only in case: the file is a
    // conflict within that folder, named with both names, never merged.
    void conflictsNamesDifferingInCase()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(Put(u"game/rifle.ent"_s, Base()));
        QVERIFY(Put(u"game/pistol.ent"_s, Base()));
        QVERIFY(Put(u"modA/RIFLE.ent"_s, Mod(5, 2, 3)));
        QVERIFY(Put(u"modA/rifle.ent"_s, Mod(1, 7, 3)));
        QVERIFY(Put(u"modB/Rifle.ENT"_s, Mod(1, 2, 9)));
        // modB's PISTOL.ent matches game's pistol.ent, while sub/pistol.ent and SUB/pistol.ent
        // match each other within modB.
        QVERIFY(Put(u"modB/PISTOL.ent"_s, Mod(1, 2, 8)));  // only modB ships it, twice
        QVERIFY(Put(u"modB/sub/pistol.ent"_s, Mod(1, 2, 8)));
        QVERIFY(Put(u"modB/SUB/pistol.ent"_s, Mod(1, 2, 7)));

        const KiveeEntResult r = RunKiveeEnt(
            {u"conflicts"_s, u"--prefer"_s, u"last"_s, u"--merge"_s, u"out"_s, u"game"_s, u"modA"_s, u"modB"_s});
        // Status 1 even with --prefer last: names differing only in case are not settled by
        // --prefer, and both files are left alone.
        QVERIFY2(r.Code == 1, (r.Out + r.Err).constData());
        const QByteArray expected =
            "RIFLE.ent: modA holds 2 files whose names differ only in case (RIFLE.ent, rifle.ent); the whole file "
            "conflicts\n"
            "SUB/pistol.ent: modB holds 2 files whose names differ only in case (SUB/pistol.ent, sub/pistol.ent); "
            "the whole file conflicts\n"
            "modA: 1 file, 0 changes, 1 in conflict\n"
            "modB: 2 files, 0 changes, 2 in conflict\n"
            "2 files with conflicts, 0 refused, 0 failed\n"
            "left alone: RIFLE.ent (names that differ only in case)\n"
            "left alone: SUB/pistol.ent (names that differ only in case)\n"
            "out: 0 files written, 2 left alone\n";
        QCOMPARE(r.Out, expected);
        QCOMPARE(r.Err, QByteArray());
        QVERIFY(!QFileInfo::exists(u"out/rifle.ent"_s));
        QVERIFY(!QFileInfo::exists(u"out/RIFLE.ent"_s));
    }

    // File and folder names are shown escaped, as find and set show them:
    // no name forges an output line.
    void conflictsNamesEscaped()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        // The name holds a newline and a text that mimics a summary line.
        const QString forged = u"x.ent: 2 mods, 0 changes, 0 conflicts\nrifle.ent"_s;
        QVERIFY(Put(u"game/"_s + forged, Base()));
        QVERIFY(Put(u"mod\none/"_s + forged, Mod(5, 2, 3)));
        QVERIFY(Put(u"two/"_s + forged, Mod(1, 7, 3)));
        const KiveeEntResult r =
            RunKiveeEnt({u"conflicts"_s, u"--merge"_s, u"o\nut"_s, u"game"_s, u"mod\none"_s, u"two"_s});
        QVERIFY2(r.Code == 0, (r.Out + r.Err).constData());
        // The newline prints as \n, so the forged text stays inside one output line.
        const QByteArray expected =
            "x.ent: 2 mods, 0 changes, 0 conflicts\\nrifle.ent: 2 mods, 2 changes, 0 conflicts\n"
            "  mod\\none: a\n"
            "  two: b\n"
            "mod\\none: 1 file, 1 change, 0 in conflict\n"
            "two: 1 file, 1 change, 0 in conflict\n"
            "0 files with conflicts, 0 refused, 0 failed\n"
            "o\\nut: 1 file written, 0 left alone\n";
        QCOMPARE(r.Out, expected);
        // The merged file is written under its real name, newline included, in the real folder
        // "o\nut".
        QCOMPARE(ReadFileBytes(u"o\nut/"_s + forged), Mod(5, 7, 3));
    }

    // A save that fails names its reason after "Could not write file!".
    void writeFailureReasons()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(Put(u"base.ent"_s, Base()));
        QVERIFY(Put(u"m1.ent"_s, Mod(5, 2, 3)));
        QVERIFY(QDir().mkpath(u"folder"_s));
        // -o naming a folder fails with EISDIR and status 2.
        KiveeEntResult r = RunKiveeEnt({u"merge"_s, u"base.ent"_s, u"m1.ent"_s, u"-o"_s, u"folder"_s});
        QCOMPARE(r.Code, 2);
        QCOMPARE(r.Err, WriteFailure("folder", EISDIR));
        r = RunKiveeEnt({u"merge"_s, u"base.ent"_s, u"m1.ent"_s, u"-o"_s, u"/dev/null"_s});
        QCOMPARE(r.Code, 2);
        // /dev/null is expected to fail with EOPNOTSUPP, not to succeed.
        QCOMPARE(r.Err, WriteFailure("/dev/null", EOPNOTSUPP));

        // A folder where conflicts --merge would put a file.
        QVERIFY(Put(u"game/a.ent"_s, Base()));
        QVERIFY(Put(u"one/a.ent"_s, Mod(5, 2, 3)));
        QVERIFY(Put(u"two/a.ent"_s, Mod(1, 7, 3)));
        // A folder stands at the path where a.ent would be written.
        QVERIFY(QDir().mkpath(u"out/a.ent"_s));
        r = RunKiveeEnt({u"conflicts"_s, u"--merge"_s, u"out"_s, u"game"_s, u"one"_s, u"two"_s});
        QCOMPARE(r.Code, 2);
        QCOMPARE(r.Err, WriteFailure("out/a.ent", EISDIR));
        // The failed file is counted neither as written nor as left alone.
        QVERIFY2(r.Out.endsWith("out: 0 files written, 0 left alone\n"), r.Out.constData());
    }

    // Untouched parts keep BASE's bytes as a save of BASE keeps them: a
    // header the writer normalises changes as it does under set.
    void mergeOverANormalisedBase()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        const auto file = [](int a) {
            // Only a differs between the files, so merging mod.ent into base.ent sets a=5 exactly
            // as the set run at 777 does.
            return EntityBlock("Obj") + EshBlock(2, IntProp("a", a) + IntProp("b", 2), '7');
        };
        QVERIFY(Put(u"base.ent"_s, file(1)));
        QVERIFY(Put(u"mod.ent"_s, file(5)));
        QVERIFY(Put(u"set.ent"_s, file(1)));
        QCOMPARE(RunKiveeEnt({u"merge"_s, u"base.ent"_s, u"mod.ent"_s, u"-o"_s, u"out.ent"_s}).Code, 0);
        QCOMPARE(RunKiveeEnt({u"set"_s, u"-e"_s, u"a=5"_s, u"set.ent"_s}).Code, 0);
        const QByteArray merged = ReadFileBytes(u"out.ent"_s);
        // A merge and a set of the same value give the same bytes.
        QCOMPARE(merged, ReadFileBytes(u"set.ent"_s));
        QCOMPARE(merged.size(), file(5).size());
        // Same size as file(5) but different bytes: the writer changes a header byte, as the
        // comment at 766 says.
        QVERIFY(merged != file(5));  // the <esh> version byte
    }

    void conflictsUsage()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Write(u"f.ent"_s, Base());
        // The same file twice and a single folder are both usage errors, status 2.
        QCOMPARE(RunKiveeEnt({u"conflicts"_s, u"f.ent"_s, u"f.ent"_s}).Code, 2);
        QCOMPARE(RunKiveeEnt({u"conflicts"_s, u"."_s}).Code, 2);
    }
};

QTEST_GUILESS_MAIN(TestMergeCommand)
#include "tst_mergecommand.moc"
