// Shape changes settled through the writer and the reader: what is accepted
// comes back as the file would load, what the file cannot hold is refused,
// and copies and paths lead to the right records.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "operations/Address.h"
#include "operations/ShapeEdit.h"
#include "operations/TreeEdit.h"
#include "support/EntBuilder.h"

#include <QTest>

#include <algorithm>
#include <functional>

using namespace kivee;
using namespace kivee::test;

namespace {

// Every byte but the first stays zero. Only byte 0, which the tests reach as "Stats/strength",
// starts at 5, so a change to 6 shows up as exactly one changed byte in the written payload.
QByteArray AttribsPayload()
{
    QByteArray payload(AttribsPayloadSize, '\0');
    payload[0] = 5;  // strength
    return payload;
}

// Obj: Count, Mode[0] { Damage, Inner { Deep } }, Stats <attribs>, Last.
QByteArray Fixture()
{
    // The first argument of EshBlock is the number of properties that follow: Damage and Inner
    // make 2 here, and Count, Mode[0], Stats and Last make 4 below.
    const QByteArray mode = EshBlock(2, IntProp("Damage", 7) + NestedProp("Inner", EshBlock(1, IntProp("Deep", 9))));
    return EntityBlock("Obj")
        + EshBlock(4,
                   IntProp("Count", 1) + NestedProp("Mode[0]", mode)
                       + NestedProp("Stats", AttribsBlock(AttribsPayload())) + StrProp("Last", "end"));
}

// Aborts the whole run with qFatal if the image does not parse, because every later check depends
// on a loaded tree.
TKIVArr Load(const QByteArray &image)
{
    TKIVArr tree;
    if (!ParseEntityImage(image, tree))
        qFatal("fixture does not load");
    return tree;
}

// Resolves a slash-separated address such as "Mode[0]/Inner/Deep" to a record that may be changed.
// It aborts when nothing is found, so callers can always hold a reference.
TKIVRec &At(TKIVArr &tree, const char *address)
{
    TKIVRec *rec = ResolveAddressForChange(tree, QString::fromLatin1(address));
    if (!rec)
        qFatal("no record at %s", address);
    return *rec;
}

// The tree's first record is the entity. Its Children are the top-level rows (Count, Mode[0],
// Stats, Last in the fixture), so this assumes a tree loaded from such an image.
TKIVArr &Rows(TKIVArr &tree)
{
    return *tree.front().Children;
}

using TEdit = std::function<void(TKIVArr &)>;

}  // namespace

class TreeEditTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settles_data();
    void settles();
    // Reuses the same rows, so each edit is checked twice: through SettleTree on a copy and
    // through SettleInPlace on the tree itself.
    void settlesInPlace_data() { settles_data(); }
    void settlesInPlace();
    void changesTakeBack_data();
    void changesTakeBack();
    void placesLeadBack();
    void pathsLeadBack();
    void detachedCopyOutlivesItsTree();
};

