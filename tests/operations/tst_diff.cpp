// The diff of two trees: which differences it finds, where it says they are,
// and that its records and addresses lead back into the right tree.
#include "entity/ReadFile.h"
#include "operations/Address.h"
#include "operations/Diff.h"
#include "support/EntBuilder.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

using namespace kivee;
using namespace kivee::test;

namespace {

// Builds an entity block of the given block type followed by an ESH block declaring `count`
// properties. Callers pass the number of properties joined in `props`, so adding rows means
// raising the count: three added rows give N + 3 in largeLevelsInFileOrder.
QByteArray File(const QByteArray &props, int count, const QByteArray &type = "Obj")
{
    return EntityBlock(type) + EshBlock(count, props);
}

QByteArray Weapon(const QByteArray &type, qint32 ammo)
{
    // Two properties: the Ammo Usage row and a nested Inner block holding Deep = 9. Rows vary
    // either the type or the ammo, so one diff can show a block-level type change and another a
    // row change two names deep.
    return EntityBlock(type)
        + EshBlock(2, IntProp("Ammo Usage", ammo) + NestedProp("Inner", EshBlock(1, IntProp("Deep", 9))));
}

// One line per entry: kind, address (and B's where it differs), then texts,
// the rows below a block, or the detail.
QString Describe(const TDiffEntry &e)
{
    QString address = e.Address;
    // Only an entry whose B side is spelled differently carries OtherAddress. For example, A's
    // lone "D" is matched to B's "D#1", which prints as "changed D (B: D#1): 5 -> 6".
    if (!e.OtherAddress.isEmpty())
        address += QStringLiteral(" (B: %1)").arg(e.OtherAddress);
    switch (e.Kind) {
    case TDiffKind::Changed:
        return QStringLiteral("changed %1: %2 -> %3").arg(address, e.TextA, e.TextB);
    case TDiffKind::TypeChanged:
        // The arguments are chained one at a time so that the numeric types and texts fill %1..%5
        // in order. An int 7 against a string "7" prints as "type x: 3/7 -> 4/7": the same shown
        // text with different type codes.
        return QStringLiteral("type %1: %2/%3 -> %4/%5")
            .arg(address)
            .arg(e.TypeA)
            .arg(e.TextA)
            .arg(e.TypeB)
            .arg(e.TextB);
    case TDiffKind::OnlyInA:
        return QStringLiteral("- %1 = %2").arg(address, e.TextA);
    case TDiffKind::OnlyInB:
        return QStringLiteral("+ %1 = %2").arg(address, e.TextB);
    case TDiffKind::BlockOnlyInA:
        // Properties is the block's declared count. A Mode[0] built by Weapon gives "(2)", and an
        // empty block gives "(0)".
        return QStringLiteral("-block %1 (%2)").arg(address).arg(e.Properties);
    case TDiffKind::BlockOnlyInB:
        return QStringLiteral("+block %1 (%2)").arg(address).arg(e.Properties);
    case TDiffKind::BlockChanged:
        return QStringLiteral("block %1: %2").arg(address, e.Detail);
    case TDiffKind::Reordered:
        // Only the address is printed. At the top level the address is empty, which leaves the
        // trailing blank in "order ".
        return QStringLiteral("order %1").arg(address);
    }
    // Reached only when Kind matches none of the listed cases.
    return QString();
}

// Swaps the side of the one-sided kinds so that the kinds of a diff of A against B can be compared
// with those of B against A. All other kinds read the same from either side and map to themselves.
TDiffKind Mirrored(TDiffKind k)
{
    switch (k) {
    case TDiffKind::OnlyInA:
        return TDiffKind::OnlyInB;
    case TDiffKind::OnlyInB:
        return TDiffKind::OnlyInA;
    case TDiffKind::BlockOnlyInA:
        return TDiffKind::BlockOnlyInB;
    case TDiffKind::BlockOnlyInB:
        return TDiffKind::BlockOnlyInA;
    default:
        return k;
    }
}

// The record an entry names in `tree` must be the one at its address there.
void CheckLeadsBack(const TKIVArr &tree, const QString &address, const TKIVRec *rec, const QString &what)
{
    // An entry with no record on this side, such as the B side of an OnlyInA entry, has nothing to
    // lead back to.
    if (!rec)
        return;
    const TResolvedAddress r = ResolveAddress(tree, address);
    // Compares pointers, so the entry must point at the record inside `tree` itself, not at an
    // equal record elsewhere. The resolver's message is added to the failure text.
    QVERIFY2(r.Record == rec, qPrintable(what + QStringLiteral(": ") + address + QStringLiteral(" ") + r.Message));
}

}  // namespace

