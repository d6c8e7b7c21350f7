// Whether saving a loaded file unchanged gives back its bytes, and how many of
// them a save would not keep.
#include "entity/ImageCheck.h"
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "support/DocTestFiles.h"
#include "support/EntBuilder.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

class TstImageCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changedBytes_data();
    void changedBytes();
    void unreadableFile();
};

void TstImageCheck::changedBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("changed");

    const QByteArray example = ExampleFile();
    QTest::newRow("canonical") << example << qint64(0);
    QTest::newRow("empty file") << QByteArray() << qint64(0);
    QTest::newRow("nested canonical") << EntityBlock("o")
            + EshBlock(2, NestedProp("N", EshBlock(1, BoolProp("B", true))) + IntProp("Z", 1))
                                      << qint64(0);
    // What the reader stops short of is dropped.
    QTest::newRow("bytes after an unknown tag") << example + QByteArray("<x>\0tail", 8) << qint64(8);
    // Not an entity file at all: every byte goes.
    QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << qint64(16);
    // One byte normalised in place.
    QTest::newRow("fourth header byte") << EntityBlock("abc").replace(10, 1, "x") + EshBlock(1, IntProp("A", 42))
                                        << qint64(1);
    QTest::newRow("esh version") << EntityBlock("abc") + EshBlock(1, IntProp("A", 42), '7') << qint64(1);
    // A size field that is not the counted length plus 4: its low byte changes.
    QTest::newRow("string size field") << EntityBlock("abc") + EshBlock(1, Prop("S", 4, 9, I32(3) + "xyz"))
                                       << qint64(1);
    // An unnamed last property is left out, and the count changes: everything
    // from the count's low byte (offset 26) to the end of the 60-byte file.
    QTest::newRow("unnamed property") << EntityBlock("abc") + EshBlock(2, IntProp("A", 1) + IntProp({}, 2))
                                      << qint64(34);
    // An entity without its "<esh>" block gets one: the file only grows.
    QTest::newRow("entity alone") << EntityBlock("abc") << qint64(12);
}

void TstImageCheck::changedBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, changed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.ent"));
    QVERIFY(WriteFileBytes(path, file));
    TKIVArr tree;
    QVERIFY(ParseEntityImage(file, tree));

    const std::optional<TImageDifference> diff = CompareSavedImage(path, tree);
    QVERIFY(diff);
    QCOMPARE(diff->FileSize, qint64(file.size()));
    QCOMPARE(diff->ChangedBytes, changed);
    // Zero exactly when a save would write the same bytes.
    QCOMPARE(diff->ChangedBytes == 0, SerialiseArray(tree) == file);
}

void TstImageCheck::unreadableFile()
{
    TKIVArr tree;
    QVERIFY(!CompareSavedImage(QStringLiteral("/nonexistent/f.ent"), tree));
    // Files whose size the system reports as 0 are read to their end.
    const std::optional<TImageDifference> proc = CompareSavedImage(QStringLiteral("/proc/self/status"), tree);
    QVERIFY(proc);
    QVERIFY(proc->FileSize > 0);
    QCOMPARE(proc->ChangedBytes, proc->FileSize);
}

QTEST_GUILESS_MAIN(TstImageCheck)
#include "tst_imagecheck.moc"