void TreeEditTest::settles_data()
{
    QTest::addColumn<TEdit>("edit");
    // Empty: refused. Otherwise the file image of the settled tree.
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("refusal");

    // These pieces must match Fixture byte for byte, because each expected image is assembled from
    // them after the edit is applied.
    const QByteArray mode = EshBlock(2, IntProp("Damage", 7) + NestedProp("Inner", EshBlock(1, IntProp("Deep", 9))));
    const QByteArray count = IntProp("Count", 1), modeProp = NestedProp("Mode[0]", mode),
                     stats = NestedProp("Stats", AttribsBlock(AttribsPayload())), last = StrProp("Last", "end");
    const QByteArray obj = EntityBlock("Obj");

    // Erasing index 0 removes Count, and the property count in the expected image drops from 4 to
    // 3.
    QTest::newRow("delete a row") << TEdit([](TKIVArr &t) { Rows(t).erase(Rows(t).begin()); })
                                  << obj + EshBlock(3, modeProp + stats + last) << QString();
    // Index 1 is Mode[0]. Its copy is moved out of a temporary SharedCopy of the rows and inserted
    // at index 2, so both instances stand side by side and the count becomes 5.
    QTest::newRow("duplicate a block's row, right after it")
        << TEdit([](TKIVArr &t) { Rows(t).insert(Rows(t).begin() + 2, std::move(SharedCopy(Rows(t))[1])); })
        << obj + EshBlock(5, count + modeProp + modeProp + stats + last) << QString();
    // Indices 2 and 3 are Stats and Last, so the expected image writes Last before Stats.
    QTest::newRow("move a row up") << TEdit([](TKIVArr &t) { std::swap(Rows(t)[2], Rows(t)[3]); })
                                   << obj + EshBlock(4, count + modeProp + last + stats) << QString();
    QTest::newRow("rename a nested row") << TEdit([](TKIVArr &t) { At(t, "Mode[0]/Damage").Name = "Harm"; })
                                         << obj
            + EshBlock(4,
                       count
                           + NestedProp(
                               "Mode[0]",
                               EshBlock(2, IntProp("Harm", 7) + NestedProp("Inner", EshBlock(1, IntProp("Deep", 9)))))
                           + stats + last)
                                         << QString();
    // A derived attribute edited before: its value reaches the block's payload.
    QTest::newRow("an edited attribute goes with the change") << TEdit([](TKIVArr &t) {
        // Stats/strength is set to word 6, then pop_back drops Last. The expected image therefore
        // has 3 properties and a Stats payload whose byte 0 is 6 instead of 5.
        At(t, "Stats/strength").Value = BytesFromWord(6);
        Rows(t).pop_back();
    }) << obj + EshBlock(3, count + modeProp + NestedProp("Stats", AttribsBlock([] {
                                                              QByteArray p = AttribsPayload();
                                                              p[0] = 6;
                                                              return p;
                                                          }())))
                                                              << QString();
    // A second block record below one property: the writer writes only the first.
    QTest::newRow("two blocks in one property") << TEdit([](TKIVArr &t) {
        // Stats holds its block record as the only element of Children. Pushing a second copy of
        // it makes the settled tree differ from what loading the written file would give.
        TKIVArr &held = *At(t, "Stats").Children;
        held.push_back(std::move(SharedCopy(held).front()));
    }) << QByteArray() << QStringLiteral("the file would not load back as shown (at Stats)");
    QTest::newRow("a derived attribute removed") << TEdit([](TKIVArr &t) {
        // Stats, then its block record, then that block's records. Erasing the first one removes
        // strength, yet the expected refusal names Stats/perception.
        TKIVArr &attrs = *At(t, "Stats").Children->front().Children;
        attrs.erase(attrs.begin());
    }) << QByteArray() << QStringLiteral("the file would not load back as shown (at Stats/perception)");
}

void TreeEditTest::settles()
{
    QFETCH(TEdit, edit);
    QFETCH(QByteArray, image);
    QFETCH(QString, refusal);

    // The copy is what gets edited. The final comparison checks that the original still writes
    // back as Fixture().
    const TKIVArr original = Load(Fixture());
    TKIVArr edited = SharedCopy(original);
    edit(edited);
    const TSettledTree settled = SettleTree(edited);
    QCOMPARE(settled.Refusal, refusal);
    // A settled tree exists exactly when there is no refusal, so an accepted edit never comes with
    // a message.
    QCOMPARE(settled.Tree.has_value(), refusal.isEmpty());
    if (settled.Tree)
        QCOMPARE(SerialiseArray(*settled.Tree), image);
    // The original is untouched by a change made on its copy.
    QCOMPARE(SerialiseArray(original), Fixture());
}

