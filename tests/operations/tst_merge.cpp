// The merge plan of several mods against one base: which changes combine,
// which conflict, which are refused as shape changes, and what a preference
// makes of a conflict.
#include "entity/ReadFile.h"
#include "operations/Address.h"
#include "operations/Merge.h"
#include "support/EntBuilder.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QTest>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// a = 1, b = 2, s = "x", and n holding c = 3.
QByteArray BaseFile()
{
    return EntityBlock("Obj")
        + EshBlock(4,
                   IntProp("a", 1) + IntProp("b", 2) + StrProp("s", "x")
                       + NestedProp("n", EshBlock(1, IntProp("c", 3))));
}

TKIVArr Tree(const QByteArray &image)
{
    TKIVArr tree;
    if (!ParseEntityImage(image, tree))
        qFatal("the fixture does not load");
    return tree;
}

// Edits separated by ";": "ADDR=N" stores the integer N, "ADDR~TEXT" makes
// the property a string holding TEXT, "-NAME" removes a top-level record.
void Edit(TKIVArr &tree, const QString &edits)
{
    for (const QString &op : edits.split(u';', Qt::SkipEmptyParts)) {
        if (op.startsWith(u'-')) {
            TKIVArr &top = *tree.front().Children;
            const QByteArray name = op.mid(1).toLatin1();
            const auto at = std::find_if(top.begin(), top.end(), [&name](const TKIVRec &r) { return r.Name == name; });
            QVERIFY(at != top.end());
            top.erase(at);
            continue;
        }
        const bool text = op.contains(u'~');
        const QStringList parts = op.split(text ? u'~' : u'=');
        TKIVRec *rec = ResolveAddressForChange(tree, parts[0]);
        QVERIFY2(rec, qPrintable(op));
        rec->ValueType = text ? 4 : 3;
        rec->Value = text ? parts[1].toLatin1() : BytesFromWord(parts[1].toInt());
    }
}

// Every row of the tree as "ADDRESS [TYPE] = TEXT", to compare trees by.
QStringList Rows(const TKIVArr &tree)
{
    QStringList rows;
    ForEachAddress(tree, [&rows](const QString &address, const TKIVRec &rec) {
        rows.append(u"%1 [%2] = %3"_s.arg(address).arg(rec.ValueType).arg(FromWin1252(FormatValue(rec))));
    });
    return rows;
}

struct Merged {
    TMergePlan Plan;
    QStringList Rows;  // the base with the plan's edits made
    QStringList Expected;  // the base with `expected` made
};

Merged Run(const QStringList &modEdits, const QString &expected, const std::optional<TMergePreference> &prefer = {})
{
    const TKIVArr base = Tree(BaseFile());
    std::vector<TKIVArr> mods;
    for (const QString &edits : modEdits) {
        mods.push_back(Tree(BaseFile()));
        Edit(mods.back(), edits);
    }
    std::vector<const TKIVArr *> trees;
    for (const TKIVArr &m : mods)
        trees.push_back(&m);
    Merged m;
    m.Plan = PlanMerge(base, trees);
    if (prefer)
        PreferInConflicts(m.Plan, *prefer);
    TKIVArr merged = Tree(BaseFile());
    for (const TMergeEdit &e : MergeEdits(m.Plan))
        if (const QString problem = ApplyMergeEdit(merged, e); !problem.isEmpty())
            qWarning("%s: %s", qPrintable(e.Address), qPrintable(problem));
    m.Rows = Rows(merged);
    TKIVArr want = Tree(BaseFile());
    Edit(want, expected);
    m.Expected = Rows(want);
    return m;
}

}  // namespace

class TestMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plan_data()
    {
        QTest::addColumn<QStringList>("mods");
        QTest::addColumn<int>("conflicts");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QString>("expected");  // the merge with open conflicts left at the base

        QTest::newRow("different addresses") << QStringList{u"a=5"_s, u"b=7"_s} << 0 << 0 << u"a=5;b=7"_s;
        QTest::newRow("same change twice is one") << QStringList{u"a=5"_s, u"a=5;b=7"_s} << 0 << 0 << u"a=5;b=7"_s;
        QTest::newRow("different values conflict") << QStringList{u"a=5;b=7"_s, u"a=6"_s} << 1 << 0 << u"b=7"_s;
        QTest::newRow("type change merges") << QStringList{u"a~hi"_s, u"b=7"_s} << 0 << 0 << u"a~hi;b=7"_s;
        QTest::newRow("type against value conflicts") << QStringList{u"a~hi"_s, u"a=6"_s} << 1 << 0 << u""_s;
        QTest::newRow("nested value") << QStringList{u"n/c=9"_s, u"s~y"_s} << 0 << 0 << u"n/c=9;s~y"_s;
        QTest::newRow("block removed where another changes") << QStringList{u"-n"_s, u"n/c=9"_s} << 1 << 0 << u""_s;
        QTest::newRow("property removed where another changes") << QStringList{u"b=7"_s, u"-b"_s} << 1 << 0 << u""_s;
        QTest::newRow("removal alone is a shape change") << QStringList{u"-a"_s, u"b=7"_s} << 0 << 1 << u"b=7"_s;
        QTest::newRow("three mods combine")
            << QStringList{u"a=5"_s, u"a=5;b=8"_s, u"n/c=9;b=8"_s} << 0 << 0 << u"a=5;b=8;n/c=9"_s;
        QTest::newRow("three mods, two conflict")
            << QStringList{u"a=5"_s, u"b=8"_s, u"a=6;s~z"_s} << 1 << 0 << u"b=8;s~z"_s;
        QTest::newRow("a mod back at the base changes nothing")
            << QStringList{u"a=1"_s, u"a=5"_s} << 0 << 0 << u"a=5"_s;
    }

    void plan()
    {
        QFETCH(QStringList, mods);
        QFETCH(int, conflicts);
        QFETCH(int, refusals);
        QFETCH(QString, expected);
        const Merged m = Run(mods, expected);
        QCOMPARE(m.Plan.Conflicts(), conflicts);
        QCOMPARE(m.Plan.Open(), conflicts);
        QCOMPARE(int(m.Plan.Refusals.size()), refusals);
        QCOMPARE(m.Rows, m.Expected);
    }

    // Each conflict names the base and every side that changes it, and no other.
    void conflictSides()
    {
        const Merged m = Run({u"a=5"_s, u"b=8"_s, u"a~six"_s}, u"b=8"_s);
        QCOMPARE(m.Plan.Addresses.size(), size_t(2));
        const TMergeAddress &a = m.Plan.Addresses.front();
        QCOMPARE(a.Address, u"a"_s);
        QVERIFY(a.Conflict);
        QCOMPARE(a.Base.Text, u"1"_s);
        QCOMPARE(a.Sides.size(), size_t(2));
        QCOMPARE(a.Sides[0].Mod, 0);
        QCOMPARE(a.Sides[0].Value.Text, u"5"_s);
        QCOMPARE(a.Sides[1].Mod, 2);
        QCOMPARE(a.Sides[1].Value.Type, 4);
        QCOMPARE(a.Sides[1].Value.Text, u"six"_s);
        QVERIFY(!m.Plan.Addresses.back().Conflict);
    }

    void preference_data()
    {
        QTest::addColumn<QStringList>("mods");
        QTest::addColumn<int>("which");  // TMergePreference::Kind
        QTest::addColumn<int>("mod");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("refusals");

        const int first = int(TMergePreference::Kind::First);
        const int last = int(TMergePreference::Kind::Last);
        const int named = int(TMergePreference::Kind::Mod);
        const QStringList three{u"a=5"_s, u"a=6"_s, u"a=7;b=8"_s};
        QTest::newRow("first") << three << first << 0 << u"a=5;b=8"_s << 0;
        QTest::newRow("last") << three << last << 0 << u"a=7;b=8"_s << 0;
        QTest::newRow("mod 2") << three << named << 1 << u"a=6;b=8"_s << 0;
        QTest::newRow("named mod does not change it: the last")
            << QStringList{u"a=5"_s, u"b=8"_s, u"a=7"_s} << named << 1 << u"a=7;b=8"_s << 0;
        QTest::newRow("changer wins over a removal")
            << QStringList{u"-n"_s, u"n/c=9"_s} << last << 0 << u"n/c=9"_s << 0;
        QTest::newRow("a removal that wins is refused") << QStringList{u"-n"_s, u"n/c=9"_s} << first << 0 << u""_s << 1;
    }

    void preference()
    {
        QFETCH(QStringList, mods);
        QFETCH(int, which);
        QFETCH(int, mod);
        QFETCH(QString, expected);
        QFETCH(int, refusals);
        const Merged m = Run(mods, expected, TMergePreference{TMergePreference::Kind(which), mod});
        QCOMPARE(m.Plan.Open(), 0);
        QCOMPARE(int(m.Plan.Refusals.size()), refusals);
        if (refusals == 0)
            QCOMPARE(m.Rows, m.Expected);
    }

    // A change to a record no address names (the payload of an actor block a
    // property holds) is refused by the record's name, never lost; another
    // mod's value change is still planned.
    void unlistedChangeRefused()
    {
        const auto file = [](const QByteArray &payload, qint32 a) {
            return EntityBlock("Obj") + EshBlock(2, IntProp("a", a) + NestedProp("Act", ActorBlock(payload)));
        };
        const TKIVArr base = Tree(file("pay", 1));
        const TKIVArr actor = Tree(file("pax", 1));
        const TKIVArr value = Tree(file("pay", 5));
        const TMergePlan plan = PlanMerge(base, {&actor, &value});
        QCOMPARE(plan.Refusals.size(), size_t(1));
        QCOMPARE(plan.Refusals.front().Mod, 0);
        QCOMPARE(plan.Refusals.front().Reason, u"unlisted record 'Act' differs"_s);
        QCOMPARE(plan.Addresses.size(), size_t(1));
        QCOMPARE(plan.Addresses.front().Address, u"a"_s);
    }

    // An edit whose address the tree does not hold, or whose bytes do not
    // fit the type, says why and leaves the record as it was.
    void editRefused()
    {
        TKIVArr tree = Tree(BaseFile());
        QVERIFY(!ApplyMergeEdit(tree, {u"zz"_s, 3, BytesFromWord(1)}).isEmpty());
        QVERIFY(!ApplyMergeEdit(tree, {u"a"_s, 3, QByteArray("abc")}).isEmpty());
        const TKIVRec *a = ResolveAddress(tree, u"a"_s).Record;
        QCOMPARE(a->ValueType, 3);
        QCOMPARE(a->Value, BytesFromWord(1));
    }
};

QTEST_APPLESS_MAIN(TestMerge)
#include "tst_merge.moc"
