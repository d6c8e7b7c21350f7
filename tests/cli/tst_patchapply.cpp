// kivee-ent patch apply, run as a process: a patch's changes made in every file
// where they fit; a file with another old value (a conflict) or without an
// address left alone and named, unless --force; nothing written on a bad run.
#include "support/ApplyInChild.h"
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

#include <sys/resource.h>
#include <sys/stat.h>

using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

QByteArray Entity(int count, const QByteArray &records)
{
    return EntityBlock("abc") + EshBlock(count, records);
}

// The files every row starts from, by name.
const QByteArray Clean = Entity(2, IntProp("Ammo", 3) + StrProp("Name", "gun"));
const QByteArray Conflict = Entity(2, IntProp("Ammo", 4) + StrProp("Name", "gun"));
const QByteArray Missing = Entity(1, StrProp("Name", "gun"));
const QByteArray OtherType = Entity(2, StrProp("Ammo", "3") + StrProp("Name", "gun"));
const QByteArray Applied = Entity(2, IntProp("Ammo", 5) + StrProp("Name", "rifle"));
const QByteArray CleanAfter = Entity(2, IntProp("Ammo", 5) + StrProp("Name", "rifle"));
const QByteArray ConflictAfter = Entity(2, IntProp("Ammo", 5) + StrProp("Name", "rifle"));

// Ammo 3 -> 5 by bytes (memory encoding: the word most significant byte
// first), Name gun -> rifle by text.
QJsonObject Patch(int version = 1)
{
    QJsonObject ammo{{u"address"_s, u"Ammo"_s},
                     {u"type"_s, 3},
                     {u"typeName"_s, u"Integer"_s},
                     {u"old"_s, u"3"_s},
                     {u"new"_s, u"5"_s},
                     {u"oldValue"_s, u"00000003"_s},
                     {u"newValue"_s, u"00000005"_s}};
    QJsonObject name{{u"address"_s, u"Name"_s}, {u"type"_s, 4}, {u"old"_s, u"gun"_s}, {u"new"_s, u"rifle"_s}};
    return {{u"format"_s, u"kivee-patch"_s},
            {u"version"_s, version},
            {u"note"_s, u"ignored"_s},
            {u"changes"_s, QJsonArray{ammo, name}}};
}

}  // namespace

