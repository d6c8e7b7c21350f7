// Files that the reader accepts beyond the regular form, where a saved image
// once failed to load again or loaded into a different tree. Each saved image
// must load, and saving that gives the same bytes. Found by fuzz/run.sh; the
// raw inputs are kept in fuzz/regressions.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "support/EntBuilder.h"

#include <QtTest>

using namespace kivee;
using namespace kivee::test;

class StableImageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedImageLoadsAgain_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray e = EntityBlock("x");
        const QByteArray sixty(60, 'n');
        const QByteArray spacer = Prop(QByteArray(), 0, 0, QByteArray());
        const QByteArray nested = NestedProp("m", EshBlock(1, BoolProp("B", true)));

        // Only the exact block record name (tag, 00, version, 00) is a block;
        // these properties were written as blocks.
        const QByteArray tagLike = e + EshBlock(1, Prop("<ent", 7, 0, ""));
        QTest::newRow("property name beginning with a tag") << tagLike << tagLike;
        const QByteArray attribsLike =
            e + EshBlock(1, NestedProp("m", EshBlock(1, Prop(QByteArray("<attribs>\0\xff", 11), 7, 0, ""))));
        QTest::newRow("nested property name beginning with an attribs header") << attribsLike << attribsLike;

        // A name length of 60 right after a nested block reads as "<": an
        // unnamed record is put in front so it stays a record.
        QTest::newRow("unnamed record left out before a name of 60 bytes")
            << e + EshBlock(3, nested + IntProp("", 1) + IntProp(sixty, 2))
            << e + EshBlock(3, nested + spacer + IntProp(sixty, 2));
        QTest::newRow("unknown nested tag before a name of 60 bytes")
            << e + EshBlock(2, Prop("u", 4, 12, I32(8) + QByteArray("<what>\0", 7)) + IntProp(sixty, 1))
            << e + EshBlock(3, NestedProp("u", EshBlock(0, "")) + spacer + IntProp(sixty, 1));
        // Two unnamed records, one at the end of a nested list and one after
        // it: left out, the nested blocks end together before the name.
        const QByteArray k316(316, 'k');
        QTest::newRow("name of 316 bytes after two nested blocks end")
            << e
                + EshBlock(3, NestedProp("M", EshBlock(2, nested + IntProp("", 0))) + IntProp("", 0) + IntProp(k316, 3))
            << e + EshBlock(3, NestedProp("M", EshBlock(1, nested)) + spacer + IntProp(k316, 3));

        // A file that begins with its property list keeps its "<esh>" block.
        const QByteArray list = EshBlock(2, IntProp("A", 1) + StrProp("s", "t"));
        QTest::newRow("property list at the top") << list << list;
        QTest::newRow("only unnamed properties at the top") << EshBlock(1, IntProp("", 1)) << QByteArray();

        // A block that follows an "<esh>" block hangs below its first
        // property; a packed value cannot hold it, so it is not written back.
        QTest::newRow("block following a list, first property packed")
            << e + EshBlock(1, IntProp("A", 5)) + ActorBlock("") << e + EshBlock(1, IntProp("A", 5));
        // An unknown block after a list ends the reading there; the list's
        // first property keeps its value.
        QTest::newRow("unknown block following a list, first property a text")
            << e + EshBlock(2, StrProp("Display Name", "Plasma Rifle") + IntProp("n", 1))
                + QByteArray("<junk>\0trailing garbage", 23)
            << e + EshBlock(2, StrProp("Display Name", "Plasma Rifle") + IntProp("n", 1));
    }
    void savedImageLoadsAgain()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, saved);
        TKIVArr tree;
        QVERIFY(ParseEntityImage(in, tree));
        const QByteArray first = SerialiseArray(tree);
        QCOMPARE(first, saved);
        TKIVArr again;
        QVERIFY(ParseEntityImage(first, again));
        QCOMPARE(SerialiseArray(again), first);
    }

    // A property may be named exactly like a block record (tag, 00, version,
    // 00): it is read, kept and written back as the property it is, wherever
    // it stands.
    void propertyNamedLikeABlockRecord_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray actor("<actor>\0"
                               "1\0",
                               10);
        QTest::newRow("actor name, first in the entity's list")
            << QByteArray::fromHex("3c656e746974793e003200000000003c6573683e003100010000000a0000003c6163746f723e"
                                   "00310003000000040000002a000000");
        QTest::newRow("entity name, first in the entity's list") << EntityBlock("x")
                + EshBlock(2,
                           IntProp(QByteArray("<entity>\0"
                                              "2\0",
                                              11),
                                   1)
                               + IntProp("B", 2));
        QTest::newRow("attribs name, later in the list") << EntityBlock("x")
                + EshBlock(2,
                           IntProp("A", 1)
                               + IntProp(QByteArray("<attribs>\0"
                                                    "3\0",
                                                    12),
                                         2));
        QTest::newRow("actor name, first in a nested list")
            << EntityBlock("x") + EshBlock(1, NestedProp("m", EshBlock(2, IntProp(actor, 1) + IntProp("B", 2))));
        QTest::newRow("entity name as a string holding a nested entity") << EntityBlock("x")
                + EshBlock(1,
                           NestedProp(QByteArray("<entity>\0"
                                                 "2\0",
                                                 11),
                                      EntityBlock("in") + EshBlock(1, IntProp("n", 1))));
        QTest::newRow("top-level list starting with an actor name")
            << EshBlock(2, IntProp(actor, 1) + StrProp("s", "t"));
    }
    void propertyNamedLikeABlockRecord()
    {
        QFETCH(QByteArray, file);
        TKIVArr tree;
        QVERIFY(ParseEntityImage(file, tree));
        QCOMPARE(SerialiseArray(tree), file);
    }
};

QTEST_GUILESS_MAIN(StableImageTest)
#include "tst_stableimage.moc"
