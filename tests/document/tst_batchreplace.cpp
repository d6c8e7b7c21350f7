// The save of many files together: each file its new bytes, by the route a
// single save takes (a new file renamed over it, or written into itself when
// other names see it), one failure costing no other file, and more files than
// may be open at once.
#include "document/BatchReplace.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QIODevice>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivee;
using namespace kivee::test;

namespace {

TBatchFile Image(const QString &path, const QByteArray &bytes)
{
    return {path, bytes.size(), [bytes](QIODevice &to) { return to.write(bytes) == bytes.size(); }};
}

ino_t InodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

class BatchReplaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each kind of target in one batch: a file with one name (a new file takes
    // its place, with its mode), one with a second name (written into itself,
    // both names see it), a symbolic link (the file it leads to), a missing
    // file (made), and a FIFO, which fails alone.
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
        QCOMPARE(::mkfifo(QFile::encodeName(at("fifo.ent")).constData(), 0600), 0);
        const ino_t plainInode = InodeOf(at("plain.ent")), linkedInode = InodeOf(at("linked.ent"));

        int steps = 0;
        const std::vector<bool> done = ReplaceManyFileContents(
            {Image(at("plain.ent"), "new plain"), Image(at("linked.ent"), "new linked"),
             Image(at("symlink.ent"), "new target"), Image(at("fifo.ent"), "never"), Image(at("made.ent"), "made")},
            [&] { ++steps; });
        QCOMPARE(done, (std::vector<bool>{true, true, true, false, true}));
        QCOMPARE(steps, 5);
        QCOMPARE(ReadFileBytes(at("plain.ent")), QByteArray("new plain"));
        QVERIFY(InodeOf(at("plain.ent")) != plainInode);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(at("plain.ent")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(ReadFileBytes(at("second")), QByteArray("new linked"));
        QCOMPARE(InodeOf(at("linked.ent")), linkedInode);
        QVERIFY(QFileInfo(at("symlink.ent")).isSymLink());
        QCOMPARE(ReadFileBytes(at("target.ent")), QByteArray("new target"));
        QCOMPARE(ReadFileBytes(at("made.ent")), QByteArray("made"));
        // Nothing else left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("fifo.ent"), QStringLiteral("linked.ent"), QStringLiteral("made.ent"),
                              QStringLiteral("plain.ent"), QStringLiteral("second"), QStringLiteral("symlink.ent"),
                              QStringLiteral("target.ent")}));
    }

    // An image that fails to write costs only its own file, which keeps its bytes.
    void failedImageKeepsItsFile()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.ent")), b = dir.filePath(QStringLiteral("b.ent"));
        QVERIFY(WriteFileBytes(a, "old a") && WriteFileBytes(b, "old b"));
        TBatchFile failing{a, 5, [](QIODevice &to) { return to.write("ne", 2) == 2 && false; }};
        QCOMPARE(ReplaceManyFileContents({failing, Image(b, "new b")}), (std::vector<bool>{false, true}));
        QCOMPARE(ReadFileBytes(a), QByteArray("old a"));
        QCOMPARE(ReadFileBytes(b), QByteArray("new b"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // More files than the process may hold open at once (each new file stays
    // open until its rename): all replaced by the rename route, in rounds.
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
                files.push_back(Image(dir.filePath(QStringLiteral("%1.ent").arg(i)), "new " + QByteArray::number(i)));
            const std::vector<bool> done = ReplaceManyFileContents(files);
            ::_exit(std::all_of(done.begin(), done.end(), [](bool d) { return d; }) ? 0 : 1);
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
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), count);
    }
};

QTEST_GUILESS_MAIN(BatchReplaceTest)
#include "tst_batchreplace.moc"
