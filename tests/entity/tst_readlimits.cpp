// What a load reads and what it holds: no more of the file than the parse
// needs, files whose size the system does not know, memory that runs out, and
// the earlier tree, which a failed load leaves as it was.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "support/DocTestFiles.h"
#include "support/EntBuilder.h"
#include "support/RecordingPlatformUi.h"

#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>
#include <sys/resource.h>

using namespace kivee;
using namespace kivee::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

const QString NotValid = QStringLiteral("Not a valid entity file!");

// Bytes this process has read through read() and its kin so far.
qint64 BytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A sparse file: the head, then zeros up to the size.
bool WriteSparse(const QString &path, const QByteArray &head, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() && f.resize(size);
}

// A file of a little over 6 MB, of the kind a large load parses while it
// is still being read: blocks nested in properties, one value spanning more
// than a megabyte, and an "<entity>" tag that straddles `boundary`.
QByteArray LargeFile(qint64 boundary)
{
    const QByteArray head = EntityBlock("big");
    const qsizetype recordsStart = head.size() + 12;
    QByteArray records;
    qint32 count = 0;
    // A filler that puts the next tag three bytes before the boundary.
    records += StrProp("F", QByteArray(qsizetype(boundary - 3 - recordsStart - 34), 'f'));
    records += NestedProp("N", EntityBlock("inner") + EshBlock(1, IntProp("I", 7)));
    count += 2;
    records += StrProp("Long", QByteArray(1500000, 'L'));
    ++count;
    for (int i = 0; records.size() < (qsizetype(6) << 20); ++i, ++count) {
        const QByteArray name = "P" + QByteArray::number(i);
        switch (i % 4) {
        case 0:
            records += IntProp(name, i);
            break;
        case 1:
            records += StrProp(name, QByteArray(i % 97, 's'));
            break;
        case 2:
            records += NestedProp(name, AttribsBlock(QByteArray(8, char(i))));
            break;
        default:
            records += NestedProp(name, EshBlock(1, NestedProp("A", ActorBlock(QByteArray(i % 50, 'a')))));
            break;
        }
    }
    return head + EshBlock(count, records);
}

}  // namespace

class ReadLimitsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // A file that does not begin with a block the reader knows ends the parse
    // at its first zero byte: the rest is never read, however large. Its
    // bytes give no record, so the load refuses it, quietly.
    void readsOnlyWhatTheParseNeeds_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("fails");
        QTest::newRow("unknown tag") << QByteArray("x\0", 2) << true;
        QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true;
        QTest::newRow("long text before the first zero") << QByteArray(200000, 'a') + QByteArray(1, '\0') << true;
    }
    void readsOnlyWhatTheParseNeeds()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, fails);
        const QString path = dir.filePath(QStringLiteral("big.ent"));
        const qint64 size = qint64(512) << 20;
        QVERIFY(WriteSparse(path, head, size));
        RecordingPlatformUi ui;
        TKIVArr tree;
        const qint64 before = BytesRead();
        const TFileReport report = LoadEntityFile(path, tree);
        const qint64 read = BytesRead() - before;
        QFile::remove(path);
        QCOMPARE(report.Failed(), fails);
        QVERIFY(tree.empty());
        QVERIFY(ui.Log.isEmpty());
        QVERIFY2(read < head.size() + (qint64(1) << 20), qPrintable(QStringLiteral("read %1 bytes").arg(read)));
    }

    // The system reports a size of 0 for these, yet they have content: read
    // to the end, they are no entity files.
    void sizeReportedAsZero()
    {
        const QString path = QStringLiteral("/proc/self/status");
        QCOMPARE(QFileInfo(path).size(), 0);
        TKIVArr tree;
        FillWithOldTree(tree);
        const QStringList old = Describe(tree);
        RecordingPlatformUi ui;
        const TFileReport report = LoadEntityFile(path, tree);
        QVERIFY(report.Failed());
        QCOMPARE(Describe(tree), old);
        QCOMPARE(report.Text, NotValid);
        QVERIFY(ui.Log.isEmpty());
    }

    // A one-byte value shares the file's image like every other value, and
    // costs no allocation of its own (once 32 bytes of heap for each).
    void oneByteValuesCostNoAllocation()
    {
        if (Sanitized)
            QSKIP("the sanitizer's allocator is not seen by mallinfo2");
        constexpr int Count = 20000;
        QByteArray props;
        for (int i = 0; i < Count; ++i)
            props += BoolProp("b", i % 2);
        const QByteArray file = EntityBlock("x") + EshBlock(Count, props);
        const QString path = dir.filePath(QStringLiteral("bytes.ent"));
        QVERIFY(WriteFileBytes(path, file));
        TKIVArr tree;
        RecordingPlatformUi ui;
        // Small blocks and the mapped ones (the image) together.
        const auto heap = [] {
            const struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd;
        };
        const size_t before = heap();
        const TFileReport report = LoadEntityFile(path, tree);
        const size_t held = heap() - before;
        QVERIFY(!report.Failed());
        QCOMPARE(tree.front().Children->size(), size_t(Count));
        // The image and one record of 64 bytes per property, nothing more.
        const size_t bound = size_t(file.size()) + Count * sizeof(TKIVRec) + 4096;
        QVERIFY2(held <= bound, qPrintable(QStringLiteral("%1 bytes held, at most %2 expected").arg(held).arg(bound)));
    }

    // Memory that runs out is reported as such, and nothing is left held.
    void outOfMemory()
    {
        if (Sanitized)
            QSKIP("the sanitizer reserves more address space than the limit would leave");
        const QString path = dir.filePath(QStringLiteral("huge.ent"));
        const qint64 size = qint64(1) << 30;
        // A payload as long as the file: the whole of it has to be read.
        QVERIFY(WriteSparse(path, Header("<entity>", '2') + I32(qint32(size - 15)), size));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_AS, &old), 0);
        rlimit tight = old;
        tight.rlim_cur = rlim_t(512) << 20;
        // The limit counts what is mapped already; leave room above it.
        QFile maps(QStringLiteral("/proc/self/statm"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        tight.rlim_cur += rlim_t(maps.readAll().split(' ').value(0).toLongLong()) * rlim_t(getpagesize());
        TKIVArr tree;
        FillWithOldTree(tree);
        const QStringList oldTree = Describe(tree);
        RecordingPlatformUi ui;
        QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
        const TFileReport report = LoadEntityFile(path, tree);
        setrlimit(RLIMIT_AS, &old);
        QFile::remove(path);
        QVERIFY(report.Failed());
        QCOMPARE(Describe(tree), oldTree);
        QVERIFY(ui.Log.isEmpty());
        QCOMPARE(
            Shown(report),
            (QStringList{QStringLiteral("beep:error"), QStringLiteral("message:Not enough memory to open ") + path}));
    }

    // A failed load leaves the earlier tree whole (a window may still show
    // it while the failure is reported); a load that succeeds replaces it.
    void earlierTreeLivesUntilTheFailureIsReported_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("truncated") << ExampleFile().left(30);
        QTest::newRow("bad size field") << EntityBlock("x") + EshBlock(1, Prop("A", 3, 5, "12345"));
    }
    void earlierTreeLivesUntilTheFailureIsReported()
    {
        QFETCH(QByteArray, file);
        const QString path = dir.filePath(QStringLiteral("bad.ent"));
        QVERIFY(WriteFileBytes(path, file));
        TKIVArr tree;
        FillWithOldTree(tree);
        const QStringList old = Describe(tree);
        RecordingPlatformUi ui;
        const TFileReport report = LoadEntityFile(path, tree);
        QVERIFY(report.Failed());
        QCOMPARE(Describe(tree), old);
        QCOMPARE(Shown(report), (QStringList{QStringLiteral("beep:error"), QStringLiteral("message:") + NotValid}));
        QVERIFY(ui.Log.isEmpty());
        QVERIFY(WriteFileBytes(path, ExampleFile()));
        QVERIFY(!LoadEntityFile(path, tree).Failed());
        QVERIFY(Describe(tree) != old);
    }

    // A large file is parsed while it is read; whatever its bytes, the load
    // gives what a parse of the whole image gives. The cuts fall where the
    // reading hands over its pieces, inside a tag and inside a long value.
    void largeFileParsedWhileRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        const qint64 head = 64 * 1024;
        const qint64 piece = qint64(1) << 20;
        const QByteArray whole = LargeFile(head + piece);
        QTest::newRow("a tag across the first piece's end") << whole;
        QTest::newRow("a tag across the head's end") << LargeFile(head);
        QTest::newRow("with bytes after the blocks") << whole + QByteArray("tail", 4);
        QTest::newRow("with an unknown block after") << whole + QByteArray("<other>\0rest", 12);
        for (const qint64 cut : {head + piece - 1, head + piece + 1, head + 2 * piece, qint64(whole.size()) - 1})
            QTest::newRow(qPrintable(QStringLiteral("cut at %1").arg(cut))) << whole.left(cut);
    }
    void largeFileParsedWhileRead()
    {
        QFETCH(QByteArray, file);
        const QString path = dir.filePath(QStringLiteral("large.ent"));
        QVERIFY(WriteFileBytes(path, file));
        TKIVArr expected;
        const bool parses = ParseEntityImage(file, expected);
        RecordingPlatformUi ui;
        TKIVArr tree;
        const TFileReport report = LoadEntityFile(path, tree);
        QFile::remove(path);
        QCOMPARE(report.Failed(), !parses);
        if (!parses)
            return;
        QCOMPARE(Describe(tree), Describe(expected));
        QCOMPARE(SerialiseArray(tree), SerialiseArray(expected));
    }

    // A load refuses bytes that give no record (as the editor and every
    // command load); only an empty file gives an empty tree. The bare
    // reader (Accept) reads them as an empty tree.
    void emptyTreeRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("fails");
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("unknown tag") << QByteArray("<x>\0rest", 8) << true;
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << true;
        QTest::newRow("4096 zero bytes") << QByteArray(4096, '\0') << true;
        QTest::newRow("regular") << ExampleFile() << false;
    }
    void emptyTreeRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, fails);
        const QString path = dir.filePath(QStringLiteral("e.ent"));
        QVERIFY(WriteFileBytes(path, file));
        TKIVArr tree;
        const TFileReport refusing = LoadEntityFile(path, tree);
        QCOMPARE(refusing.Failed(), fails);
        QCOMPARE(refusing.Text, fails ? NotValid : QString());
        TKIVArr parsed;
        QCOMPARE(ParseEntityFile(file, parsed), !fails);
        QVERIFY(!LoadEntityFile(path, tree, TEmptyTree::Accept).Failed());
    }
};

QTEST_GUILESS_MAIN(ReadLimitsTest)
#include "tst_readlimits.moc"
