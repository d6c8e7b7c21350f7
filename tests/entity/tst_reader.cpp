// LoadEntityFile on files the reader accepts: the tree it builds.
#include "entity/ReadFile.h"
#include "support/DocTestFiles.h"
#include "support/EntBuilder.h"
#include "support/RecordingPlatformUi.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

namespace {
// Describe's text for a top-level record named "<entity>", its zero byte, version '2' and a zero
// byte (zero bytes shown as \x00), then value type 0 and a space; rows add the value's hex and,
// where the record has children, " +".
const QString EntityLine = QStringLiteral("<entity>\\x002\\x00 0 ");
}

// Every slot shares one temporary directory and one Tree, so a slot that needs a particular
// starting tree must set it up itself.
class ReaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The tree every load of a test goes into.
    TKIVArr Tree;

    // Loads the bytes from a file; the test fails on any report. The tree is
    // the reader's own, an empty one included (a load refuses bytes that give
    // no record: tst_readlimits).
    QStringList LoadTree(const QByteArray &bytes)
    {
        // Each call overwrites the same file, so only the latest fixture is on disk.
        const QString path = dir.filePath(QStringLiteral("in.ent"));
        // The one-line result here matches no expected tree, so a write failure still fails the
        // comparison.
        if (!WriteFileBytes(path, bytes))
            return {QStringLiteral("cannot write fixture")};
        // The recorder lives across the load so its Log can be checked after it; any entry fails
        // the call, just as a failed report does.
        RecordingPlatformUi ui;
        // Accept lets bytes that give no record load as an empty tree, which the empty-file and
        // unknown-tag rows rely on.
        const TFileReport report = LoadEntityFile(path, Tree, TEmptyTree::Accept);
        // A failure puts "failed", the report's lines and the log first, so the comparison's diff
        // shows why.
        if (report.Failed() || !ui.Log.isEmpty())
            return QStringList{QStringLiteral("failed")} + Shown(report) + ui.Log;
        // One line per record, each child level indented two more spaces, as the expected lists
        // show.
        return Describe(Tree);
    }