// The tree settled where it stands is the tree SettleTree gives, and the
// values it set go back.
void TreeEditTest::settlesInPlace()
{
    QFETCH(TEdit, edit);
    QFETCH(QByteArray, image);
    QFETCH(QString, refusal);

    TKIVArr tree = Load(Fixture());
    edit(tree);
    // The SettleTree result is taken before SettleInPlace changes the tree, so it serves as the
    // reference for the record-by-record comparison.
    const TSettledTree copy = SettleTree(tree);
    // Stats' value before settling is read only for accepted edits. After the recorded changes are
    // undone, it must come back.
    const QByteArray stats = refusal.isEmpty() ? At(tree, "Stats").Value : QByteArray();
    const TSettledInPlace settled = SettleInPlace(tree);
    QCOMPARE(settled.Refusal, refusal);
    QCOMPARE(settled.Settled, refusal.isEmpty());
    // On a refusal, only the message and the Settled flag are checked.
    if (!settled.Settled)
        return;
    QCOMPARE(SerialiseArray(tree), image);
    // Record by record what SettleTree gives, the payload of "<attribs>" included.
    const std::function<void(const TKIVArr &, const TKIVArr &)> same = [&](const TKIVArr &a, const TKIVArr &b) {
        QCOMPARE(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            QCOMPARE(a[i].Name, b[i].Name);
            QCOMPARE(a[i].Value, b[i].Value);
            QCOMPARE(a[i].ValueType, b[i].ValueType);
            QCOMPARE(a[i].Kind, b[i].Kind);
            // Both sides must agree on whether a record holds a block before the recursion goes
            // into it.
            QCOMPARE(bool(a[i].Children), bool(b[i].Children));
            if (a[i].Children)
                same(*a[i].Children, *b[i].Children);
        }
    };
    same(tree, *copy.Tree);
    // Walking Changed from the back means that if one place appears twice, its first entry's
    // Before is the value written last.
    for (auto it = settled.Changed.rbegin(); it != settled.Changed.rend(); ++it)
        it->Place.Record()->Value = it->Before;
    QCOMPARE(At(tree, "Stats").Value, stats);
}

namespace {

// A level of records named "0", "1", ...; those named in `nodes` hold a block.
TKIVArr Level(int size, const QList<int> &nodes)
{
    // Each record is named by its index and holds that index as a word value. The records listed
    // in nodes get a one-record block named "Inner".
    TKIVArr level;
    for (int i = 0; i < size; ++i) {
        TKIVRec &rec = level.emplace_back();
        rec.Name = QByteArray::number(i);
        rec.ValueType = 3;
        rec.Value = BytesFromWord(i);
        if (nodes.contains(i)) {
            rec.Children = std::make_unique<TKIVArr>();
            rec.Children->emplace_back().Name = "Inner";
        }
    }
    return level;
}

QByteArrayList Names(const TKIVArr &level)
{
    QByteArrayList names;
    for (const TKIVRec &rec : level)
        names.append(rec.Name);
    return names;
}

}  // namespace

