// Shape changes settled through the writer and the reader: what is accepted
// comes back as the file would load, what the file cannot hold is refused,
// and copies and paths lead to the right records.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "operations/Address.h"
#include "operations/TreeEdit.h"
#include "support/EntBuilder.h"

#include <QTest>

#include <functional>

using namespace kivee;
using namespace kivee::test;

namespace {

QByteArray AttribsPayload()
{
    QByteArray payload(AttribsPayloadSize, '\0');
    payload[0] = 5;  // strength
    return payload;
}

// Obj: Count, Mode[0] { Damage, Inner { Deep } }, Stats <attribs>, Last.
QByteArray Fixture()
{
    const QByteArray mode = EshBlock(2, IntProp("Damage", 7) + NestedProp("Inner", EshBlock(1, IntProp("Deep", 9))));
    return EntityBlock("Obj")
        + EshBlock(4,
                   IntProp("Count", 1) + NestedProp("Mode[0]", mode)
                       + NestedProp("Stats", AttribsBlock(AttribsPayload())) + StrProp("Last", "end"));
}

TKIVArr Load(const QByteArray &image)
{
    TKIVArr tree;
    if (!ParseEntityImage(image, tree))
        qFatal("fixture does not load");
    return tree;
}

TKIVRec &At(TKIVArr &tree, const char *address)
{
    TKIVRec *rec = ResolveAddressForChange(tree, QString::fromLatin1(address));
    if (!rec)
        qFatal("no record at %s", address);
    return *rec;
}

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
    void pathsLeadBack();
    void detachedCopyOutlivesItsTree();
};

void TreeEditTest::settles_data()
{
    QTest::addColumn<TEdit>("edit");
    // Empty: refused. Otherwise the file image of the settled tree.
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("refusal");

    const QByteArray mode = EshBlock(2, IntProp("Damage", 7) + NestedProp("Inner", EshBlock(1, IntProp("Deep", 9))));
    const QByteArray count = IntProp("Count", 1), modeProp = NestedProp("Mode[0]", mode),
                     stats = NestedProp("Stats", AttribsBlock(AttribsPayload())), last = StrProp("Last", "end");
    const QByteArray obj = EntityBlock("Obj");

    QTest::newRow("delete a row") << TEdit([](TKIVArr &t) { Rows(t).erase(Rows(t).begin()); })
                                  << obj + EshBlock(3, modeProp + stats + last) << QString();
    QTest::newRow("duplicate a block's row, right after it")
        << TEdit([](TKIVArr &t) { Rows(t).insert(Rows(t).begin() + 2, std::move(SharedCopy(Rows(t))[1])); })
        << obj + EshBlock(5, count + modeProp + modeProp + stats + last) << QString();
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
        TKIVArr &held = *At(t, "Stats").Children;
        held.push_back(std::move(SharedCopy(held).front()));
    }) << QByteArray() << QStringLiteral("the file would not load back as shown (at Stats)");
    QTest::newRow("a derived attribute removed") << TEdit([](TKIVArr &t) {
        TKIVArr &attrs = *At(t, "Stats").Children->front().Children;
        attrs.erase(attrs.begin());
    }) << QByteArray() << QStringLiteral("the file would not load back as shown (at Stats/perception)");
}

void TreeEditTest::settles()
{
    QFETCH(TEdit, edit);
    QFETCH(QByteArray, image);
    QFETCH(QString, refusal);

    const TKIVArr original = Load(Fixture());
    TKIVArr edited = SharedCopy(original);
    edit(edited);
    const TSettledTree settled = SettleTree(edited);
    QCOMPARE(settled.Refusal, refusal);
    QCOMPARE(settled.Tree.has_value(), refusal.isEmpty());
    if (settled.Tree)
        QCOMPARE(SerialiseArray(*settled.Tree), image);
    // The original is untouched by a change made on its copy.
    QCOMPARE(SerialiseArray(original), Fixture());
}

void TreeEditTest::pathsLeadBack()
{
    TKIVArr tree = Load(Fixture());
    for (const char *address : {"Count", "Mode[0]/Inner/Deep", "Stats/age", "Last"}) {
        const TKIVRec &rec = At(tree, address);
        const TRecordPath path = PathOf(tree, rec);
        QVERIFY2(!path.empty(), address);
        QCOMPARE(RecordAt(tree, path), &rec);
        QCOMPARE(&(*LevelAt(tree, path))[path.back()], &rec);
    }
    const TKIVArr other = Load(Fixture());
    QVERIFY(PathOf(tree, At(const_cast<TKIVArr &>(other), "Count")).empty());
    QCOMPARE(RecordAt(tree, {0, 9}), nullptr);
    QCOMPARE(RecordAt(tree, {0, 0, 0}), nullptr);  // Count has no records below it
    QCOMPARE(LevelAt(tree, {}), nullptr);
}

void TreeEditTest::detachedCopyOutlivesItsTree()
{
    TKIVRec copy;
    {
        TKIVArr tree = Load(Fixture());
        copy = DetachedCopy(At(tree, "Mode[0]"));
    }
    // The file's image went with its tree (AddressSanitizer sees any read of it).
    QCOMPARE(copy.Name, QByteArray("Mode[0]"));
    const TKIVArr &rows = *copy.Children;
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].Name, QByteArray("Damage"));
    QCOMPARE(WordFromBytes(rows[0].Value), 7);
    QCOMPARE(rows[1].Children->front().Name, QByteArray("Deep"));
}

QTEST_GUILESS_MAIN(TreeEditTest)
#include "tst_treeedit.moc"
