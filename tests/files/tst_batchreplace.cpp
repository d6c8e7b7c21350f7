// The save of many files together: each file its new bytes, by the route a
// single save takes (a new file renamed over it, or written into itself when
// other names see it); a file that cannot be written costs the whole batch,
// which then changes nothing; a file changed since it was read is left alone;
// more files than may be open at once.
#include "files/BatchReplace.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivee;
using namespace kivee::test;

namespace {

TBatchFile Image(const QString &path, const QByteArray &bytes)
{
    return {path, bytes.size(), [bytes](QIODevice &to) { return to.write(bytes) == bytes.size(); }, std::nullopt};
}

// As TBatchFile does, but with the state of the file read.
TBatchFile ReadImage(const QString &path, const QByteArray &bytes)
{
    TBatchFile file = Image(path, bytes);
    TReadState read;
    const int fd = OpenToRead(path, read);
    if (fd >= 0) {
        ::close(fd);
        read.Digest = DigestOf(ReadFileBytes(path));
    } else if (!StateOf(path, read)) {
        return file;
    }
    file.Read = read;
    return file;
}

ino_t InodeOf(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

using Saved = std::vector<TBatchSaved>;
constexpr TBatchSaved Yes = TBatchSaved::Saved;
constexpr TBatchSaved Failed = TBatchSaved::Failed;
constexpr TBatchSaved Changed = TBatchSaved::ChangedSinceRead;
constexpr TBatchSaved NotWritten = TBatchSaved::NotWritten;

}  // namespace

class BatchReplaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each kind of target in one batch: a file with one name (a new file takes
    // its place, with its mode), one with a second name (written into itself,
    // both names see it), a symbolic link (the file it leads to) and a missing
    // file (made).
    void eachTargetByItsRoute()
    {
        QTemporaryDir dir;
        const auto at = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
        QVERIFY(WriteFileBytes(at("plain.ent"), "old plain"));
        QCOMPARE(::chmod(QFile::encodeName(at("plain.ent")).constData(), 0640), 0);
        QVERIFY(WriteFileBytes(at("linked.ent"), "old linked"));
        QCOMPARE(::link(QFile::encodeName(at("linked.ent")).constData(), QFile::encodeName(at("second")).constData()),
                 0);
        QVERIFY(WriteFileBytes(at("target.ent"), "old target"));
        QVERIFY(QFile::link(at("target.ent"), at("symlink.ent")));
        const ino_t plainInode = InodeOf(at("plain.ent")), linkedInode = InodeOf(at("linked.ent"));

        int steps = 0;
        const TBatchResult result =
            ReplaceManyFileContents({Image(at("plain.ent"), "new plain"), Image(at("linked.ent"), "new linked"),
                                     ReadImage(at("symlink.ent"), "new target"), Image(at("made.ent"), "made")},
                                    [&] { ++steps; });
        QCOMPARE(result.Files, (Saved{Yes, Yes, Yes, Yes}));
        QVERIFY(!result.NothingChanged);
        QCOMPARE(steps, 4);
        QCOMPARE(ReadFileBytes(at("plain.ent")), QByteArray("new plain"));
        QVERIFY(InodeOf(at("plain.ent")) != plainInode);
        struct stat st { };
        QCOMPARE(::stat(QFile::encodeName(at("plain.ent")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(ReadFileBytes(at("second")), QByteArray("new linked"));
        QCOMPARE(InodeOf(at("linked.ent")), linkedInode);
        QVERIFY(QFileInfo(at("symlink.ent")).isSymLink());
        QCOMPARE(ReadFileBytes(at("target.ent")), QByteArray("new target"));
        QCOMPARE(ReadFileBytes(at("made.ent")), QByteArray("made"));
        // Nothing else left in the folder.
        QCOMPARE(FilesIn(dir.path()),
                 (QStringList{QStringLiteral("linked.ent"), QStringLiteral("made.ent"), QStringLiteral("plain.ent"),
                              QStringLiteral("second"), QStringLiteral("symlink.ent"), QStringLiteral("target.ent")}));
    }

    // A file that cannot be written (its image fails, or it is a FIFO) stops
    // the batch before any file is replaced: every file keeps its bytes and
    // inode, no temporary is left, and the result says nothing changed. A
    // file written into itself comes after every rename: its failure keeps
    // its own bytes, and the files renamed before are new.
    void oneFailure_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("nothingChanged");
        QTest::newRow("image fails") << QStringLiteral("image") << true;
        QTest::newRow("FIFO") << QStringLiteral("fifo") << true;
        QTest::newRow("second hard link, image fails") << QStringLiteral("linked") << false;
    }
    void oneFailure()
    {
        QFETCH(QString, failing);
        QFETCH(bool, nothingChanged);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.ent")), b = dir.filePath(QStringLiteral("b.ent")),
                      c = dir.filePath(QStringLiteral("c.ent"));
        QVERIFY(WriteFileBytes(a, "old a") && WriteFileBytes(c, "old c"));
        if (failing == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(b).constData(), 0600), 0);
        else
            QVERIFY(WriteFileBytes(b, "old b"));
        if (failing == QLatin1String("linked"))
            QCOMPARE(::link(QFile::encodeName(b).constData(), QFile::encodeName(b + QStringLiteral(".2")).constData()),
                     0);
        const ino_t inodeA = InodeOf(a), inodeC = InodeOf(c);
        const QStringList before = FilesIn(dir.path());
        TBatchFile bad = Image(b, "new b");
        if (failing != QLatin1String("fifo"))
            bad.WriteImage = [](QIODevice &to) { return to.write("ne", 2) == 2 && false; };
        const TBatchResult result = ReplaceManyFileContents({Image(a, "new a"), bad, Image(c, "new c")});
        QCOMPARE(result.NothingChanged, nothingChanged);
        QCOMPARE(result.Files[1], Failed);
        if (failing != QLatin1String("fifo"))
            QCOMPARE(ReadFileBytes(b), QByteArray("old b"));
        QCOMPARE(FilesIn(dir.path()), before);
        if (!nothingChanged) {
            QCOMPARE(result.Files, (Saved{Yes, Failed, Yes}));
            QCOMPARE(ReadFileBytes(a), QByteArray("new a"));
            QCOMPARE(ReadFileBytes(c), QByteArray("new c"));
            return;
        }
        QCOMPARE(result.Files, (Saved{NotWritten, Failed, NotWritten}));
        QCOMPARE(ReadFileBytes(a), QByteArray("old a"));
        QCOMPARE(ReadFileBytes(c), QByteArray("old c"));
        QCOMPARE(InodeOf(a), inodeA);
        QCOMPARE(InodeOf(c), inodeC);
    }

    // Between the read and the save another program changes a file: the
    // batch leaves it alone (and writes nothing to what is there now), and
    // saves the others. A symbolic link swapped in is never followed.
    void changedSinceRead_data()
    {
        QTest::addColumn<QString>("race");
        QTest::addColumn<bool>("linked");  // the file has a second name: the in-place route
        for (const bool linked : {false, true}) {
            const char *route = linked ? ", written in place" : "";
            QTest::addRow("swapped for a symbolic link%s", route) << QStringLiteral("symlink") << linked;
            QTest::addRow("replaced by another program's save%s", route) << QStringLiteral("rename") << linked;
            QTest::addRow("written in place, same size%s", route) << QStringLiteral("in place") << linked;
            QTest::addRow("removed%s", route) << QStringLiteral("removed") << linked;
        }
        QTest::newRow("folder swapped for a symbolic link") << QStringLiteral("folder") << false;
        QTest::newRow("made by another program, where there was none") << QStringLiteral("made") << false;
    }
    void changedSinceRead()
    {
        QFETCH(QString, race);
        QFETCH(bool, linked);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub")))
                && QDir().mkpath(dir.filePath(QStringLiteral("secret"))));
        const QString a = dir.filePath(QStringLiteral("sub/a.ent")), b = dir.filePath(QStringLiteral("b.ent"));
        const QString secret = dir.filePath(QStringLiteral("secret/a.ent"));
        if (race != QLatin1String("made"))
            QVERIFY(WriteFileBytes(a, "old a"));
        QVERIFY(WriteFileBytes(b, "old b") && WriteFileBytes(secret, "secret"));
        if (linked)
            QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(a + QStringLiteral(".2")).constData()),
                     0);
        const std::vector<TBatchFile> files{ReadImage(a, "new a"), ReadImage(b, "new b")};
        QVERIFY(files[0].Read && files[1].Read);