class TestDiff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entries_data();
    void entries();
    void rowsCarryBothSides();
    void largeLevelsInFileOrder();
};

// Each row gives two file images and the Describe lines expected, in entry order, as UTF-8 bytes.
void TestDiff::entries_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QByteArrayList>("expected");  // UTF-8

    const QByteArray three = IntProp("x", 1) + IntProp("y", 2) + IntProp("z", 3);
    QTest::newRow("same") << File(three, 3) << File(three, 3) << QByteArrayList();
    QTest::newRow("one value") << File(three, 3) << File(IntProp("x", 1) + IntProp("y", 5) + IntProp("z", 3), 3)
                               << QByteArrayList{"changed y: 2 -> 5"};
    // A's value holds one Win1252 high byte, while the expected line holds its two-byte UTF-8
    // form. The entry texts are decoded to QString and re-encoded by toUtf8 before comparing.
    QTest::newRow("string value") << File(StrProp("Name", "Caf\xE9"), 1) << File(StrProp("Name", "Cafe"), 1)
                                  << QByteArrayList{"changed Name: Caf\xC3\xA9 -> Cafe"};
    // The shown text is "7" on both sides, so only the type codes 3 and 4 differ. That yields
    // TypeChanged rather than Changed.
    QTest::newRow("type") << File(IntProp("x", 7), 1) << File(StrProp("x", "7"), 1)
                          << QByteArrayList{"type x: 3/7 -> 4/7"};
    // y and w hold the same position, so the removal and the addition are reported there, between
    // the changes to x and z.
    QTest::newRow("only in A and B, in place")
        << File(IntProp("x", 1) + IntProp("y", 2) + IntProp("z", 3), 3)
        << File(IntProp("x", 4) + IntProp("w", 9) + IntProp("z", 6), 3)
        << QByteArrayList{"changed x: 1 -> 4", "- y = 2", "+ w = 9", "changed z: 3 -> 6"};
    QTest::newRow("only in B at the end")
        << File(IntProp("x", 1), 1) << File(IntProp("x", 1) + IntProp("v", 2), 2) << QByteArrayList{"+ v = 2"};

    // Duplicates: the k-th of a name matches the k-th; #N as each file spells it.
    QTest::newRow("duplicate changed") << File(IntProp("D", 1) + IntProp("D", 2), 2)
                                       << File(IntProp("D", 1) + IntProp("D", 3), 2)
                                       << QByteArrayList{"changed D#2: 2 -> 3"};
    // A has a single D, addressed plainly, while B has two, so B's first is "D#1". The first D is
    // matched and changed, and the second is added.
    QTest::newRow("duplicate added") << File(IntProp("D", 5), 1) << File(IntProp("D", 6) + IntProp("D", 7), 2)
                                     << QByteArrayList{"changed D (B: D#1): 5 -> 6", "+ D#2 = 7"};
    // The first D is matched to the first and is unchanged, so only the second is reported
    // removed.
    QTest::newRow("duplicate removed, same value")
        << File(IntProp("D", 5) + IntProp("D", 7), 2) << File(IntProp("D", 5), 1) << QByteArrayList{"- D#2 = 7"};
    // Matching goes by occurrence index, not by value, so swapped values give two changes and no
    // order entry.
    QTest::newRow("duplicates swapped") << File(IntProp("D", 1) + IntProp("x", 0) + IntProp("D", 2), 3)
                                        << File(IntProp("D", 2) + IntProp("x", 0) + IntProp("D", 1), 3)
                                        << QByteArrayList{"changed D#1: 1 -> 2", "changed D#2: 2 -> 1"};
    // The nested node is addressed D#2 although it is the first node named D. The numbering counts
    // rows and nodes of one name together.
    QTest::newRow("row and node share a name")
        << File(IntProp("D", 1) + NestedProp("D", EshBlock(1, IntProp("v", 1))), 2)
        << File(IntProp("D", 1) + NestedProp("D", EshBlock(1, IntProp("v", 2))), 2)
        << QByteArrayList{"changed D#2/v: 1 -> 2"};

    // Reordering: the same fields, so no value is reported, but the level is.
    QTest::newRow("reordered") << File(three, 3) << File(IntProp("z", 3) + IntProp("x", 1) + IntProp("y", 2), 3)
                               << QByteArrayList{"order "};
    // The order entry for the level comes before the value changes found in it.
    QTest::newRow("reordered and changed")
        << File(three, 3) << File(IntProp("y", 2) + IntProp("x", 8) + IntProp("z", 3), 3)
        << QByteArrayList{"order ", "changed x: 1 -> 8"};
    // The reorder is reported at the node, with B's spelling of its address, and B's second, empty
    // D is an added block with 0 properties.
    QTest::newRow("reordered in a nested block")
        << File(NestedProp("D", EshBlock(2, IntProp("x", 1) + IntProp("y", 2))), 1)
        << File(NestedProp("D", EshBlock(2, IntProp("y", 2) + IntProp("x", 1))) + NestedProp("D", EshBlock(0, "")), 2)
        << QByteArrayList{"order D (B: D#1)", "+block D#2 (0)"};

    // Nested blocks.
    const QByteArray mode = NestedProp("Mode[0]", Weapon("weapon", 3));
    // An added block is one entry carrying its property count, not one entry per row inside it.
    QTest::newRow("nested block added") << File(IntProp("x", 1), 1) << File(IntProp("x", 1) + mode, 2)
                                        << QByteArrayList{"+block Mode[0] (2)"};
    QTest::newRow("nested block removed")
        << File(mode + IntProp("x", 1), 2) << File(IntProp("x", 1), 1) << QByteArrayList{"-block Mode[0] (2)"};
    QTest::newRow("value in a nested block") << File(mode, 1) << File(NestedProp("Mode[0]", Weapon("weapon", 4)), 1)
                                             << QByteArrayList{"changed Mode[0]/Ammo Usage: 3 -> 4"};
    // Only the nested entity's type differs, so one BlockChanged entry holds the detail text and
    // nothing inside the block is reported.
    QTest::newRow("nested entity type") << File(mode, 1) << File(NestedProp("Mode[0]", Weapon("gun", 3)), 1)
                                        << QByteArrayList{"block Mode[0]: entity type 'weapon' -> 'gun'"};
    // The top block's entity type differs, and its address is empty, hence "block : ".
    QTest::newRow("top entity type") << File(three, 3) << File(three, 3, "Obk")
                                     << QByteArrayList{"block : entity type 'Obj' -> 'Obk'"};
    // B's entity block carries version byte '3', while File builds the version shown as v2.
    QTest::newRow("block version") << File(three, 3) << EntityBlock("Obj", '3') + EshBlock(3, three)
                                   << QByteArrayList{"block : block <entity> v2 -> <entity> v3"};
    // A row matches a row and a node a node: a block renamed to the name of
    // a row leaves the row's own change in sight.
    QTest::newRow("block takes a row's name")
        << File(NestedProp("Mode", EshBlock(1, IntProp("Cost", 1))) + IntProp("Damage", 42), 2)
        << File(NestedProp("Damage", EshBlock(1, IntProp("Cost", 1))) + IntProp("Damage", 99), 2)
        << QByteArrayList{"-block Mode (1)", "+block Damage#1 (1)", "changed Damage (B: Damage#2): 42 -> 99"};
    // A row and a node never match each other, so a value turning into a block is a removal plus a
    // block addition.
    QTest::newRow("value becomes a block")
        << File(IntProp("F", 3), 1) << File(NestedProp("F", EshBlock(1, IntProp("v", 1))), 1)
        << QByteArrayList{"- F = 3", "+block F (1)"};
    QTest::newRow("empty nested block added")
        << File(IntProp("x", 1), 1) << File(IntProp("x", 1) + NestedProp("E", EshBlock(0, QByteArray())), 2)
        << QByteArrayList{"+block E (0)"};

    // The eight attribute records and the rest of their payload.
    const QByteArray attribs = NestedProp("Attributes", AttribsBlock(I32(6) + I32(7)));
    // The attribute payload is listed as derived records: changing the second 32-bit value from 7
    // to 8 is reported under the record name perception.
    QTest::newRow("attribute record") << File(attribs, 1)
                                      << File(NestedProp("Attributes", AttribsBlock(I32(6) + I32(8))), 1)
                                      << QByteArrayList{"changed Attributes/perception: 7 -> 8"};
    QByteArray otherPayload = I32(6) + I32(7);
    // The payload is padded with zeros to 100 bytes and byte 99 is set to 1. The first two values
    // are unchanged, so only the bytes beyond the records differ, giving "1 byte differ".
    otherPayload.resize(100, '\0');
    otherPayload[99] = 1;
    QTest::newRow("attribs payload beyond the records")
        << File(attribs, 1) << File(NestedProp("Attributes", AttribsBlock(otherPayload)), 1)
        << QByteArrayList{"block Attributes: <attribs> v3 payload: 1 byte differ"};

    // Records no address names still make the trees differ.
    QTest::newRow("esbin") << File(IntProp("x", 1) + StrProp("esbin", "one", 11), 2)
                           << File(IntProp("x", 1) + StrProp("esbin", "two", 11), 2)
                           << QByteArrayList{"block : unlisted record 'esbin' differs"};
    // The actor payload has no address, so the difference is reported at the top level by the
    // property's name.
    QTest::newRow("unlisted nested actor")
        << File(NestedProp("Act", ActorBlock("pay")), 1) << File(NestedProp("Act", ActorBlock("pax")), 1)
        << QByteArrayList{"block : unlisted record 'Act' differs"};
    // An unlisted record that stands among other listed records is a difference.
    QTest::newRow("unlisted record moved")
        << File(NestedProp("Act", ActorBlock("pay")) + IntProp("x", 1) + IntProp("y", 2), 3)
        << File(IntProp("x", 1) + IntProp("y", 9) + NestedProp("Act", ActorBlock("pay")), 3)
        << QByteArrayList{"block : unlisted record 'Act' moved among the listed records", "changed y: 2 -> 9"};
    // Adding w after the unlisted record leaves it among the same neighbours, so only the addition
    // is reported.
    QTest::newRow("unlisted record stays beside its records")
        << File(IntProp("x", 1) + NestedProp("Act", ActorBlock("pay")) + IntProp("y", 2), 3)
        << File(IntProp("x", 1) + NestedProp("Act", ActorBlock("pay")) + IntProp("w", 0) + IntProp("y", 2), 4)
        << QByteArrayList{"+ w = 0"};
}

