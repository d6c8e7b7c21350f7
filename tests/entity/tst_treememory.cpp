// The chunks a large load cuts its arrays from: what is cut stays whole after
// the load, wherever it is moved, and every chunk goes back to the system
// once the last array cut from it is gone.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "entity/EntityTree.h"
#include "support/EntBuilder.h"
#include "support/RecordingPlatformUi.h"

#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace kivee;
using namespace kivee::test;

namespace {

using TArrays = std::vector<std::unique_ptr<TKIVArr>>;

// Arrays of a few records each, named after their place.
void MakeArrays(TArrays &out, int count)
{
    for (int i = 0; i < count; ++i) {
        auto arr = std::make_unique<TKIVArr>();
        for (int k = 0; k < 4; ++k)
            arr->emplace_back().Name = QByteArray::number(i * 4 + k);
        out.push_back(std::move(arr));
    }
}

bool Intact(const TKIVArr &arr, int i)
{
    for (int k = 0; k < 4; ++k)
        if (arr[size_t(k)].Name != QByteArray::number(i * 4 + k))
            return false;
    return arr.size() == 4;
}

} // namespace

class TreeMemoryTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void arraysOutliveTheirRegion_data()
    {
        // Every nth array freed while the region lives (0: none).
        QTest::addColumn<int>("freedInside");
        QTest::addColumn<bool>("grownOutside");
        QTest::addColumn<bool>("freedOnAnotherThread");
        QTest::newRow("all freed after the region") << 0 << false << false;
        QTest::newRow("half freed inside it") << 2 << false << false;
        QTest::newRow("all freed inside it") << 1 << false << false;
        QTest::newRow("grown outside it") << 0 << true << false;
        QTest::newRow("freed on another thread") << 2 << true << true;
    }
    void arraysOutliveTheirRegion()
    {
        QFETCH(int, freedInside);
        QFETCH(bool, grownOutside);
        QFETCH(bool, freedOnAnotherThread);
        const std::size_t before = TreeChunksInUse();
        constexpr int count = 40000;  // about 12 MB: more than one chunk
        TArrays arrays;
        TArrays fromTheHeap;
        {
            const TTreeRegion region;
            MakeArrays(arrays, count);
            QVERIFY(TreeChunksInUse() >= before + 2);
            for (int i = 0; freedInside > 0 && i < count; i += freedInside)
                arrays[size_t(i)].reset();
        }
        // Arrays made without a region take nothing from a chunk.
        const std::size_t after = TreeChunksInUse();
        MakeArrays(fromTheHeap, 1000);
        QCOMPARE(TreeChunksInUse(), after);
        // One array cut from a chunk moves into one from the heap, and back.
        if (arrays[1]) {
            std::swap(*arrays[1], *fromTheHeap[0]);
            QVERIFY(Intact(*fromTheHeap[0], 1));
            std::swap(*arrays[1], *fromTheHeap[0]);
        }
        for (int i = 0; i < count; ++i) {
            if (!arrays[size_t(i)])
                continue;
            QVERIFY2(Intact(*arrays[size_t(i)], i), qPrintable(QString::number(i)));
            if (grownOutside) {
                arrays[size_t(i)]->resize(40);  // new room from the heap; the cut block is given back
                arrays[size_t(i)]->resize(4);
                QVERIFY(Intact(*arrays[size_t(i)], i));
            }
        }
        if (freedOnAnotherThread)
            std::thread([&arrays] { arrays.clear(); }).join();
        else
            arrays.clear();
        fromTheHeap.clear();
        QCOMPARE(TreeChunksInUse(), before);
    }

    void loadedTreeGivesItsChunksBack_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("cut");
        QByteArray inner;
        for (int i = 0; i < 30000; ++i)
            inner += NestedProp("n" + QByteArray::number(i),
                                EshBlock(2, StrProp("t", QByteArray(150, 'x')) + NestedProp("m", EshBlock(1, IntProp("v", i)))));
        QTest::newRow("large nested") << EntityBlock("big") + EshBlock(1, NestedProp("outer", EshBlock(30000, inner)))
                                      << true;
        QTest::newRow("small") << EntityBlock("small") + EshBlock(1, IntProp("v", 1)) << false;
    }
    void loadedTreeGivesItsChunksBack()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, cut);
        const QString path = dir.filePath(QStringLiteral("f.ent"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(file), file.size());
        out.close();
        const std::size_t before = TreeChunksInUse();
        RecordingPlatformUi ui;
        auto tree = std::make_unique<TKIVArr>();
        QVERIFY(!LoadEntityFile(path, *tree).Failed());
        QCOMPARE(TreeChunksInUse() > before, cut);
        QCOMPARE(SerialiseArray(*tree), file);
        tree.reset();
        QCOMPARE(TreeChunksInUse(), before);
    }
};

QTEST_GUILESS_MAIN(TreeMemoryTest)
#include "tst_treememory.moc"