        // What the other program does between the read and the save.
        if (race == QLatin1String("symlink")) {
            QVERIFY(QFile::remove(a));
            QVERIFY(QFile::link(secret, a));
        } else if (race == QLatin1String("rename")) {
            QVERIFY(WriteFileBytes(a + QStringLiteral(".new"), "theirs"));
            QCOMPARE(
                ::rename(QFile::encodeName(a + QStringLiteral(".new")).constData(), QFile::encodeName(a).constData()),
                0);
        } else if (race == QLatin1String("in place")) {
            QFile f(a);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write("NEW A"), qint64(5));
        } else if (race == QLatin1String("removed")) {
            QVERIFY(QFile::remove(a));
        } else if (race == QLatin1String("folder")) {
            QCOMPARE(::rename(QFile::encodeName(dir.filePath(QStringLiteral("sub"))).constData(),
                              QFile::encodeName(dir.filePath(QStringLiteral("sub-old"))).constData()),
                     0);
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret")), dir.filePath(QStringLiteral("sub"))));
        } else if (race == QLatin1String("made")) {
            QVERIFY(WriteFileBytes(a, "theirs"));
        }

        const TBatchResult result = ReplaceManyFileContents(files);
        QCOMPARE(result.Files, (Saved{Changed, Yes}));
        QCOMPARE(ReadFileBytes(b), QByteArray("new b"));
        QCOMPARE(ReadFileBytes(secret), QByteArray("secret"));
        if (race == QLatin1String("symlink"))
            QVERIFY(QFileInfo(a).isSymLink());
        else if (race == QLatin1String("rename") || race == QLatin1String("made"))
            QCOMPARE(ReadFileBytes(a), QByteArray("theirs"));
        else if (race == QLatin1String("in place"))
            QCOMPARE(ReadFileBytes(a), QByteArray("NEW A"));
        else if (race == QLatin1String("removed"))
            QVERIFY(!QFileInfo::exists(a));
        else if (race == QLatin1String("folder"))
            QCOMPARE(ReadFileBytes(dir.filePath(QStringLiteral("sub-old/a.ent"))), QByteArray("old a"));
        if (linked && race != QLatin1String("in place"))
            QCOMPARE(ReadFileBytes(a + QStringLiteral(".2")), QByteArray("old a"));
        for (const QString &folder :
             {dir.path(), dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("secret"))})
            QCOMPARE(FilesIn(folder).filter(QStringLiteral(".kivee-")), QStringList());
    }

    // The disk fills while the new files are written: none is renamed,
    // every temporary is removed, and the in-place file is not touched.
    void fullDiskChangesNothing()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs: ")
                             + QString::fromLocal8Bit(std::strerror(errno))));
        const QByteArray old(8000, 'o'), fresh(8000, 'n');
        std::vector<TBatchFile> files;
        QList<ino_t> before;
        for (int i = 0; i < 24; ++i) {  // 48 of 64 pages
            const QString path = folder + QStringLiteral("/%1.ent").arg(i);
            QVERIFY(WriteFileBytes(path, old));
            before.append(InodeOf(path));
            files.push_back(ReadImage(path, fresh));
        }
        QCOMPARE(::link(QFile::encodeName(folder + QStringLiteral("/0.ent")).constData(),
                        QFile::encodeName(folder + QStringLiteral("/second")).constData()),
                 0);
        files[0] = ReadImage(folder + QStringLiteral("/0.ent"), fresh);
        const TBatchResult result = ReplaceManyFileContents(files);
        const QStringList left = FilesIn(folder);
        for (int i = 0; i < 24; ++i) {
            const QString path = folder + QStringLiteral("/%1.ent").arg(i);
            QVERIFY2(ReadFileBytes(path) == old && InodeOf(path) == before[i], qPrintable(path));
        }
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        QVERIFY(result.NothingChanged);
        QVERIFY(std::count(result.Files.begin(), result.Files.end(), Failed) == 1);
        QCOMPARE(left.filter(QStringLiteral(".kivee-")), QStringList());
        QCOMPARE(left.size(), 25);
    }

    // More files than the process may hold open at once (64): all replaced
    // by the rename route, the new files written before any is renamed.
    void moreFilesThanDescriptors()
    {
        QTemporaryDir dir;
        const int count = 300;
        QList<ino_t> before;
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("%1.ent").arg(i));
            QVERIFY(WriteFileBytes(path, "old"));
            before.append(InodeOf(path));
        }
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit tight{64, 64};
            if (::setrlimit(RLIMIT_NOFILE, &tight) != 0)
                ::_exit(2);
            std::vector<TBatchFile> files;
            for (int i = 0; i < count; ++i)
                files.push_back(
                    ReadImage(dir.filePath(QStringLiteral("%1.ent").arg(i)), "new " + QByteArray::number(i)));
            // Nothing is renamed before the last image is written.
            bool early = false;
            int steps = 0;
            const auto step = [&] {
                if (++steps < count && ReadFileBytes(dir.filePath(QStringLiteral("0.ent"))) != "old")
                    early = true;
            };
            const TBatchResult result = ReplaceManyFileContents(files, step);
            const bool all =
                std::all_of(result.Files.begin(), result.Files.end(), [](TBatchSaved s) { return s == Yes; });
            ::_exit(all && !early ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("%1.ent").arg(i));
            QCOMPARE(ReadFileBytes(path), "new " + QByteArray::number(i));
            QVERIFY2(InodeOf(path) != before[i], qPrintable(path));
        }
        QCOMPARE(FilesIn(dir.path()).size(), count);
    }

    // A new file closed under its ".kivee-" name (past the descriptors held
    // open) is checked before its rename: a file another program put under
    // that name is never renamed over the target, which keeps its bytes.
    void parkedFileReplacedMeanwhile()
    {
        QTemporaryDir dir;
        const int count = 100;
        for (int i = 0; i < count; ++i)
            QVERIFY(WriteFileBytes(dir.filePath(QStringLiteral("%1.ent").arg(i)), "old"));
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit tight{64, 64};
            if (::setrlimit(RLIMIT_NOFILE, &tight) != 0)
                ::_exit(2);
            std::vector<TBatchFile> files;
            for (int i = 0; i < count; ++i)
                files.push_back(ReadImage(dir.filePath(QStringLiteral("%1.ent").arg(i)), "new"));
            int steps = 0;
            bool swapped = false;
            const auto step = [&] {
                const QStringList parked = FilesIn(dir.path()).filter(QStringLiteral(".kivee-"));
                if (++steps < count || parked.isEmpty())
                    return;
                const QString impostor = dir.filePath(QStringLiteral("impostor"));
                swapped = WriteFileBytes(impostor, "impostor")
                    && ::rename(QFile::encodeName(impostor).constData(),
                                QFile::encodeName(dir.filePath(parked.first())).constData())
                        == 0;
            };
            const TBatchResult result = ReplaceManyFileContents(files, step);
            int failed = 0, saved = 0, old = 0;
            for (int i = 0; i < count; ++i) {
                failed += result.Files[size_t(i)] == Failed ? 1 : 0;
                saved += result.Files[size_t(i)] == Yes ? 1 : 0;
                old += ReadFileBytes(dir.filePath(QStringLiteral("%1.ent").arg(i))) == "old" ? 1 : 0;
            }
            ::_exit(swapped && failed == 1 && saved == count - 1 && old == 1 ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        for (const QString &name : FilesIn(dir.path()))
            QVERIFY2(name.startsWith(QStringLiteral(".kivee-")) || ReadFileBytes(dir.filePath(name)) != "impostor",
                     qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(BatchReplaceTest)
#include "tst_batchreplace.moc"
