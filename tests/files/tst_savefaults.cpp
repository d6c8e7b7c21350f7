// A save that fails at any stage (opening, writing, replacing the file, the
// process killed) leaves the user's file byte for byte as it was and reports
// "Could not write file!" once; loads of files that change or never end fail
// cleanly and at once. Tests run as root: permission bits stop nothing, so the
// faults come from the immutable and append-only flags, small or read-only
// tmpfs mounts and signals.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "support/DocTestFiles.h"
#include "support/EntBuilder.h"
#include "support/Mounts.h"
#include "support/RecordingPlatformUi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivee;
using namespace kivee::test;

namespace {

const QString NotWritten = QStringLiteral("Could not write file!");
const QString NotValid = QStringLiteral("Not a valid entity file!");

QByteArray Path8(const QString &path)
{
    return QFile::encodeName(path);
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// An entity with `count` text properties of `textSize` bytes each.
QByteArray ManyStrings(const QByteArray &type, int count, int textSize)
{
    QByteArray records;
    records.reserve(qsizetype(count) * (textSize + 24));
    for (int i = 0; i < count; ++i)
        records += StrProp("p" + QByteArray::number(i), QByteArray(textSize, char('a' + i % 26)));
    return EntityBlock(type) + EshBlock(count, records);
}

}  // namespace

class SaveFaultsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QByteArray oldFile;  // what every target holds before the save
    QByteArray newImage;  // what a successful save would write
    TKIVArr Tree;  // what the saves write

    void LoadTree(const QByteArray &image)
    {
        Tree.clear();
        QVERIFY(ParseEntityImage(image, Tree));
        newImage = SerialiseArray(Tree);
    }

    // Saves the tree to the path and checks the one report and that the
    // file there, if any, kept its bytes.
    void VerifySaveFails(const QString &path, const QByteArray &before)
    {
        RecordingPlatformUi ui;
        const TSaveResult saved = SaveEntityFile(Tree, path);
        QVERIFY(saved.Report.Failed());
        QCOMPARE(Shown(saved.Report),
                 (QStringList{QStringLiteral("beep:error"), QStringLiteral("message:") + NotWritten}));
        QVERIFY(ui.Log.isEmpty());
        if (!before.isNull())
            QCOMPARE(ReadFileBytes(path), before);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        oldFile = ExampleFile();
        LoadTree(ManyStrings("New", 2000, 40));
    }

    // The save cannot start: neither a new file beside the target nor the
    // target itself may be written (a folder that only refuses new names
    // saves into the file itself: tst_saveidentity).
    void folderUnwritable()
    {
        TmpfsMount mount(dir.filePath(QStringLiteral("ro")), 1 << 20);
        if (!mount.Mounted)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + mount.Error));
        const QString target = mount.Path + QStringLiteral("/keep.ent");
        QVERIFY(WriteFileBytes(target, oldFile));
        QVERIFY(mount.MakeReadOnly());
        VerifySaveFails(target, oldFile);
        QCOMPARE(FilesIn(mount.Path), QStringList{QStringLiteral("keep.ent")});
    }

    // The disk fills part-way through the image: within the first buffer,
    // or while a later one is written beside the walk.
    void diskFillsPartWay_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("textSize");
        QTest::addColumn<qint64>("room");
        QTest::newRow("within one buffer") << 2000 << 40 << qint64(64 * 1024);
        QTest::newRow("after several buffers") << 200000 << 100 << qint64(10) * 1024 * 1024;
    }
    void diskFillsPartWay()
    {
        QFETCH(int, records);
        QFETCH(int, textSize);
        QFETCH(qint64, room);
        TmpfsMount mount(dir.filePath(QStringLiteral("small")), room);
        if (!mount.Mounted)
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs: ") + mount.Error));
        LoadTree(ManyStrings("New", records, textSize));
        QVERIFY(newImage.size() > room);
        const QString target = mount.Path + QStringLiteral("/keep.ent");
        QVERIFY(WriteFileBytes(target, oldFile));
        VerifySaveFails(target, oldFile);
        // The temporary file is gone and its space given back.
        QCOMPARE(FilesIn(mount.Path), QStringList{QStringLiteral("keep.ent")});
        LoadTree(oldFile);
        RecordingPlatformUi ui;
        QVERIFY(!SaveEntityFile(Tree, target).Report.Failed());
        QCOMPARE(ReadFileBytes(target), newImage);
        LoadTree(ManyStrings("New", 2000, 40));
    }

    // Memory runs out while the image is built in memory (a file with a
    // second name is written in place): a failed save, the file untouched.
    void outOfMemoryInPlace()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer reserves more address space than the limit would leave");