// Each change of a level's records, and its inverse, in one pass: what
// stands where afterwards, and everything back where it was.
void TreeEditTest::changesTakeBack_data()
{
    QTest::addColumn<QList<int>>("picked");
    QTest::addColumn<QByteArrayList>("afterTake");
    QTest::addColumn<QByteArrayList>("afterDuplicate");
    QTest::addColumn<QByteArrayList>("afterUp");
    QTest::addColumn<QByteArrayList>("afterDown");

    // Eight records; 3 and 6 hold blocks, which a move of rows passes over.
    QTest::newRow("one") << QList<int>{4} << QByteArrayList{"0", "1", "2", "3", "5", "6", "7"}
                         << QByteArrayList{"0", "1", "2", "3", "4", "4", "5", "6", "7"}
                         << QByteArrayList{"0", "1", "4", "3", "2", "5", "6", "7"}
                         << QByteArrayList{"0", "1", "2", "3", "5", "4", "6", "7"};
    // Picked 1, 2, 5 among the rows 0 1 2 4 5 7. Up: the run 1 2 goes above 0, and 5 swaps with 4.
    // Down: the run goes below 4, giving 0 4 1 3 2, and 5 swaps with 7 over the block 6.
    QTest::newRow("a run and one apart") << QList<int>{1, 2, 5} << QByteArrayList{"0", "3", "4", "6", "7"}
                                         << QByteArrayList{"0", "1", "1", "2", "2", "3", "4", "5", "5", "6", "7"}
                                         << QByteArrayList{"1", "2", "0", "3", "5", "4", "6", "7"}
                                         << QByteArrayList{"0", "4", "1", "3", "2", "7", "6", "5"};
    // Row 0 cannot go up and row 7 cannot go down. An empty list means the move is refused, both
    // for the step up and for the step down.
    QTest::newRow("first and last") << QList<int>{0, 7} << QByteArrayList{"1", "2", "3", "4", "5", "6"}
                                    << QByteArrayList{"0", "0", "1", "2", "3", "4", "5", "6", "7", "7"}
                                    << QByteArrayList() << QByteArrayList();
    // Picking 3 and 6, which hold blocks, refuses every move. Taking all eight leaves an empty
    // level.
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << QByteArrayList()
                         << QByteArrayList{"0", "0", "1", "1", "2", "2", "3", "3",
                                           "4", "4", "5", "5", "6", "6", "7", "7"}
                         << QByteArrayList() << QByteArrayList();
}

void TreeEditTest::changesTakeBack()
{
    QFETCH(QList<int>, picked);
    QFETCH(QByteArrayList, afterTake);
    QFETCH(QByteArrayList, afterDuplicate);
    QFETCH(QByteArrayList, afterUp);
    QFETCH(QByteArrayList, afterDown);

    const QList<int> nodes{3, 6};
    const QByteArrayList original = Names(Level(8, nodes));
    const std::vector<size_t> indices(picked.begin(), picked.end());

    TKIVArr level = Level(8, nodes);
    // TakeRecords returns the taken records in the order of indices. PutRecords then puts them
    // back at those same indices, which must restore the original order and the blocks.
    std::vector<TKIVRec> taken = TakeRecords(level, indices);
    QCOMPARE(Names(level), afterTake);
    QCOMPARE(taken.size(), indices.size());
    PutRecords(level, indices, std::move(taken));
    QCOMPARE(Names(level), original);
    QVERIFY(level[3].Children && level[6].Children && !level[4].Children);

    // Each copy is placed right after its source. For picked 1, 2, 5 the copies stand at 2, 4, 8,
    // as CopiesAt computes from the indices alone.
    const std::vector<size_t> copies = DuplicateRecords(level, indices);
    QCOMPARE(Names(level), afterDuplicate);
    QCOMPARE(copies, CopiesAt(indices));
    for (size_t i = 0; i < copies.size(); ++i)
        QCOMPARE(level[copies[i]].Name, level[copies[i] - 1].Name);
    // Taking the records at the copies' indices removes just the copies, which must restore the
    // original level before the moves are tried.
    TakeRecords(level, copies);
    QCOMPARE(Names(level), original);

    // Rows: the records without a block.
    std::vector<size_t> slots;
    for (size_t i = 0; i < level.size(); ++i)
        if (!level[i].Children)
            slots.push_back(i);
    // Moves are expected only when no picked record holds a block.
    const bool rowsOnly = std::all_of(indices.begin(), indices.end(), [&](size_t i) { return !level[i].Children; });
    for (int step : {-1, 1}) {
        const QByteArrayList expected = step < 0 ? afterUp : afterDown;
        // MovedSlots predicts the new positions without changing anything, and it must agree with
        // what MoveRecords actually does, including a refusal.
        const std::optional<std::vector<size_t>> where = MovedSlots(slots, indices, step);
        const std::optional<std::vector<size_t>> moved = MoveRecords(level, slots, indices, step);
        QCOMPARE(where, moved);
        QCOMPARE(moved.has_value(), rowsOnly && !expected.isEmpty());
        if (!moved)
            continue;
        QCOMPARE(Names(level), expected);
        // Moving the records from their new positions by the opposite step restores the level, so
        // the step up and the step down both start from the original.
        QVERIFY(MoveRecords(level, slots, *moved, -step));
        QCOMPARE(Names(level), original);
    }
}