void TestDiff::entries()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QByteArrayList, expected);
    TKIVArr treeA;
    TKIVArr treeB;
    // Both images must parse before any diffing, or the test stops here.
    QVERIFY(ParseEntityImage(a, treeA));
    QVERIFY(ParseEntityImage(b, treeB));

    const TTreeDiff diff = DiffTrees(treeA, treeB);
    QByteArrayList lines;
    for (const TDiffEntry &e : diff.Entries)
        lines.append(Describe(e).toUtf8());
    QCOMPARE(lines, expected);
    // Built canonically, two files hold equal trees exactly when their bytes are equal.
    QCOMPARE(diff.Same(), a == b);

    for (const TDiffEntry &e : diff.Entries) {
        // For B-only entries Address is B's own address, and the A pointer must be null.
        const bool bSide = e.Kind == TDiffKind::OnlyInB || e.Kind == TDiffKind::BlockOnlyInB;
        CheckLeadsBack(treeA, e.Address, e.A, QStringLiteral("A"));
        // For two-sided entries, B's record is found at OtherAddress when one is given, and
        // otherwise at the same address as A's.
        CheckLeadsBack(treeB, bSide || e.OtherAddress.isEmpty() ? e.Address : e.OtherAddress, e.B, QStringLiteral("B"));
        if (bSide)
            QVERIFY(!e.A);
        // A block-level difference names its nodes, except at the top level.
        if (e.Kind == TDiffKind::BlockChanged || e.Kind == TDiffKind::Reordered)
            QCOMPARE(e.A && e.B, !e.Address.isEmpty());
        if (e.Kind == TDiffKind::OnlyInA || e.Kind == TDiffKind::BlockOnlyInA)
            QVERIFY(!e.B);
    }

    // B against A finds the same differences, seen from the other side.
    const TTreeDiff back = DiffTrees(treeB, treeA);
    // The reverse diff must find exactly as many differences.
    QCOMPARE(back.Entries.size(), diff.Entries.size());
    std::vector<TDiffKind> kinds, mirrored;
    for (const TDiffEntry &e : diff.Entries)
        kinds.push_back(Mirrored(e.Kind));
    for (const TDiffEntry &e : back.Entries)
        mirrored.push_back(e.Kind);
    // Sorting both lists compares the kinds as multisets, so the order of entries in the reverse
    // diff does not matter.
    std::sort(kinds.begin(), kinds.end());
    std::sort(mirrored.begin(), mirrored.end());
    QVERIFY(kinds == mirrored);
}