private Q_SLOTS:
    // Each slot writes into dir, so a bad directory stops the run before any of them.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each row pairs a file's bytes with the Describe lines of the tree it must give.
    void tree_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("tree");
        // Payload "abc", which Describe shows as hex 616263.
        const QByteArray entity = EntityBlock("abc");

        // One int property A of 42 shows as 0000002a: packed values are turned from file order in
        // each four bytes, as parseLeavesTheCallersBytes checks.
        QTest::newRow("worked example") << ExampleFile()
                                        << QStringList{EntityLine + QStringLiteral("616263 +"),
                                                       QStringLiteral("  A 3 0000002a")};
        // With Accept, no bytes at all give an empty tree rather than a failure.
        QTest::newRow("empty file") << QByteArray() << QStringList();
        // The explicit length 26 keeps the zero bytes; the parse stops after the unknown tag's
        // zero byte, so the bytes after it give nothing.
        QTest::newRow("unknown first tag, then anything")
            << QByteArray("<item>\0\xFF\xFF garbage without end", 26) << QStringList();
        // No esh follows, so the root has no child list and no " +".
        QTest::newRow("entity without following block") << entity << QStringList{EntityLine + QStringLiteral("616263")};
        // An empty payload shows no hex; an esh with no properties still gives a child list, hence
        // " +" with no child lines.
        QTest::newRow("entity with empty payload, esh without properties")
            << EntityBlock("") + EshBlock(0, "") << QStringList{EntityLine + QStringLiteral(" +")};
        // A payload length of -5 reads as empty and a count of -3 reads no property.
        QTest::newRow("negative payload length and count")
            << Header("<entity>", '2') + I32(-5) + EshBlock(-3, "") << QStringList{EntityLine + QStringLiteral(" +")};
        // The version character shows in the name; a one-byte payload "Q" shows as 51.
        QTest::newRow("other version bytes and fourth bytes are read")
            << Header("<entity>", '7', 'x') + I32(1) + "Q" + Header("<esh>", '5', 'y') + I32(1) + IntProp("A", 1)
            << QStringList{QStringLiteral("<entity>\\x007\\x00 0 51 +"), QStringLiteral("  A 3 00000001")};

        // Type 1 keeps one byte; types 2, 5 and 14 are turned four bytes at a time (1,2,3,4 gives
        // 04030201); 3 is one int (-2 gives fffffffe); 4, 8, 9, 11 and 26 keep their bytes as
        // written.
        QTest::newRow("value classes") << entity
                + EshBlock(10,
                           BoolProp("b", true) + PackedProp("u", 2, Bytes({1, 2, 3, 4})) + IntProp("n", -2)
                               + PackedProp("c", 5, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))
                               + PackedProp("r", 14, I32(1) + I32(2) + I32(3) + I32(4)) + StrProp("s", "abc")
                               + StrProp("p", "a\\b.spr", 8) + StrProp("d", "x", 9)
                               + StrProp("e", QByteArray("\0\x01", 2), 11) + StrProp("w", "w.wav", 26))
                                       << QStringList{EntityLine + QStringLiteral("616263 +"),
                                                      QStringLiteral("  b 1 01"),
                                                      QStringLiteral("  u 2 04030201"),
                                                      QStringLiteral("  n 3 fffffffe"),
                                                      QStringLiteral("  c 5 04030201080706050c0b0a09"),
                                                      QStringLiteral("  r 14 00000001000000020000000300000004"),
                                                      QStringLiteral("  s 4 616263"),
                                                      QStringLiteral("  p 8 615c622e737072"),
                                                      QStringLiteral("  d 9 78"),
                                                      QStringLiteral("  e 11 0001"),
                                                      QStringLiteral("  w 26 772e776176")};
        // Describe shows values of these two types only by their length, here 20 and 48 bytes.
        QTest::newRow("type 6 and 13 groups")
            << entity
                + EshBlock(2,
                           PackedProp("six", 6, I32(1) + I32(2) + I32(3) + I32(4) + I32(5))
                               + PackedProp("t13", 13, QByteArray(48, '\x11')))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  six 6 <20 bytes>"),
                           QStringLiteral("  t13 13 <48 bytes>")};
        // Counted length 0: the byte after it belongs to the next record.
        QTest::newRow("empty string") << entity + EshBlock(2, Prop("s", 4, 4, I32(0)) + IntProp("<", 5))
                                      << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  s 4 "),
                                                     QStringLiteral("  < 3 00000005")};
        // Types 0, 7 and -9 take no value bytes, which is why n still parses right after them.
        QTest::newRow("codes without a value class read nothing")
            << entity
                + EshBlock(4, Prop("z", 0, 0, "") + Prop("seven", 7, 0, "") + Prop("neg", -9, 0, "") + IntProp("n", 9))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  z 0 "),
                           QStringLiteral("  seven 7 "), QStringLiteral("  neg -9 "), QStringLiteral("  n 3 00000009")};
        // Size field 4 on a type-7 property: its four "value" bytes are the
        // next record's name length.
        QTest::newRow("type 7 with size field 4") << entity + EshBlock(2, Prop("x", 7, 4, "") + BoolProp("B", true))
                                                  << QStringList{EntityLine + QStringLiteral("616263 +"),
                                                                 QStringLiteral("  x 7 "), QStringLiteral("  B 1 01")};
        // A counted length of -5 still takes one byte, 'Q', and n is read from the byte after it.
        QTest::newRow("negative counted length keeps one byte")
            << entity + EshBlock(2, Prop("s", 4, 0, I32(-5) + "Q") + IntProp("n", 1))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  s 4 51"),
                           QStringLiteral("  n 3 00000001")};
        // Raw records: name length 0, type 3, size 4, value 7; then name length -2, read as no
        // name, type 1, size 1, value 1. Both show an empty name.
        QTest::newRow("empty and negative name lengths")
            << entity + EshBlock(2, I32(0) + I32(3) + I32(4) + I32(7) + I32(-2) + I32(1) + I32(1) + Bytes({1}))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("   3 00000007"),
                           QStringLiteral("   1 01")};
        // The explicit lengths keep the zero bytes in name and value; the name's zero shows as
        // \x00.
        QTest::newRow("names and values hold zero bytes")
            << entity + EshBlock(1, StrProp(QByteArray("a\0b", 3), QByteArray("\0\0", 2)))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  a\\x00b 4 0000")};

        // Nested blocks in value fields.
        QTest::newRow("nested esh (text beginning with <)")
            << entity + EshBlock(1, NestedProp("Mode[0]", EshBlock(1, BoolProp("B", true))))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  Mode[0] 4  +"),
                           QStringLiteral("    B 1 01")};
        // The type-9 property holds an entity and its esh; its own value is empty and the entity
        // hangs below it with its property.
        QTest::newRow("nested entity with its esh")
            << entity + EshBlock(1, NestedProp("Item", EntityBlock("Gun") + EshBlock(1, IntProp("n", 3)), 9))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  Item 9  +"),
                           QStringLiteral("    <entity>\\x002\\x00 0 47756e +"), QStringLiteral("      n 3 00000003")};
        // Size field 30 leaves 30 - 14 = 16 payload bytes, the sixteen 'p's (70); the counted
        // length 26 is not what decides it, and n is read right after.
        QTest::newRow("nested actor takes size field - 14 bytes")
            << entity
                + EshBlock(2, Prop("act", 4, 30, I32(26) + ActorBlock(QByteArray(16, 'p'), '9')) + IntProp("n", 1))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  act 4  +"),
                           QStringLiteral("    <actor>\\x009\\x00 0 70707070707070707070707070707070"),
                           QStringLiteral("  n 3 00000001")};
        // Size field 14 gives 14 - 14 = 0 payload bytes, so the actor's value is empty.
        QTest::newRow("nested actor with size field 14 has no payload")
            << entity + EshBlock(2, Prop("act", 4, 14, I32(10) + ActorBlock("")) + IntProp("n", 1))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  act 4  +"),
                           QStringLiteral("    <actor>\\x001\\x00 0 "), QStringLiteral("  n 3 00000001")};
        // Reading goes on after the tag's zero byte.
        QTest::newRow("nested unknown tag")
            << entity + EshBlock(2, Prop("u", 4, 12, I32(8) + QByteArray("<what>\0", 7)) + IntProp("n", 1))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  u 4  +"),
                           QStringLiteral("  n 3 00000001")};
        // An esh with no properties gives an empty child list: " +" with no lines below.
        QTest::newRow("nested empty esh")
            << entity + EshBlock(1, NestedProp("m", EshBlock(0, "")))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  m 4  +")};
        // Size field 0 and counted length 1 fit no part of the nested esh, yet it is read whole.
        QTest::newRow("size and counted length of a nested esh are not checked")
            << entity + EshBlock(1, Prop("m", 4, 0, I32(1) + EshBlock(1, BoolProp("B", false))))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  m 4  +"),
                           QStringLiteral("    B 1 00")};

        // Following blocks.
        QTest::newRow("following block after esh hangs below its first record")
            << entity + EshBlock(2, IntProp("a", 1) + IntProp("b", 2)) + EshBlock(1, IntProp("c", 3))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  a 3 00000001 +"),
                           QStringLiteral("    c 3 00000003"), QStringLiteral("  b 3 00000002")};
        // An unknown following block hangs nothing below the first record:
        // it stays the record it was read as.
        QTest::newRow("unknown following block at the top: bytes after it are left")
            << ExampleFile() + QByteArray("<zz>\0\x01\x02", 7)
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  A 3 0000002a")};
        // The unknown block and "tail" after it become nothing; the first record, a text, gains no
        // children.
        QTest::newRow("unknown following block after a list beginning with a text")
            << entity + EshBlock(2, StrProp("S", "Plasma") + IntProp("n", 1)) + QByteArray("<junk>\0tail", 11)
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  S 4 506c61736d61"),
                           QStringLiteral("  n 3 00000001")};
        // Same when the first record holds a nested block: B stays its only child.
        QTest::newRow("unknown following block after a list beginning with a nested block")
            << entity + EshBlock(1, NestedProp("m", EshBlock(1, BoolProp("B", true)))) + QByteArray("<junk>\0", 7)
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  m 4  +"),
                           QStringLiteral("    B 1 01")};
        // The parse reads "junk" as a tag and stops at its zero byte, so the "<entity>" after it
        // is never reached.
        QTest::newRow("non-block bytes after the esh: an unknown top-level tag")
            << ExampleFile() + QByteArray("junk\0<entity>", 13)
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  A 3 0000002a")};
        // After a nested block, a name length whose first byte is 3C (60)
        // starts a following block: tag "<" is unknown, so nothing hangs
        // below B, and the next record is read from the byte after its zero
        // byte.
        QTest::newRow("name length 60 after a nested block")
            << entity
                + EshBlock(2,
                           NestedProp("m", EshBlock(1, BoolProp("B", true))) + Bytes({0x3C, 0, 0, 0, 0, 0}) + I32(3)
                               + I32(4) + I32(9))
            << QStringList{EntityLine + QStringLiteral("616263 +"), QStringLiteral("  m 4  +"),
                           QStringLiteral("    B 1 01"), QStringLiteral("   3 00000009")};
    }
    // The comparison covers both the tree's shape and every value byte as Describe shows it.
    void tree()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, tree);
        QCOMPARE(LoadTree(file), tree);
    }

    // The full record of the worked example, byte for byte.
    void workedExample()
    {
        // The worked example is 47 bytes; a change in the builders shows here first.
        QCOMPARE(ExampleFile().size(), 47);
        // Two Describe lines, the root and A, and no "failed" entry.
        QCOMPARE(LoadTree(ExampleFile()).size(), 2);
        QCOMPARE(Tree.size(), size_t(1));
        const TKIVRec &root = Tree[0];
        // The root's name is the 11 bytes of tag, zero, version '2' and zero.
        QCOMPARE(root.Name, Bytes({0x3C, 0x65, 0x6E, 0x74, 0x69, 0x74, 0x79, 0x3E, 0x00, 0x32, 0x00}));
        QCOMPARE(root.Value, QByteArray("abc"));
        QCOMPARE(root.ValueType, 0);
        // The esh makes a child list; a leaf has none (see A below).
        QVERIFY(root.Children);
        QCOMPARE(root.Children->size(), size_t(1));
        const TKIVRec &a = root.Children->front();
        QCOMPARE(a.Name, QByteArray("A"));
        QCOMPARE(a.ValueType, 3);
        QCOMPARE(a.Value, Bytes({0, 0, 0, 0x2A}));
        // A leaf's Children is null, not an empty list.
        QVERIFY(!a.Children);
    }

    void attribs()
    {
        // The i * 7 pattern makes neighbouring words differ, so a wrong offset shows.
        QByteArray payload(788, '\0');
        for (int i = 0; i < 788; ++i)
            payload[i] = char(i * 7);
        // Known words at offsets 0 (5), 24 (-1) and 56 (30), for the first, seventh and last
        // attributes.
        payload.replace(0, 4, I32(5));
        payload.replace(24, 4, I32(-1));
        payload.replace(56, 4, I32(30));
        const QStringList loaded =
            LoadTree(EntityBlock("Dude") + EshBlock(1, NestedProp("Attributes", AttribsBlock(payload))));
        // Only the prefix is compared; a failed load would begin with "failed" instead.
        QCOMPARE(loaded.value(0).left(6), EntityLine.left(6));
        const TKIVRec &prop = Tree.at(0).Children->at(0);
        // The property's own value is empty; the attribs block hangs below it.
        QVERIFY(prop.Value.isEmpty());
        QCOMPARE(prop.Children->size(), size_t(1));
        const TKIVRec &block = prop.Children->front();
        // The literal is split so that "\0" and "3" are not read as one octal escape; the length
        // 12 keeps both zero bytes.
        QCOMPARE(block.Name,
                 QByteArray("<attribs>\0"
                            "3\0",
                            12));
        // The block keeps its whole 788-byte payload untouched, while the children's values are
        // turned.
        QCOMPARE(block.Value, payload);
        QCOMPARE(block.ValueType, 0);
        // Eight attributes from fixed offsets: seven words from 0 to 24, then the one at 56.
        QCOMPARE(block.Children->size(), size_t(8));
        const char *names[] = {"strength",     "perception", "endurance", "charisma",
                               "intelligence", "agility",    "luck",      "age"};
        const int offsets[] = {0, 4, 8, 12, 16, 20, 24, 56};
        for (int i = 0; i < 8; ++i) {
            const TKIVRec &attr = block.Children->at(size_t(i));
            QCOMPARE(attr.Name, QByteArray(names[i]));
            QCOMPARE(attr.ValueType, 3);
            // Each attribute holds its four file bytes in reverse order.
            QCOMPARE(attr.Value, ReverseBytes(payload.mid(offsets[i], 4)));
            QVERIFY(!attr.Children);
        }
        // Offset 0 held I32(5), so strength reads 00000005.
        QCOMPARE(block.Children->at(0).Value, Bytes({0, 0, 0, 5}));
        // Offset 56 held I32(30), and WordFromBytes turns the reversed bytes back to 30.
        QCOMPARE(WordFromBytes(block.Children->at(7).Value), 30);
    }

    // Nothing of an earlier tree survives a load, whatever the new file holds.
    void loadReplacesTheEarlierTree_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("tree");
        // No bytes: the old records must not outlive an empty result.
        QTest::newRow("empty file") << QByteArray() << QStringList();
        // The unknown tag gives no record; the tree is still emptied.
        QTest::newRow("unknown tag") << QByteArray("<x>\0", 4) << QStringList();
        QTest::newRow("entity without esh") << EntityBlock("n") << QStringList{EntityLine + QStringLiteral("6e")};
    }
    void loadReplacesTheEarlierTree()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, tree);
        // Old records go in first, so any that survived would show in Describe.
        FillWithOldTree(Tree);
        QCOMPARE(LoadTree(file), tree);
    }

    // Opening asks for write access but must never make a file.
    void openDoesNotChangeTheFile()
    {
        const QString path = dir.filePath(QStringLiteral("keep.ent"));
        QVERIFY(WriteFileBytes(path, ExampleFile()));
        // The time is taken before the load so a write during it would change it.
        const QDateTime before = QFileInfo(path).lastModified();
        // The recorder is in scope for the load, though its log is not checked here.
        RecordingPlatformUi ui;
        // The default empty-tree mode: the example gives records, so the load succeeds.
        QVERIFY(!LoadEntityFile(path, Tree).Failed());
        QCOMPARE(ReadFileBytes(path), ExampleFile());
        // Same bytes and same modification time: the load neither wrote to the file nor made it
        // anew.
        QCOMPARE(QFileInfo(path).lastModified(), before);
    }

    // Packed values are turned in place in the parsed image: bytes the
    // caller still holds, its own or raw data, keep what they were, and an
    // image given up to the parse reads the same.
    void parseLeavesTheCallersBytes()
    {
        // 0x01020304 is stored in file order and parses to 1,2,3,4.
        const QByteArray file = EntityBlock("x") + EshBlock(1, IntProp("n", 0x01020304));
        // Built from a pointer and size, kept is a deep copy and so a fixed reference for the
        // checks below.
        const QByteArray kept(file.constData(), file.size());
        const auto valueOf = [](const TKIVArr &tree) { return tree.at(0).Children->at(0).Value; };
        const QByteArray turned = Bytes({1, 2, 3, 4});

        // shared is implicitly shared with file; after the parse it must still hold the file's
        // bytes.
        QByteArray shared = file;
        TKIVArr fromShared;
        QVERIFY(ParseEntityImage(shared, fromShared));
        QCOMPARE(shared, kept);
        QCOMPARE(valueOf(fromShared), turned);

        // fromRawData wraps kept's bytes without copying, so a turn in place would show up in
        // kept.
        const QByteArray raw = QByteArray::fromRawData(kept.constData(), kept.size());
        TKIVArr fromRaw;
        QVERIFY(ParseEntityImage(raw, fromRaw));
        QCOMPARE(kept, file);
        QCOMPARE(valueOf(fromRaw), turned);

        // given owns its own copy and is moved into the parse; only the parsed value is checked.
        QByteArray given(file.constData(), file.size());
        TKIVArr fromGiven;
        QVERIFY(ParseEntityImage(std::move(given), fromGiven));
        QCOMPARE(valueOf(fromGiven), turned);
    }
};

// No GUI is needed, so the test runs without a display.
QTEST_GUILESS_MAIN(ReaderTest)
#include "tst_reader.moc"