class TestPatchApply : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns: the starting file beside a clean one, the options, the exit
    // code, what each file holds afterwards, and a piece of the message
    // about the second file (empty: none expected).
    void apply_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("firstAfter");
        QTest::addColumn<QByteArray>("secondAfter");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("clean") << Clean << QStringList() << 0 << CleanAfter << CleanAfter << QString()
                               << QByteArray("2 files changed, 0 unchanged, 0 left alone, 0 failed\n");
        QTest::newRow("already applied") << Applied << QStringList() << 0 << CleanAfter << Applied << QString()
                                         << QByteArray("1 file changed, 1 unchanged, 0 left alone, 0 failed\n");
        QTest::newRow("conflict") << Conflict << QStringList() << 1 << CleanAfter << Conflict << u"conflict"_s
                                  << QByteArray("1 file changed, 0 unchanged, 1 left alone, 0 failed\n");
        QTest::newRow("conflict forced") << Conflict << QStringList{u"--force"_s} << 0 << CleanAfter << ConflictAfter
                                         << QString()
                                         << QByteArray("2 files changed, 0 unchanged, 0 left alone, 0 failed\n");
        QTest::newRow("address missing") << Missing << QStringList{u"--force"_s} << 1 << CleanAfter << Missing
                                         << u"Ammo"_s
                                         << QByteArray("1 file changed, 0 unchanged, 1 left alone, 0 failed\n");
        QTest::newRow("another type") << OtherType << QStringList{u"--force"_s} << 1 << CleanAfter << OtherType
                                      << u"type"_s
                                      << QByteArray("1 file changed, 0 unchanged, 1 left alone, 0 failed\n");
        QTest::newRow("dry run") << Conflict << QStringList{u"--dry-run"_s} << 1 << Clean << Conflict << u"conflict"_s
                                 << QByteArray("@1: Ammo: 3 -> 5\n@1: Name: gun -> rifle\n");
        QTest::newRow("not an entity file") << QByteArray("junk") << QStringList() << 1 << Clean << QByteArray("junk")
                                            << u"Not a valid"_s << QByteArray();
    }
    void apply()
    {
        QFETCH(QByteArray, second);
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QByteArray, firstAfter);
        QFETCH(QByteArray, secondAfter);
        QFETCH(QString, note);
        QFETCH(QByteArray, out);
        QTemporaryDir dir;
        const QString patch = dir.filePath(u"p.json"_s), first = dir.filePath(u"files/1.ent"_s),
                      other = dir.filePath(u"files/2.ent"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"files"_s)));
        QVERIFY(WriteFileBytes(patch, QJsonDocument(Patch()).toJson()));
        QVERIFY(WriteFileBytes(first, Clean));
        QVERIFY(WriteFileBytes(other, second));
        const KiveeEntResult r =
            RunKiveeEnt(QStringList{u"patch"_s, u"apply"_s} + options + QStringList{patch, dir.filePath(u"files"_s)});
        QCOMPARE(r.Code, code);
        QCOMPARE(ReadFileBytes(first), firstAfter);
        QCOMPARE(ReadFileBytes(other), secondAfter);
        QCOMPARE(r.Out, QByteArray(out).replace("@1", first.toUtf8()));
        const QString err = QString::fromUtf8(r.Err);
        if (note.isEmpty())
            QVERIFY2(err.isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.startsWith(other) && err.contains(note), qPrintable(err));
    }

    // A patch that cannot be read changes nothing.
    void badPatch_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QJsonObject noAddress = Patch();
        noAddress[u"changes"_s] = QJsonArray{QJsonObject{{u"new"_s, u"5"_s}}};
        QJsonObject badHex = Patch();
        badHex[u"changes"_s] = QJsonArray{QJsonObject{{u"address"_s, u"Ammo"_s}, {u"newValue"_s, u"0G"_s}}};
        QTest::newRow("version 3") << QJsonDocument(Patch(3)).toJson() << u"version 3"_s;
        QTest::newRow("not JSON") << QByteArray("{\"format\":") << u"not JSON"_s;
        QTest::newRow("another format") << QByteArray("{\"format\": \"x\", \"version\": 1, \"changes\": []}")
                                        << u"kivee-patch"_s;
        QTest::newRow("change without address") << QJsonDocument(noAddress).toJson() << u"change 1"_s;
        QTest::newRow("bad hex") << QJsonDocument(badHex).toJson() << u"newValue"_s;
    }
    void badPatch()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString patch = dir.filePath(u"p.json"_s), file = dir.filePath(u"1.ent"_s);
        QVERIFY(WriteFileBytes(patch, json));
        QVERIFY(WriteFileBytes(file, Clean));
        const KiveeEntResult r = RunKiveeEnt({u"patch"_s, u"apply"_s, patch, file});
        QCOMPARE(r.Code, 1);
        QCOMPARE(ReadFileBytes(file), Clean);
        QVERIFY2(QString::fromUtf8(r.Err).contains(message), r.Err.constData());
    }

    // A patch given as a stream reads as one given as a file.
    void patchAsStream_data()
    {
        QTest::addColumn<QString>("script");  // $1 the patch file, $2 the entity file, $3 a free name
        QTest::newRow("process substitution") << u"\"$0\" patch apply <(cat \"$1\") \"$2\""_s;
        QTest::newRow("FIFO") << u"mkfifo \"$3\" && { cat \"$1\" > \"$3\" & } && \"$0\" patch apply \"$3\" \"$2\""_s;
        QTest::newRow("standard input") << u"\"$0\" patch apply - \"$2\" < \"$1\""_s;
    }
    void patchAsStream()
    {
        QFETCH(QString, script);
        QTemporaryDir dir;
        const QString patch = dir.filePath(u"p.json"_s), file = dir.filePath(u"1.ent"_s);
        QVERIFY(WriteFileBytes(patch, QJsonDocument(Patch()).toJson()));
        QVERIFY(WriteFileBytes(file, Clean));
        const KiveeEntResult r = RunKiveeEntInShell(script, {patch, file, dir.filePath(u"fifo"_s)});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Code, 0);
        QCOMPARE(ReadFileBytes(file), CleanAfter);
    }

    // A patch file is read whatever its size (one of 257 MB of zeros is read
    // and is no JSON); an endless stream stops at half the memory kivee-ent
    // may use, here under an address space of 1 GB.
    void patchTooLarge_data()
    {
        QTest::addColumn<QString>("patch");  // empty: a sparse file of 257 MB
        QTest::addColumn<QByteArray>("err");  // after "PATCH: "
        QTest::newRow("a larger file") << QString() << QByteArray("not JSON");
        QTest::newRow("an endless device") << u"/dev/zero"_s << QByteArray("larger than 512 MB, not read\n");
    }
    void patchTooLarge()
    {
        QFETCH(QString, patch);
        QFETCH(QByteArray, err);
        // The endless stream alone runs under the limit: a file of any size is
        // read, and then parsed with the memory the parser needs.
        const bool endless = !patch.isEmpty();
#if defined(__SANITIZE_ADDRESS__)
        if (endless)
            QSKIP("the sanitizer reserves more address space than the limit would leave");
#endif
        QTemporaryDir dir;
        const QString file = dir.filePath(u"1.ent"_s);
        QVERIFY(WriteFileBytes(file, Clean));
        if (patch.isEmpty()) {
            patch = dir.filePath(u"big.json"_s);
            QFile big(patch);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(qint64(257) << 20));
        }
        const auto limitMemory = [endless] {
            if (!endless)
                return;
            const rlimit as{rlim_t(1) << 30, rlim_t(1) << 30};
            ::setrlimit(RLIMIT_AS, &as);
        };
        const KiveeEntResult r = RunKiveeEnt({u"patch"_s, u"apply"_s, patch, file}, limitMemory);
        QVERIFY2(r.Err.startsWith(QFile::encodeName(patch) + ": " + err), r.Err.constData());
        QCOMPARE(r.Code, 1);
        QCOMPARE(ReadFileBytes(file), Clean);
    }

    // A file swapped for a symbolic link to a root-only file after the
    // patch read it: that file is not written, the link stays, the file is
    // left alone and named; the other file gets the patch.
    void fileSwappedForALink()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"files"_s)) && QDir().mkpath(dir.filePath(u"secret"_s)));
        QCOMPARE(::chmod(QFile::encodeName(dir.filePath(u"secret"_s)).constData(), 0700), 0);
        const QString first = dir.filePath(u"files/1.ent"_s), other = dir.filePath(u"files/2.ent"_s),
                      secret = dir.filePath(u"secret/passwd"_s);
        QVERIFY(WriteFileBytes(first, Clean) && WriteFileBytes(other, Clean));
        QVERIFY(WriteFileBytes(secret, "root:x:0:0:root:/root:/bin/sh\n"));
        QCOMPARE(::chmod(QFile::encodeName(secret).constData(), 0640), 0);
        kivee::cli::ValueChange ammo;
        ammo.Address = u"Ammo"_s;
        ammo.NewValue = QByteArray::fromHex("00000005");
        ammo.Type = 3;
        ammo.OldValue = QByteArray::fromHex("00000003");
        kivee::cli::ChangeOptions options;
        options.Command = "patch apply";
        options.Patch = true;
        const KiveeEntResult r = ApplyInChild({dir.filePath(u"files"_s)}, {ammo}, options, [&] {
            QFile::remove(first);
            QFile::link(secret, first);
        });
        QCOMPARE(r.Code, 1);
        QCOMPARE(r.Out, QByteArray("1 file changed, 0 unchanged, 1 left alone, 0 failed\n"));
        QVERIFY2(r.Err.contains(QFile::encodeName(first) + ": changed since it was read; left alone\n"),
                 r.Err.constData());
        QVERIFY(QFileInfo(first).isSymLink());
        QCOMPARE(ReadFileBytes(secret), QByteArray("root:x:0:0:root:/root:/bin/sh\n"));
        QCOMPARE(ReadFileBytes(other), Entity(2, IntProp("Ammo", 5) + StrProp("Name", "gun")));
    }
};

QTEST_GUILESS_MAIN(TestPatchApply)
#include "tst_patchapply.moc"