// A changed row carries both records, their types, exact texts and bytes,
// each from its own side.
void TestDiff::rowsCarryBothSides()
{
    TKIVArr treeA;
    TKIVArr treeB;
    // Packed type 5 values differ only in their last byte, and the strings differ only in a
    // control byte. Both must give Changed entries.
    QVERIFY(ParseEntityImage(
        File(PackedProp("Color1", 5, Bytes({1, 2, 3, 4, 0, 0, 0, 0, 9, 9, 9, 9})) + StrProp("S", "a\x01"), 2), treeA));
    QVERIFY(ParseEntityImage(
        File(PackedProp("Color1", 5, Bytes({1, 2, 3, 4, 0, 0, 0, 0, 9, 9, 9, 8})) + StrProp("S", "a\x02"), 2), treeB));
    const TTreeDiff diff = DiffTrees(treeA, treeB);
    // Exactly the two rows differ: one entry each, in file order, Color1 then S.
    QCOMPARE(diff.Entries.size(), size_t(2));
    for (const TDiffEntry &e : diff.Entries) {
        QCOMPARE(e.Kind, TDiffKind::Changed);
        // Each side points into its own tree, so the two records are distinct objects.
        QVERIFY(e.A && e.B && e.A != e.B);
        QCOMPARE(e.TypeA, e.A->ValueType);
        QCOMPARE(e.TypeB, e.B->ValueType);
        QCOMPARE(e.ValueA, e.A->Value);
        QCOMPARE(e.ValueB, e.B->Value);
        // Texts must be made the same way as display text: FormatValue, then decoded from Win1252.
        QCOMPARE(e.TextA, FromWin1252(FormatValue(*e.A)));
        QCOMPARE(e.TextB, FromWin1252(FormatValue(*e.B)));
        QVERIFY(e.TextA != e.TextB);
    }
    // The control bytes of a string stay as they are (no visible symbols).
    QCOMPARE(diff.Entries[1].TextA, QStringLiteral("a\u0001"));
}