// Places of records found in one walk, at every depth.
void TreeEditTest::placesLeadBack()
{
    // The addresses are taken out of tree order and at several depths. A record from a second
    // tree, appended last, must get neither a Level nor a Record.
    TKIVArr tree = Load(Fixture());
    const std::vector<const char *> addresses{"Last", "Mode[0]/Inner/Deep", "Count", "Stats/age", "Mode[0]/Damage"};
    std::vector<const TKIVRec *> records;
    for (const char *address : addresses)
        records.push_back(&At(tree, address));
    const TKIVArr other = Load(Fixture());
    // The const_cast is needed only because At takes a non-const tree; the record's address is all
    // that is kept.
    records.push_back(&At(const_cast<TKIVArr &>(other), "Count"));
    const std::vector<TRecordPlace> places = PlacesOf(tree, records);
    QCOMPARE(places.size(), records.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        QVERIFY2(places[i].Level, addresses[i]);
        QCOMPARE(places[i].Record(), records[i]);
    }
    QCOMPARE(places.back().Level, nullptr);
    QCOMPARE(places.back().Record(), nullptr);
    // Deep is the only record in Inner's block, so its index is 0.
    QCOMPARE(PlaceOf(tree, At(tree, "Mode[0]/Inner/Deep")).Index, size_t(0));
}

void TreeEditTest::pathsLeadBack()
{
    TKIVArr tree = Load(Fixture());
    for (const char *address : {"Count", "Mode[0]/Inner/Deep", "Stats/age", "Last"}) {
        const TKIVRec &rec = At(tree, address);
        const TRecordPath path = PathOf(tree, rec);
        QVERIFY2(!path.empty(), address);
        QCOMPARE(RecordAt(tree, path), &rec);
        // LevelAt returns the level that holds the path's last index, so indexing it with
        // path.back() reaches the same record.
        QCOMPARE(&(*LevelAt(tree, path))[path.back()], &rec);
    }
    const TKIVArr other = Load(Fixture());
    QVERIFY(PathOf(tree, At(const_cast<TKIVArr &>(other), "Count")).empty());
    // The entity holds 4 rows, so index 9 is out of range and gives a null result instead of a
    // record.
    QCOMPARE(RecordAt(tree, {0, 9}), nullptr);
    QCOMPARE(RecordAt(tree, {0, 0, 0}), nullptr);  // Count has no records below it
    QCOMPARE(LevelAt(tree, {}), nullptr);
}

void TreeEditTest::detachedCopyOutlivesItsTree()
{
    TKIVRec copy;
    {
        TKIVArr tree = Load(Fixture());
        // The copy is taken inside the scope, and the tree is destroyed with it. Each check below
        // therefore reads only data the copy owns.
        copy = DetachedCopy(At(tree, "Mode[0]"));
    }
    // The file's image went with its tree (AddressSanitizer sees any read of it).
    QCOMPARE(copy.Name, QByteArray("Mode[0]"));
    const TKIVArr &rows = *copy.Children;
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].Name, QByteArray("Damage"));
    // Damage was written as 7 in the fixture.
    QCOMPARE(WordFromBytes(rows[0].Value), 7);
    QCOMPARE(rows[1].Children->front().Name, QByteArray("Deep"));
}

QTEST_GUILESS_MAIN(TreeEditTest)
#include "tst_treeedit.moc"
