// Every way a load or a save fails: one report of the error sound and the
// fixed text, nothing shown by the document layer itself, and no damage to
// the user's files.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "support/DocTestFiles.h"
#include "support/EntBuilder.h"
#include "support/RecordingPlatformUi.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivee;
using namespace kivee::test;

namespace {

// The fixed texts shown for every load failure and every save failure.
const QString NotValid = QStringLiteral("Not a valid entity file!");
const QString NotWritten = QStringLiteral("Could not write file!");

// A small file with one of everything, for cutting short.
QByteArray RichFile()
{
    // 788 bytes where byte i holds char(i), which wraps, so every byte value appears, zero
    // included.
    QByteArray attribs(788, '\0');
    for (int i = 0; i < attribs.size(); ++i)
        attribs[i] = char(i);
    // The count 8 matches the eight properties below; "act" has size field 18, its counted length
    // 14 plus 4.
    return EntityBlock("Item")
        + EshBlock(8,
                   BoolProp("b", true) + IntProp("n", 7) + StrProp("s", "text")
                       + NestedProp("Mode[0]", EshBlock(2, IntProp("x", 1) + StrProp("y", "z")))
                       + Prop("act", 4, 4 + 14, I32(4 + 10) + ActorBlock("abcd"))
                       + PackedProp("c", 5, QByteArray(12, '\x01'))
                       + NestedProp("e", EntityBlock("in") + EshBlock(1, BoolProp("B", false)))
                       + NestedProp("a", AttribsBlock(attribs)));
}

}  // namespace

class FailuresTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Returns an empty QString if the fixture could not be written.
    QString Fixture(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        return WriteFileBytes(path, bytes) ? path : QString();
    }

    // One report: the error sound and the text, with the file and the
    // system's reason (empty: none) as its detail. The document layer itself
    // shows nothing.
    static void VerifyOneReport(const RecordingPlatformUi &ui, const TFileReport &report, const QString &text,
                                const QString &path, const QString &reason)
    {
        // An empty Log means nothing was shown while the call ran; all output is in the returned
        // report.
        QVERIFY(ui.Log.isEmpty());
        QCOMPARE(Shown(report), (QStringList{QStringLiteral("beep:error"), QStringLiteral("message:") + text}));
        QCOMPARE(report.Detail.File, path);
        QCOMPARE(report.Detail.Reason, reason);
    }

    // Loads the file over an earlier tree: the failure leaves it as it was.
    void VerifyLoadFails(const QString &path, const QString &reason = QString())
    {
        TKIVArr tree;
        // The tree is filled first so that a failure which clears or changes it can be seen.
        FillWithOldTree(tree);
        const QStringList old = Describe(tree);
        RecordingPlatformUi ui;
        const TFileReport report = LoadEntityFile(path, tree);
        QVERIFY(report.Failed());
        // The failed load left the tree exactly as it was.
        QCOMPARE(Describe(tree), old);
        VerifyOneReport(ui, report, NotValid, path, reason);
        // A reason is given only where the file could not be opened or read.
        QCOMPARE(report.Detail.Unreadable, !reason.isEmpty());
    }

    void VerifySaveFails(const QString &path, const QString &reason)
    {
        TKIVArr tree;
        // A tree with every kind of value, so the failed save is tried on all of them.
        QCOMPARE(ParseEntityImage(RichFile(), tree), true);
        const QByteArray before = SerialiseArray(tree);
        RecordingPlatformUi ui;
        const TSaveResult saved = SaveEntityFile(tree, path);
        QCOMPARE(saved.Outcome, TSaveOutcome::Failed);
        VerifyOneReport(ui, saved.Report, NotWritten, path, reason);
        // A failed save leaves the tree it was given unchanged.
        QCOMPARE(SerialiseArray(tree), before);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Checks the caption that belongs to error reports.
        QCOMPARE(MessageCaption(TMsgDlgType::mtError), QStringLiteral("Error"));
    }

    // Every row must load as not valid with no system reason, since each file opens and reads.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("file");
        // A valid entity block as a prefix, so that the later rows reach the esh parsing.
        const QByteArray e = EntityBlock("x");
        // Seven bytes with no zero after the tag.
        QTest::newRow("no zero byte") << QByteArray("<entity");
        QTest::newRow("header cut after the tag") << QByteArray("<entity>\0", 9);
        // The length field says 10, but only the 3 bytes of "abc" follow.
        QTest::newRow("payload runs past the end") << Header("<entity>", '2') + I32(10) + "abc";
        // 11 + 4 + 25 = 40 bytes.
        QTest::newRow("payload length 0x7FFFFFFF in 40 bytes")
            << Header("<entity>", '2') + I32(0x7FFFFFFF) + QByteArray(25, 'p');
        QTest::newRow("esh tag without zero byte") << e + "<esh";
        // The count is 3, but only two properties follow.
        QTest::newRow("count runs past the end") << e + EshBlock(3, IntProp("a", 1) + IntProp("b", 2));
        QTest::newRow("count 0x7FFFFFFF") << e + EshBlock(0x7FFFFFFF, IntProp("a", 1));
        QTest::newRow("name length 0x7FFFFFFF") << e + EshBlock(1, I32(0x7FFFFFFF) + "abc" + I32(3) + I32(4));
        QTest::newRow("counted length 0x7FFFFFFF") << e + EshBlock(1, Prop("s", 4, 4, I32(0x7FFFFFFF) + "abc"));
        // Counted length 5 (size field 9 = 5 + 4), but only the 3 bytes of "abc" follow.
        QTest::newRow("counted length past the end") << e + EshBlock(1, Prop("s", 4, 9, I32(5) + "abc"));
        QTest::newRow("actor size field 0x7FFFFFFF")
            << e + EshBlock(1, Prop("a", 4, 0x7FFFFFFF, I32(20) + ActorBlock("0123456789")));
        QTest::newRow("attribs payload short") << e + EshBlock(1, NestedProp("a", AttribsBlock("").left(12 + 700)));
        // A nested value of counted length 6 that holds only the 5 bytes of "<esh>", so its block
        // header is cut.
        QTest::newRow("nested block cut in its header") << e + EshBlock(1, Prop("m", 4, 10, I32(6) + "<esh>"));
        // Type 5 takes 12 value bytes; only 8 are given.
        QTest::newRow("packed value cut short") << e + EshBlock(1, Prop("c", 5, 12, QByteArray(8, '\1')));
        // Size checks, each with enough bytes after it for the value.
        const std::pair<int, int> badSizes[] = {{1, 0},  {1, 4},  {2, 1},   {3, 5},  {3, -4},
                                                {5, 16}, {6, 16}, {13, 12}, {14, 12}};
        // The 64 zero bytes and the following "n" property make the size field the only thing
        // wrong.
        for (const auto &[type, size] : badSizes)
            QTest::addRow("type %d with size field %d", type, size)
                << e + EshBlock(2, Prop("v", type, size, QByteArray(64, '\0')) + IntProp("n", 1));
        // There is no record for a following block to hang below.
        QTest::newRow("following block after an esh without properties")
            << e + EshBlock(0, "") + EshBlock(1, IntProp("a", 1));
    }
    void malformed()
    {
        QFETCH(QByteArray, file);
        VerifyLoadFails(Fixture(QStringLiteral("bad.ent"), file));
    }

    // Cut short anywhere, the file fails cleanly; the only prefixes that load
    // are the empty file and the entity block alone.
    void truncatedAtEveryOffset()
    {
        const QByteArray file = RichFile();
        const qsizetype entityEnd = EntityBlock("Item").size();
        const QString path = dir.filePath(QStringLiteral("cut.ent"));
        QList<qsizetype> loaded;
        QList<qsizetype> badReports;
        // Every prefix from 0 bytes up to one byte short of the whole file.
        for (qsizetype n = 0; n < file.size(); ++n) {
            QVERIFY(WriteFileBytes(path, file.left(n)));
            TKIVArr tree;
            FillWithOldTree(tree);
            const QStringList old = Describe(tree);
            RecordingPlatformUi ui;
            const TFileReport report = LoadEntityFile(path, tree);
            // Prefixes that load are collected; a failure counts as bad if it shows anything but
            // the one report, shows anything directly, or changes the tree.
            if (!report.Failed())
                loaded.append(n);
            else if (Shown(report) != QStringList{QStringLiteral("beep:error"), QStringLiteral("message:") + NotValid}
                     || !ui.Log.isEmpty() || Describe(tree) != old)
                badReports.append(n);
        }
        // Only the empty file and the bare entity block may load.
        QCOMPARE(loaded, (QList<qsizetype>{0, entityEnd}));
        QCOMPARE(badReports, QList<qsizetype>());
        // The whole file loads.
        QVERIFY(WriteFileBytes(path, file));
        TKIVArr tree;
        QVERIFY(!LoadEntityFile(path, tree).Failed());
    }

    // The reasons are the system's error texts; the FIFO row expects none, so it must fail as not
    // valid rather than as unreadable.
    void notAFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QString noSuchFile = QStringLiteral("No such file or directory");
        QTest::newRow("missing file") << QStringLiteral("missing.ent") << noSuchFile;
        QTest::newRow("missing folder") << QStringLiteral("nowhere/missing.ent") << noSuchFile;
        QTest::newRow("dangling symbolic link") << QStringLiteral("dangling.ent") << noSuchFile;
        QTest::newRow("symbolic link loop")
            << QStringLiteral("loop.ent") << QStringLiteral("Too many levels of symbolic links");
        QTest::newRow("a directory") << QStringLiteral("folder") << QStringLiteral("Is a directory");
        QTest::newRow("a FIFO") << QStringLiteral("fifo.ent") << QString();
        QTest::newRow("empty path") << QString() << noSuchFile;
    }
    void notAFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // A relative target is resolved beside the link, so this link dangles; the next link
        // points at itself. Later rows call these again, and those calls fail because the links
        // exist.
        QFile::link(QStringLiteral("nothing-here.ent"), dir.filePath(QStringLiteral("dangling.ent")));
        QFile::link(QStringLiteral("loop.ent"), dir.filePath(QStringLiteral("loop.ent")));
        // mkpath also succeeds when the directory is already there.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
        const QString fifo = dir.filePath(QStringLiteral("fifo.ent"));
        // The FIFO is made once and reused by later rows.
        if (!QFileInfo::exists(fifo))
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // An empty name stands for the empty path itself, not for the directory.
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        const bool existed = QFileInfo::exists(path);
        VerifyLoadFails(path, reason);
        // Opening never makes a file.
        QCOMPARE(QFileInfo::exists(path), existed);
    }

    // A file that may be read but not written cannot be opened either.
    void unwritableFileFailsToLoad()
    {
        const QString path = Fixture(QStringLiteral("locked.ent"), ExampleFile());
        // Set is false when the flag could not be put on the file, and the test is then skipped.
        InodeFlag lock(path, FS_IMMUTABLE_FL);
        if (!lock.Set)
            QSKIP("the file system has no immutable flag");
        VerifyLoadFails(path, QStringLiteral("Operation not permitted"));
        // The failed load left the file's bytes as they were.
        QCOMPARE(ReadFileBytes(path), ExampleFile());
    }

    void hugeCountFailsFast()
    {
        // A count of 0x7FFFFFFF followed by 4000 zero bytes.
        const QString path =
            Fixture(QStringLiteral("count.ent"), EntityBlock("x") + EshBlock(0x7FFFFFFF, QByteArray(4000, '\0')));
        QElapsedTimer timer;
        timer.start();
        VerifyLoadFails(path);
        // Fails if the load takes 5 seconds or more, and prints the time taken.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }

    // 100,000 levels of nesting: refused cleanly, without running out of stack.
    void deepNesting_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("loads");
        // Value fields with counted length 1 and size field 5: the reader
        // checks neither for a nested block.
        const auto nested = [](int levels) {
            // Each level is one property: name length 1, "P", type 4, size field 5, counted length
            // 1, then an esh header with count 1 that opens the next level.
            const QByteArray level = I32(1) + "P" + I32(4) + I32(5) + I32(1) + Header("<esh>", '1') + I32(1);
            // The outer esh holds the first level, and a single int property ends the innermost
            // one.
            return EntityBlock("x") + Header("<esh>", '1') + I32(1) + level.repeated(levels) + IntProp("leaf", 1);
        };
        // 100 levels are within the limit and load.
        QTest::newRow("nested, 100 levels") << nested(100) << true;
        QTest::newRow("nested, MaxBlockDepth + 1 levels") << nested(MaxBlockDepth + 1) << false;
        QTest::newRow("nested, 100000 levels") << nested(100000) << false;
        // Each following block hangs below the record before it, so 100000 of them nest as deep as
        // 100000 levels.
        QTest::newRow("following esh blocks, 100000")
            << EntityBlock("x") + EshBlock(1, IntProp("a", 1)).repeated(100000) << false;
        QTest::newRow("following attribs blocks, 100000")
            << EntityBlock("x") + AttribsBlock("").repeated(100000) << false;
    }
    void deepNesting()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, loads);
        const QString path = Fixture(QStringLiteral("deep.ent"), file);
        if (!loads) {
            VerifyLoadFails(path);
            return;
        }
        RecordingPlatformUi ui;
        TKIVArr tree;
        QVERIFY(!LoadEntityFile(path, tree).Failed());
        QVERIFY(ui.Log.isEmpty());
    }

    // A report speaks of its own call only: after a failure, the next load
    // and save succeed without a word.
    void successAfterFailureReportsNothing()
    {
        // A failed load comes first, so that its report cannot carry over.
        VerifyLoadFails(dir.filePath(QStringLiteral("missing.ent")), QStringLiteral("No such file or directory"));
        RecordingPlatformUi ui;
        TKIVArr tree;
        const TFileReport loaded = LoadEntityFile(Fixture(QStringLiteral("good.ent"), ExampleFile()), tree);
        QVERIFY(!loaded.Failed());
        // A successful load carries no file in its detail.
        QVERIFY(loaded.Detail.File.isEmpty());
        const TSaveResult saved = SaveEntityFile(tree, dir.filePath(QStringLiteral("good-out.ent")));
        QCOMPARE(saved.Outcome, TSaveOutcome::Saved);
        QVERIFY(!saved.Report.Failed());
        QVERIFY(ui.Log.isEmpty());
    }

    void saveFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << QStringLiteral("nowhere/out.ent")
                                        << QStringLiteral("No such file or directory");
        QTest::newRow("a directory") << QStringLiteral("folder") << QStringLiteral("Is a directory");
        // Saving onto a FIFO gives this reason.
        QTest::newRow("a FIFO") << QStringLiteral("fifo.ent") << QStringLiteral("Operation not supported");
        QTest::newRow("empty path") << QString() << QStringLiteral("No such file or directory");
    }
    void saveFails()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // The same directory and FIFO as in notAFile, made here too in case this slot runs alone.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
        const QString fifo = dir.filePath(QStringLiteral("fifo.ent"));
        if (!QFileInfo::exists(fifo))
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        VerifySaveFails(path, reason);
        // The failed save created no directory and left no file inside "folder".
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
        QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
    }

    void saveOntoUnwritableFile()
    {
        const QString path = Fixture(QStringLiteral("locked-out.ent"), ExampleFile());
        InodeFlag lock(path, FS_IMMUTABLE_FL);
        if (!lock.Set)
            QSKIP("the file system has no immutable flag");
        VerifySaveFails(path, QStringLiteral("Operation not permitted"));
        // The failed save left the immutable file's bytes as they were.
        QCOMPARE(ReadFileBytes(path), ExampleFile());
    }

    // A write that stops part-way (here at a file-size limit) must not cost
    // the user the file: the original stays byte for byte, and no temporary
    // file is left beside it.
    void saveFailingPartWayKeepsTheOriginal()
    {
        // A directory of its own, so that the listing at the end sees only this test's files.
        QTemporaryDir own;
        const QString path = own.filePath(QStringLiteral("keep.ent"));
        QVERIFY(WriteFileBytes(path, ExampleFile()));

        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Limits files to 4096 bytes, far below the size of the tree saved below.
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);

        TKIVArr tree;
        // A 100000-byte string property makes the save pass the limit.
        QVERIFY(ParseEntityImage(EntityBlock("big") + EshBlock(1, StrProp("s", QByteArray(100000, 's'))), tree));
        RecordingPlatformUi ui;
        const TSaveResult saved = SaveEntityFile(tree, path);
        // The results are taken before the limit and the handler are restored, and the restore
        // runs before any check, because a failed check returns from the slot at once.
        const bool failed = saved.Report.Failed();
        const QStringList log = Shown(saved.Report);

        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(failed);
        QCOMPARE(log, (QStringList{QStringLiteral("beep:error"), QStringLiteral("message:") + NotWritten}));
        QVERIFY(ui.Log.isEmpty());
        // DetailText joins the file and the reason as "path: reason".
        QCOMPARE(DetailText(saved.Report.Detail), path + QStringLiteral(": File too large"));
        QCOMPARE(ReadFileBytes(path), ExampleFile());
        // Hidden and system entries are listed too, so that a temporary file of any kind left
        // behind would show up.
        QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("keep.ent")});
    }
};

QTEST_GUILESS_MAIN(FailuresTest)
#include "tst_failures.moc"