// Many records of a level, a few changed and added: entries come in file
// order, and the walk is not quadratic in the level's size.
void TestDiff::largeLevelsInFileOrder()
{
    constexpr int N = 50000;
    QByteArray a, b;
    for (int i = 0; i < N; ++i) {
        const QByteArray name = "p" + QByteArray::number(i);
        a += IntProp(name, i);
        // Every 10000th value is negated. For i = 0, -0 equals 0, so p0 is unchanged and only
        // p10000 to p40000 change: four entries.
        b += IntProp(name, i % 10000 == 0 ? -i : i);
        // The condition holds for i = 1, 20001 and 40001, so three new rows are inserted, each
        // just after its p row. This is why B's count is N + 3.
        if (i % 20000 == 1)
            b += IntProp("new" + QByteArray::number(i), 1);
    }
    TKIVArr treeA, treeB;
    QVERIFY(ParseEntityImage(File(a, N), treeA));
    QVERIFY(ParseEntityImage(File(b, N + 3), treeB));
    QElapsedTimer timer;
    timer.start();
    const TTreeDiff diff = DiffTrees(treeA, treeB);
    // A fixed time budget of five seconds for the whole diff. The failure message names the size
    // that was diffed.
    QVERIFY2(timer.elapsed() < 5000, "diff of two levels of 50,000 records");
    QByteArrayList lines;
    for (const TDiffEntry &e : diff.Entries)
        lines.append(Describe(e).toUtf8());
    const QByteArrayList expected{
        "+ new1 = 1",     "changed p10000: 10000 -> -10000", "changed p20000: 20000 -> -20000",
        "+ new20001 = 1", "changed p30000: 30000 -> -30000", "changed p40000: 40000 -> -40000",
        "+ new40001 = 1"};
    // Additions and changes interleave as they occur in the file, not grouped by kind.
    QCOMPARE(lines, expected);
}

QTEST_GUILESS_MAIN(TestDiff)
#include "tst_diff.moc"