#endif
        const QString target = dir.filePath(QStringLiteral("linked.ent"));
        const QString second = dir.filePath(QStringLiteral("second-name.ent"));
        QVERIFY(WriteFileBytes(target, oldFile));
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()), 0);
        Tree.clear();
        QVERIFY(ParseEntityImage(oldFile, Tree));
        // A value of 256 MB: its image does not fit under the limit below.
        Tree.front().Children->front().Value = QByteArray(qsizetype(256) << 20, 'v');
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_AS, &old), 0);
        QFile statm(QStringLiteral("/proc/self/statm"));
        QVERIFY(statm.open(QIODevice::ReadOnly));
        rlimit tight = old;
        tight.rlim_cur =
            rlim_t(statm.readAll().split(' ').value(0).toLongLong()) * rlim_t(getpagesize()) + (rlim_t(128) << 20);
        QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
        RecordingPlatformUi ui;
        const TSaveResult saved = SaveEntityFile(Tree, target);
        setrlimit(RLIMIT_AS, &old);
        QVERIFY(saved.Report.Failed());
        QCOMPARE(saved.Report.Text, NotWritten);
        QCOMPARE(ReadFileBytes(target), oldFile);
        QCOMPARE(ReadFileBytes(second), oldFile);
        QFile::remove(second);
        LoadTree(ManyStrings("New", 2000, 40));
    }

    // The image is complete, but the file cannot be replaced: an append-only
    // file may not be renamed over.
    void replacingTheFileFails()
    {
        const QString target = dir.filePath(QStringLiteral("append-only.ent"));
        QVERIFY(WriteFileBytes(target, oldFile));
        InodeFlag flag(target, FS_APPEND_FL);
        if (!flag.Set)
            QSKIP("the file system has no append-only flag");
        VerifySaveFails(target, oldFile);
        QCOMPARE(FilesIn(dir.path()).filter(QStringLiteral("append-only")),
                 QStringList{QStringLiteral("append-only.ent")});
    }

    // A device or FIFO of the target's name is never replaced by a regular
    // file, and the save does not block on it.
    void targetIsSpecialFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("character device") << QStringLiteral("chr");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("symbolic link to a FIFO") << QStringLiteral("link");
    }
    void targetIsSpecialFile()
    {
        QFETCH(QString, kind);
        const QString node = dir.filePath(QStringLiteral("node-") + kind);
        int made = 0;
        if (kind == QLatin1String("chr"))
            made = ::mknod(Path8(node).constData(), S_IFCHR | 0666, makedev(1, 3));  // a null device
        else
            made = ::mkfifo(Path8(node).constData(), 0666);
        if (made != 0)
            QSKIP(qPrintable(QStringLiteral("cannot make the node: ") + QString::fromLocal8Bit(std::strerror(errno))));
        QString target = node;
        if (kind == QLatin1String("link")) {
            target = dir.filePath(QStringLiteral("link-to-fifo.ent"));
            QVERIFY(QFile::link(node, target));
        }
        QElapsedTimer timer;
        timer.start();
        VerifySaveFails(target, QByteArray());
        QVERIFY(timer.elapsed() < 5000);
        struct stat st { };
        QCOMPARE(::lstat(Path8(node).constData(), &st), 0);
        QVERIFY(kind == QLatin1String("chr") ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
    }

    // Killed at random moments while saving 50 MB: the target is always
    // either the old file or the complete new one.
    void killedWhileSaving()
    {
        const QByteArray big = ManyStrings("Big", 500000, 80);
        QVERIFY(big.size() > 50'000'000);
        LoadTree(big);
        QCOMPARE(newImage, big);
        const QString folder = dir.filePath(QStringLiteral("kill"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/big.ent");

        // The save runs in a child process, which the parent kills.
        const auto startSave = [&]() -> pid_t {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::_exit(SaveEntityFile(Tree, target).Report.Failed() ? 1 : 0);
            }
            return pid;
        };
        const auto resetTarget = [&] {
            for (const QString &name : FilesIn(folder))
                QFile::remove(folder + QLatin1Char('/') + name);
            QVERIFY(WriteFileBytes(target, oldFile));
        };

        // One save to the end: how long it takes.
        resetTarget();
        QElapsedTimer timer;
        timer.start();
        const pid_t full = startSave();
        QVERIFY(full > 0);
        int status = 0;
        QCOMPARE(::waitpid(full, &status, 0), full);
        const qint64 fullMs = std::max<qint64>(timer.elapsed(), 1);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(ReadFileBytes(target) == newImage);

        int keptOld = 0, gotNew = 0, leftovers = 0;
        QRandomGenerator random(20240611);
        for (int round = 0; round < 20; ++round) {
            resetTarget();
            const qint64 delayUs = qint64(random.bounded(fullMs * 1100));  // up to 1.1 times a full save
            const pid_t pid = startSave();
            QVERIFY(pid > 0);
            ::usleep(useconds_t(delayUs));
            ::kill(pid, SIGKILL);
            QCOMPARE(::waitpid(pid, &status, 0), pid);

            const QByteArray now = ReadFileBytes(target);
            const bool isOld = now == oldFile;
            const bool isNew = now == newImage;
            QVERIFY2(isOld || isNew,
                     qPrintable(QStringLiteral("round %1 after %2 us: target holds %3 bytes")
                                    .arg(round)
                                    .arg(delayUs)
                                    .arg(now.size())));
            (isOld ? keptOld : gotNew) += 1;
            // A temporary file may be left when the kill fell between linking
            // it and renaming it; it is then complete.
            for (const QString &name : FilesIn(folder)) {
                if (name == QLatin1String("big.ent"))
                    continue;
                ++leftovers;
                QVERIFY(ReadFileBytes(folder + QLatin1Char('/') + name) == newImage);
            }
        }
        qInfo("full save %lld ms; after 20 kills: old file %d, new file %d, complete temporary files left %d", fullMs,
              keptOld, gotNew, leftovers);
        resetTarget();
        LoadTree(ManyStrings("New", 2000, 40));
    }

    // Devices and FIFOs are not files to load: refused at once, nothing hangs.
    void loadSpecialFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero");
        QTest::newRow("/dev/null") << QStringLiteral("/dev/null");
        QTest::newRow("/dev/urandom") << QStringLiteral("/dev/urandom");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("symbolic link to /dev/zero") << QStringLiteral("zero-link");
    }
    void loadSpecialFile()
    {
        QFETCH(QString, path);
        if (path == QLatin1String("fifo")) {
            path = dir.filePath(QStringLiteral("load.fifo"));
            if (!QFileInfo::exists(path))
                QCOMPARE(::mkfifo(Path8(path).constData(), 0600), 0);
        } else if (path == QLatin1String("zero-link")) {
            path = dir.filePath(QStringLiteral("zero.ent"));
            if (!QFileInfo::exists(path))
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        }
        if (!QFileInfo::exists(path))
            QSKIP("no such device here");
        QElapsedTimer timer;
        timer.start();
        RecordingPlatformUi ui;
        TKIVArr tree;
        const TFileReport report = LoadEntityFile(path, tree);
        QVERIFY(report.Failed());
        QVERIFY(tree.empty());
        QCOMPARE(Shown(report), (QStringList{QStringLiteral("beep:error"), QStringLiteral("message:") + NotValid}));
        QVERIFY(ui.Log.isEmpty());
        QVERIFY(timer.elapsed() < 5000);
        LoadTree(ManyStrings("New", 2000, 40));
    }

    // Another process rewrites the file, now short, now long, while it is
    // loaded again and again: each load gives one of the two trees, or the
    // tree of a prefix that loads, or fails with one report.
    void fileChangesSizeWhileRead()
    {
        const QByteArray shortFile = ManyStrings("Short", 10, 8);
        const QByteArray longFile = ManyStrings("Long", 20000, 60);
        const QString path = dir.filePath(QStringLiteral("changing.ent"));
        QVERIFY(WriteFileBytes(path, longFile));

        QSet<QByteArray> allowed;
        allowed << shortFile << longFile << QByteArray();
        // The entity block alone loads, and saves with an empty list.
        allowed << EntityBlock("Short") + EshBlock(0, "") << EntityBlock("Long") + EshBlock(0, "");

        const pid_t writer = ::fork();
        if (writer == 0) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; t.elapsed() < 1500; ++i) {
                const QByteArray &bytes = i % 2 ? shortFile : longFile;
                const int fd = ::open(Path8(path).constData(), O_WRONLY | O_TRUNC);
                if (fd < 0)
                    ::_exit(1);
                // Written in pieces, so a load meets every kind of prefix.
                for (qsizetype at = 0; at < bytes.size(); at += 64 * 1024) {
                    const size_t n = size_t(std::min<qsizetype>(64 * 1024, bytes.size() - at));
                    if (::write(fd, bytes.constData() + at, n) != ssize_t(n))
                        ::_exit(1);
                }
                ::close(fd);
            }
            ::_exit(0);
        }
        QVERIFY(writer > 0);

        int loads = 0, failures = 0;
        QStringList wrong;
        int status = 0;
        while (::waitpid(writer, &status, WNOHANG) == 0) {
            RecordingPlatformUi ui;
            TKIVArr tree;
            const TFileReport report = LoadEntityFile(path, tree);
            ++loads;
            if (report.Failed()) {
                ++failures;
                if (!tree.empty() || !ui.Log.isEmpty()
                    || Shown(report)
                        != QStringList{QStringLiteral("beep:error"), QStringLiteral("message:") + NotValid})
                    wrong << QStringLiteral("failure reported wrongly");
            } else if (!ui.Log.isEmpty() || !allowed.contains(SerialiseArray(tree))) {
                wrong << QStringLiteral("loaded %1 bytes' worth of tree").arg(SerialiseArray(tree).size());
            }
        }
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        qInfo("%d loads while the file changed, %d failed cleanly", loads, failures);
        QVERIFY(loads > 10);
        QCOMPARE(wrong, QStringList());
        LoadTree(ManyStrings("New", 2000, 40));
    }
};

QTEST_GUILESS_MAIN(SaveFaultsTest)
#include "tst_savefaults.moc"
