// patch make, patch apply and diff over records added, removed, renamed and
// moved, run as a process: a patch takes A to exactly B's bytes, finds its
// places in a third file by the records beside them, and leaves a file alone
// where a place or a record is gone; a patch that could not give B is not
// written, a patch applied twice changes nothing the second time, and a
// patch of the deepest file reads back.
#include "entity/BlockDepth.h"
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// An entity of type "Obj" holding `props` in order.
QByteArray Obj(const QList<QByteArray> &props)
{
    // The record count written into the block comes from the list's size, so it always matches the
    // records joined after it; join() without a separator puts their bytes end to end, and Obj({X,
    // Y}) holds x then y.
    return EntityBlock("Obj") + EshBlock(qint32(props.size()), props.join());
}

QByteArray Mode(qint32 ammo)
{
    // A record named Mode holding a "weapon" entity with two records, Ammo and Rate 5; only Ammo
    // varies, so Mode(7) and Mode(8) differ in one value at one place inside the block.
    return NestedProp("Mode", EntityBlock("weapon") + EshBlock(2, IntProp("Ammo", ammo) + IntProp("Rate", 5)));
}

// Four Integer records with distinct names and values; the rows below combine them in different
// orders, so each case differs from another only in which records stand where.
const QByteArray X = IntProp("x", 1);
const QByteArray Y = IntProp("y", 2);
const QByteArray Z = IntProp("z", 3);
const QByteArray W = IntProp("w", 4);

QStringList Kinds(const QByteArray &patch)
{
    QStringList kinds;
    // A change without "kind" counts as "value", so a patch holding only value changes lists
    // "value" for each; text that is no JSON gives a null document and so an empty list.
    for (const QJsonValue &c : QJsonDocument::fromJson(patch).object().value(QLatin1String("changes")).toArray())
        kinds.append(c.toObject().value(QLatin1String("kind")).toString(QStringLiteral("value")));
    return kinds;
}

// Blocks of records nested `levels` deep, one record holding the next block,
// `deepest` the records of the last one.
QByteArray Chain(int levels, const QByteArray &deepest, int count)
{
    // The innermost block holds the `count` records; each further pass wraps the block built so
    // far in a one-record block under a record "n". Chain(3, X, 1) gives three blocks, X in the
    // last; a `levels` of 1 or less gives the innermost block alone.
    QByteArray inner = EshBlock(count, deepest);
    for (int level = 1; level < levels; ++level)
        inner = EshBlock(1, NestedProp("n", inner));
    return inner;
}

// A file whose deepest block is `depth` deep (the entity block is 1 deep).
QByteArray Deep(int depth, const QByteArray &deepest, int count)
{
    // The entity block counts as the first level, so the chain gets one level less: Deep(4, X, 1)
    // is the entity block and three nested blocks, X in the fourth level.
    return EntityBlock("Obj") + Chain(depth - 1, deepest, count);
}

// A small random tree and random edits of it, for round trips.
struct TRec {
    // Int and Str are rows holding Value, Actor a record holding an actor block, and Node a record
    // holding a block of Children; only Node reads Children.
    enum Kind { Int, Str, Node, Actor } K = Int;
    QByteArray Name;
    qint32 Value = 0;
    std::vector<TRec> Children;

    QByteArray Bytes() const
    {
        switch (K) {
        case Int:
            return IntProp(Name, Value);
        case Str:
            // The number is written as text, so an Int and a Str record with the same Value hold
            // the same value in different types, and flipping K in EditLevel changes the type
            // alone.
            return StrProp(Name, QByteArray::number(Value));
        case Actor:
            return NestedProp(Name, ActorBlock("pay" + QByteArray::number(Value)));
        case Node: {
            QByteArray inner;
            for (const TRec &c : Children)
                inner += c.Bytes();
            // The block's count comes from Children.size(), so a Node keeps a correct count
            // through every insert and erase an edit makes.
            return NestedProp(Name, EshBlock(qint32(Children.size()), inner));
        }
        }
        // Reached only for a K outside the four kinds listed; it gives no bytes.
        return {};
    }
};

// The top-level records of one "Obj" entity, in the vector's order, so two trees that differ only
// in order give files that differ only in order.
QByteArray FileOf(const std::vector<TRec> &recs)
{
    QList<QByteArray> props;
    for (const TRec &r : recs)
        props.append(r.Bytes());
    return Obj(props);
}

// Built on one seeded generator: the same seed draws the same trees and edits in the same order,
// so a failing round can be rebuilt from its number.
class TRandomTrees {
public:
    explicit TRandomTrees(quint32 seed) : m_random(seed) { }

    // One to six records; `depth` only decides whether Record may make a Node, which keeps trees
    // to three levels of blocks below the entity.
    std::vector<TRec> Level(int depth)
    {
        std::vector<TRec> out;
        // bounded(1, 7) leaves out the upper bound: 1 to 6.
        const int n = int(m_random.bounded(1, 7));
        for (int i = 0; i < n; ++i)
            out.push_back(Record(depth));
        return out;
    }

    // One to four edits anywhere in the tree: values, types, names, order,
    // records added and removed, blocks and the unlisted records among them.
    void Edit(std::vector<TRec> &top)
    {
        // One to four edits; each walks down from the top afresh, so a later edit sees and may
        // undo an earlier one.
        const int edits = int(m_random.bounded(1, 5));
        for (int e = 0; e < edits; ++e) {
            // The walk starts at the top and at each level either stops or steps into one of that
            // level's Node records, picked with equal chance.
            std::vector<TRec> *level = &top;
            while (true) {
                std::vector<TRec *> nodes;
                for (TRec &r : *level)
                    if (r.K == TRec::Node)
                        nodes.push_back(&r);
                // A level without blocks ends the walk, and otherwise a coin decides, so about
                // half of all edits land at the top level.
                if (nodes.empty() || m_random.bounded(2) == 0)
                    break;
                level = &nodes[m_random.bounded(int(nodes.size()))]->Children;
            }
            // The level reached may be an empty Node block; EditLevel then adds a record to it.
            EditLevel(*level);
        }
    }

private:
    // Names come from five letters, a to e, so records with the same name at one level are common;
    // values are 0 to 3.
    TRec Record(int depth)
    {
        TRec r;
        r.Name = QByteArray(1, char('a' + m_random.bounded(5)));
        r.Value = qint32(m_random.bounded(4));
        // Of ten draws, 0 to 4 give Int, 5 and 6 Str, 7 Actor, 8 and 9 Node; below depth 2 only
        // eight are drawn, so no Node is made at depth 2 or deeper.
        const int kind = int(m_random.bounded(depth < 2 ? 10 : 8));
        r.K = kind < 5 ? TRec::Int : kind < 7 ? TRec::Str : kind < 8 ? TRec::Actor : TRec::Node;
        if (r.K == TRec::Node)
            r.Children = Level(depth + 1);
        return r;
    }

    void EditLevel(std::vector<TRec> &level)
    {
        // An empty level gets one new record; depth 2 keeps it from being a Node.
        if (level.empty()) {
            level.push_back(Record(2));
            return;
        }
        // Picked before the kind of edit; an insert of a new record (case 5) ignores it.
        const size_t i = m_random.bounded(quint32(level.size()));
        TRec &r = level[i];
        switch (m_random.bounded(8)) {
        case 0:
            // Adds 1 to 3, so the value always changes.
            r.Value += 1 + qint32(m_random.bounded(3));
            break;
        case 1:
            // Only rows swap between Integer and string; on an Actor or Node this edit changes
            // nothing.
            if (r.K == TRec::Int || r.K == TRec::Str)
                r.K = r.K == TRec::Int ? TRec::Str : TRec::Int;
            break;
        case 2:
            // Six letters here against five in Record: 'f' gives a name no record had, and the old
            // name may be drawn again, which changes nothing.
            r.Name = QByteArray(1, char('a' + m_random.bounded(6)));
            break;
        case 3:
        case 4: {
            // Copied before the erase, since `r` refers into the vector and no longer names this
            // record once it is erased; two of the eight cases move, so moves come twice as often
            // as each other edit.
            TRec moved = r;
            level.erase(level.begin() + qsizetype(i));
            // After the erase the level holds one record less; any of its size + 1 places may be
            // drawn, the old one as well.
            level.insert(level.begin() + qsizetype(m_random.bounded(quint32(level.size() + 1))), moved);
            break;
        }
        case 5:
            // Any place from the front to after the last record.
            level.insert(level.begin() + qsizetype(m_random.bounded(quint32(level.size() + 1))), Record(2));
            break;
        case 6:
            // Removes the record with all it holds when it is a Node.
            level.erase(level.begin() + qsizetype(i));
            break;
        case 7:
            // A copy of the record goes in just before it, so two equal records stand side by
            // side.
            level.insert(level.begin() + qsizetype(i), r);
            break;
        }
    }

    QRandomGenerator m_random;
};

qint64 ModifiedNs(const QString &path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Seconds and nanoseconds together, so a write within the same second as the recorded time
    // still shows; -1 when stat fails.
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

// Every slot runs kivee-ent as a process on files in m_dir; Write and Make reuse fixed names
// there, so each run overwrites the files the last one left.
class TestPatchShape : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every Write depends on the directory existing.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void makeApplyGivesB_data();
    void makeApplyGivesB();
    void thirdFile_data();
    void thirdFile();
    void conflicts_data();
    void conflicts();
    void versionOnePatch();
    void diffLines_data();
    void diffLines();
    void notCarried_data();
    void notCarried();
    void appliedTwice_data();
    void appliedTwice();
    void deepestFile_data();
    void deepestFile();
    void randomRoundTrips();

private:
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        // An empty path when the write fails; Make's callers check for that.
        return WriteFileBytes(path, bytes) ? path : QString();
    }
    // patch make A B, checked to succeed; the patch's path.
    QString Make(const QByteArray &a, const QByteArray &b, QByteArray *json = nullptr)
    {
        // a.ent and b.ent are written anew on each call, so only the last pair made is on disk.
        const KiveeEntResult made = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("make"),
                                                 Write(QStringLiteral("a.ent"), a), Write(QStringLiteral("b.ent"), b)});
        // The error text is shown here, since the callers see only an empty path.
        if (made.Code != 0)
            qWarning("%s", made.Err.constData());
        if (json)
            *json = made.Out;
        // The patch is standard output taken whole and written only when make succeeds.
        return made.Code == 0 ? Write(QStringLiteral("p.json"), made.Out) : QString();
    }

    // One directory for the whole test case, valid from initTestCase to the object's end.
    QTemporaryDir m_dir;
};

// Each row: A, B, and the kind of every change the patch lists, in order.
void TestPatchShape::makeApplyGivesB_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QStringList>("kinds");

    // Shared so that the duplicated and removed blocks are byte for byte the same as the one in A.
    const QByteArray mode = Mode(7);
    QTest::newRow("added") << Obj({X, Y}) << Obj({X, Z, Y}) << QStringList{u"added"_s};
    QTest::newRow("added first") << Obj({X, Y}) << Obj({Z, X, Y}) << QStringList{u"added"_s};
    QTest::newRow("added last") << Obj({X, Y}) << Obj({X, Y, Z}) << QStringList{u"added"_s};
    QTest::newRow("removed") << Obj({X, Y, Z}) << Obj({X, Z}) << QStringList{u"removed"_s};
    QTest::newRow("renamed") << Obj({X, Y, Z}) << Obj({X, IntProp("yy", 2), Z}) << QStringList{u"renamed"_s};
    // Y goes to the end, which shifts Z and W too, yet the patch lists a single moved change.
    QTest::newRow("moved") << Obj({X, Y, Z, W}) << Obj({X, Z, W, Y}) << QStringList{u"moved"_s};
    QTest::newRow("moved first") << Obj({X, Y, Z, W}) << Obj({W, X, Y, Z}) << QStringList{u"moved"_s};
    // A second, identical block shows as one addition.
    QTest::newRow("nested block duplicated") << Obj({X, mode, Y}) << Obj({X, mode, mode, Y}) << QStringList{u"added"_s};
    QTest::newRow("row in a nested block")
        << Obj({X, Mode(7)})
        << Obj({X,
                NestedProp("Mode", EntityBlock("weapon") + EshBlock(3, IntProp("Ammo", 7) + Z + IntProp("Rate", 5)))})
        << QStringList{u"added"_s};
    QTest::newRow("nested block removed") << Obj({X, mode, Y}) << Obj({X, Y}) << QStringList{u"removed"_s};
    // A rename needs the same value and place; otherwise a record goes and another comes.
    QTest::newRow("renamed and changed") << Obj({X, Y}) << Obj({X, IntProp("yy", 9)})
                                         << QStringList{u"removed"_s, u"added"_s};
    // A string row and a block under the same name are not one record renamed or changed: one
    // goes, the other comes.
    QTest::newRow("row becomes a block") << Obj({X, StrProp("Mode", "text")}) << Obj({X, mode})
                                         << QStringList{u"removed"_s, u"added"_s};
    // A block renamed to the name of a row: the row's value changes as well.
    QTest::newRow("block takes a row's name")
        << Obj({NestedProp("Mode", EshBlock(1, IntProp("Cost", 1))), IntProp("Damage", 42)})
        << Obj({NestedProp("Damage", EshBlock(1, IntProp("Cost", 1))), IntProp("Damage", 99)})
        << QStringList{u"value"_s, u"renamed"_s};
    // One change of each kind, in the order the patch lists them: x's value 1 -> 5, z to zz, y
    // gone, a move and the record "new" added.
    QTest::newRow("all at once, with a value")
        << Obj({X, Y, Z, W, mode}) << Obj({IntProp("x", 5), mode, IntProp("zz", 3), W, IntProp("new", 0)})
        << QStringList{u"value"_s, u"renamed"_s, u"removed"_s, u"moved"_s, u"added"_s};
}

// The patch must be of version 2, list the expected kinds, turn a copy of A into B's exact bytes,
// and leave a file the strict check accepts.
void TestPatchShape::makeApplyGivesB()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QStringList, kinds);
    QByteArray json;
    const QString patch = Make(a, b, &json);
    QVERIFY(!patch.isEmpty());
    // Patches with records added, removed, renamed or moved carry version 2; versionOnePatch shows
    // that version 1 still applies.
    QCOMPARE(QJsonDocument::fromJson(json).object().value(QLatin1String("version")).toInt(), 2);
    QCOMPARE(Kinds(json), kinds);
    // A separate copy, so the patch is applied to a file it was not made from.
    const QString copy = Write(QStringLiteral("copy.ent"), a);
    const KiveeEntResult applied = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("apply"), patch, copy});
    QVERIFY2(applied.Code == 0, applied.Err.constData());
    QCOMPARE(ReadFileBytes(copy), b);
    const KiveeEntResult check = RunKiveeEnt({QStringLiteral("check"), QStringLiteral("--strict"), copy});
    QVERIFY2(check.Code == 0, (check.Out + check.Err).constData());
}

// The third file holds A's records among others; `expected` is what applying the A -> B patch to
// it must give.
void TestPatchShape::thirdFile_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QByteArray>("third");
    QTest::addColumn<QByteArray>("expected");

    // Records neither A nor B holds, for the patch to step around.
    const QByteArray o1 = IntProp("other1", 10);
    const QByteArray o2 = IntProp("other2", 20);
    // Z follows X in B, so in the third file it goes right after X, before o2.
    QTest::newRow("added after its predecessor")
        << Obj({X, Y}) << Obj({X, Z, Y}) << Obj({o1, X, o2, Y}) << Obj({o1, X, Z, o2, Y});
    // X is gone, so Z goes just before Y, its successor in B.
    QTest::newRow("added before its successor when the predecessor is gone")
        << Obj({X, Y}) << Obj({X, Z, Y}) << Obj({o1, o2, Y}) << Obj({o1, o2, Z, Y});
    // X follows Z in B; it leaves its place after o1's left and goes after Z, before o2.
    QTest::newRow("moved after its predecessor")
        << Obj({X, Y, Z}) << Obj({Y, Z, X}) << Obj({X, o1, Y, Z, o2}) << Obj({o1, Y, Z, X, o2});
    // Only y goes; the records around it stay in their order.
    QTest::newRow("removed among others") << Obj({X, Y, Z}) << Obj({X, Z}) << Obj({o1, X, Y, o2}) << Obj({o1, X, o2});
    // y is found by its name and value although it stands first here, not second.
    QTest::newRow("renamed among others")
        << Obj({X, Y}) << Obj({X, IntProp("yy", 2)}) << Obj({Y, o1}) << Obj({IntProp("yy", 2), o1});
}

void TestPatchShape::thirdFile()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QByteArray, third);
    QFETCH(QByteArray, expected);
    const QString patch = Make(a, b);
    QVERIFY(!patch.isEmpty());
    const QString file = Write(QStringLiteral("third.ent"), third);
    const KiveeEntResult applied = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("apply"), patch, file});
    QVERIFY2(applied.Code == 0, applied.Err.constData());
    QCOMPARE(ReadFileBytes(file), expected);
}

void TestPatchShape::conflicts_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QByteArray>("expected");  // the target afterwards
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("err");

    const QByteArray o1 = IntProp("other1", 10);
    const QByteArray changedY = IntProp("y", 99);
    // z's neighbours in B are x and y; a file holding neither has no place to put it.
    const QByteArray placeGone = "z: conflict: neither record beside its place is there";
    QTest::newRow("add, place gone") << Obj({X, Y}) << Obj({X, Z, Y}) << Obj({o1}) << false << Obj({o1}) << 1
                                     << placeGone;
    // With --force a record whose place is gone goes at the end of its block.
    QTest::newRow("add, place gone, forced")
        << Obj({X, Y}) << Obj({X, Z, Y}) << Obj({o1}) << true << Obj({o1, Z}) << 0 << QByteArray();
    // x moves after z, and the target holds neither z nor y.
    QTest::newRow("move, place gone") << Obj({X, Y, Z}) << Obj({Y, Z, X}) << Obj({X, o1}) << false << Obj({X, o1}) << 1
                                      << QByteArray("x: conflict: neither record beside");
    QTest::newRow("move, place gone, forced")
        << Obj({X, Y, Z}) << Obj({Y, Z, X}) << Obj({X, o1}) << true << Obj({o1, X}) << 0 << QByteArray();
    // A record that is gone cannot be removed, renamed or moved, with --force or without: the file
    // stays as it was and the run exits 1 in both cases.
    for (const bool force : {false, true}) {
        const char *forced = force ? ", forced" : "";
        QTest::addRow("remove, record gone%s", forced)
            << Obj({X, Y}) << Obj({X}) << Obj({X, o1}) << force << Obj({X, o1}) << 1 << QByteArray("y: conflict: ");
        QTest::addRow("rename, record gone%s", forced) << Obj({X, Y}) << Obj({X, IntProp("yy", 2)}) << Obj({X}) << force
                                                       << Obj({X}) << 1 << QByteArray("y: conflict: ");
        QTest::addRow("move, record gone%s", forced) << Obj({X, Y, Z}) << Obj({Y, Z, X}) << Obj({Y, Z}) << force
                                                     << Obj({Y, Z}) << 1 << QByteArray("x: conflict: ");
    }
    QTest::newRow("remove, record changed")
        << Obj({X, Y}) << Obj({X}) << Obj({X, changedY}) << false << Obj({X, changedY}) << 1
        << QByteArray("y: conflict: the record differs from the one the patch removes");
    // With --force the record is removed although its value differs.
    QTest::newRow("remove, record changed, forced")
        << Obj({X, Y}) << Obj({X}) << Obj({X, changedY}) << true << Obj({X}) << 0 << QByteArray();
    QTest::newRow("rename, record changed")
        << Obj({X, Y}) << Obj({X, IntProp("yy", 2)}) << Obj({X, changedY}) << false << Obj({X, changedY}) << 1
        << QByteArray("y: conflict: the record differs from the one the patch renames");
    // Even with --force nothing is added when the block itself is missing.
    QTest::newRow("add, block gone")
        << Obj({X, Mode(7)})
        << Obj({X,
                NestedProp("Mode", EntityBlock("weapon") + EshBlock(3, IntProp("Ammo", 7) + IntProp("Rate", 5) + Z))})
        << Obj({X}) << true << Obj({X}) << 1
        << QByteArray("Mode/z: conflict: the block Mode to add it to is not there");
}

void TestPatchShape::conflicts()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QByteArray, target);
    QFETCH(bool, force);
    QFETCH(QByteArray, expected);
    QFETCH(int, code);
    QFETCH(QByteArray, err);
    const QString patch = Make(a, b);
    QVERIFY(!patch.isEmpty());
    const QString file = Write(QStringLiteral("target.ent"), target);
    QStringList args{QStringLiteral("patch"), QStringLiteral("apply"), patch, file};
    // The option goes after "patch apply" and before the patch and file paths.
    if (force)
        args.insert(2, QStringLiteral("--force"));
    const KiveeEntResult applied = RunKiveeEnt(args);
    QCOMPARE(applied.Code, code);
    // An empty `err` means nothing at all may reach standard error.
    if (err.isEmpty())
        QCOMPARE(applied.Err, QByteArray());
    else
        QVERIFY2(applied.Err.contains(err), applied.Err.constData());
    QCOMPARE(ReadFileBytes(file), expected);
}

// A patch of version 1 holds values only, and a "kind" in it means nothing:
// it applies as it always did.
void TestPatchShape::versionOnePatch()
{
    // y's entry has a "kind" of removed, no type and no old value; it still sets y to 7, and x
    // goes 1 -> 5.
    const QByteArray patch = R"({"format": "kivee-patch", "version": 1, "changes": [
        {"kind": "removed", "address": "y", "new": "7"},
        {"address": "x", "type": 3, "old": "1", "new": "5"}]})";
    const QString file = Write(QStringLiteral("v1.ent"), Obj({X, Y}));
    const KiveeEntResult applied =
        RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("apply"), Write(QStringLiteral("v1.json"), patch), file});
    QVERIFY2(applied.Code == 0, applied.Err.constData());
    // y stays in the file and takes the value 7; nothing is removed.
    QCOMPARE(ReadFileBytes(file), Obj({IntProp("x", 5), IntProp("y", 7)}));
}

// Each row: A, B, diff's text output, and the kinds of its JSON differences joined by spaces.
void TestPatchShape::diffLines_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("jsonKinds");  // the "kind" of every difference, in order

    QTest::newRow("added") << Obj({X, Y}) << Obj({X, Z, Y}) << QByteArray("+ z [Integer] = 3\n")
                           << QByteArray("onlyInB");
    QTest::newRow("removed") << Obj({X, Y}) << Obj({X}) << QByteArray("- y [Integer] = 2\n") << QByteArray("onlyInA");
    QTest::newRow("renamed") << Obj({X, Y}) << Obj({X, IntProp("yy", 2)})
                             << QByteArray("- y [Integer] = 2\n+ yy [Integer] = 2\n~ y: renamed to yy\n")
                             << QByteArray("onlyInA onlyInB renamed");
    // A reordered block gets one line naming it, then one line for each record that moved.
    QTest::newRow("moved") << Obj({X, Y, Z}) << Obj({Y, Z, X})
                           << QByteArray("! (top): the same records in another order\n~ x: moved after z\n")
                           << QByteArray("reordered moved");
    QTest::newRow("moved to the front") << Obj({X, Y, Z}) << Obj({Z, X, Y})
                                        << QByteArray(
                                               "! (top): the same records in another order\n~ z: moved to the front\n")
                                        << QByteArray("reordered moved");
    // The second record named Mode is shown as Mode#2, with its record count.
    QTest::newRow("nested block duplicated") << Obj({X, Mode(7)}) << Obj({X, Mode(7), Mode(7)})
                                             << QByteArray("+ Mode#2 {2 properties}\n") << QByteArray("blockOnlyInB");
}

// The same pair is diffed twice, as text and with --json; diff exits 1 when the files differ.
void TestPatchShape::diffLines()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, jsonKinds);
    const QString fa = Write(QStringLiteral("da.ent"), a);
    const QString fb = Write(QStringLiteral("db.ent"), b);
    const KiveeEntResult lines = RunKiveeEnt({QStringLiteral("diff"), fa, fb});
    QCOMPARE(lines.Code, 1);
    QCOMPARE(lines.Out, text);
    const KiveeEntResult json = RunKiveeEnt({QStringLiteral("diff"), QStringLiteral("--json"), fa, fb});
    QCOMPARE(json.Code, 1);
    QStringList kinds;
    for (const QJsonValue &d : QJsonDocument::fromJson(json.Out).object().value(QLatin1String("differences")).toArray())
        kinds.append(d.toObject().value(QLatin1String("kind")).toString());
    // Joined by single spaces to match the column's text.
    QCOMPARE(kinds.join(u' ').toUtf8(), jsonKinds);
}

// What a patch cannot carry (records no address names, their places among
// the others, a changed type, a block's header): patch make writes no patch,
// names it and fails.
void TestPatchShape::notCarried_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QByteArray>("named");

    // An actor block under the record Act; the messages call such a record unlisted.
    const QByteArray actor = NestedProp("Act", ActorBlock("pay"));
    // Health is added in front of Act, which the patch cannot place.
    QTest::newRow("added before an unlisted record")
        << Obj({actor, X}) << Obj({IntProp("Health", 5), actor, X})
        << QByteArray("! (top): unlisted record 'Act' moved among the listed records");
    QTest::newRow("unlisted record left behind")
        << Obj({actor, X, Y}) << Obj({X, IntProp("y", 9), actor})
        << QByteArray("! (top): unlisted record 'Act' moved among the listed records");
    QTest::newRow("unlisted record changed") << Obj({X, actor}) << Obj({X, NestedProp("Act", ActorBlock("pax"))})
                                             << QByteArray("! (top): unlisted record 'Act' differs");
    // The value stays 2 while the type changes; the line names both types.
    QTest::newRow("type changed") << Obj({X, Y}) << Obj({X, StrProp("y", "2")})
                                  << QByteArray("y [Integer -> Custom string]: 2 -> 2");
    QTest::newRow("entity type") << Obj({X}) << EntityBlock("Obk") + EshBlock(1, X)
                                 << QByteArray("! (top): entity type 'Obj' -> 'Obk'");
}

// make must exit 1, write nothing to standard output, and name the change in standard error on a
// line indented by two spaces.
void TestPatchShape::notCarried()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QByteArray, named);
    const KiveeEntResult made = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("make"),
                                             Write(QStringLiteral("a.ent"), a), Write(QStringLiteral("b.ent"), b)});
    QCOMPARE(made.Code, 1);
    QCOMPARE(made.Out, QByteArray());
    // The whole named line, with its indent and its newline, must be there, not just a part of it.
    QVERIFY2(made.Err.contains("no patch written") && made.Err.contains("  " + named + '\n'), made.Err.constData());
}

// A patch applied where it was applied before finds its changes made: the
// file is not written again (its bytes and modification time stay).
void TestPatchShape::appliedTwice_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");

    QTest::newRow("added") << Obj({X, Y}) << Obj({X, IntProp("Health", 5), Y});
    QTest::newRow("added first") << Obj({X, Y}) << Obj({IntProp("Health", 5), X, Y});
    QTest::newRow("added last") << Obj({X}) << Obj({X, Y, Z});
    QTest::newRow("moved") << Obj({X, Y, Z, W}) << Obj({W, Y, X, Z});
    QTest::newRow("renamed") << Obj({X, Y}) << Obj({X, IntProp("yy", 2)});
    QTest::newRow("nested block added") << Obj({X}) << Obj({Mode(7), X});
    // Mode's value 7 -> 8, x 1 -> 5, z renamed zz, a move and w added, with nothing removed.
    QTest::newRow("all but a removal, with a value")
        << Obj({X, Y, Z, Mode(7)}) << Obj({Mode(8), IntProp("x", 5), IntProp("zz", 3), Y, W});
}

void TestPatchShape::appliedTwice()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    const QString patch = Make(a, b);
    QVERIFY(!patch.isEmpty());
    const QString file = Write(QStringLiteral("twice.ent"), a);
    const QStringList apply{QStringLiteral("patch"), QStringLiteral("apply"), patch, file};
    const KiveeEntResult first = RunKiveeEnt(apply);
    QVERIFY2(first.Code == 0, first.Err.constData());
    QCOMPARE(ReadFileBytes(file), b);
    // An old time, so that a write now could not leave it as it was.
    const struct utimbuf old {
        1000000000, 1000000000
    };
    // Set after the first apply, so the second apply alone could change it.
    QCOMPARE(::utime(QFile::encodeName(file).constData(), &old), 0);
    const qint64 before = ModifiedNs(file);
    const KiveeEntResult second = RunKiveeEnt(apply);
    QVERIFY2(second.Code == 0, second.Err.constData());
    // The one file counts as unchanged, not as changed again.
    QCOMPARE(second.Out, QByteArray("0 files changed, 1 unchanged, 0 left alone, 0 failed\n"));
    QCOMPARE(ReadFileBytes(file), b);
    // An unchanged time shows the file was not written at all, not merely given the same bytes.
    QCOMPARE(ModifiedNs(file), before);
}

// The deepest file an entity file may be: a patch that adds its deepest
// record whole, or changes a value at the bottom, reads back and applies.
void TestPatchShape::deepestFile_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");

    // B's new record n holds a chain of MaxBlockDepth - 2 blocks; with the entity block and the
    // top block it reaches MaxBlockDepth, and the patch adds the whole chain as one record.
    QTest::newRow("deep record added") << Obj(
        {Y}) << EntityBlock("Obj") + EshBlock(2, Y + NestedProp("n", Chain(MaxBlockDepth - 2, X, 1)));
    // In the deepest block x goes 1 -> 5 and z is added, so that block's count goes from 1 to 2.
    QTest::newRow("value and record at the bottom")
        << Deep(MaxBlockDepth, X, 1) << Deep(MaxBlockDepth, IntProp("x", 5) + Z, 2);
}

void TestPatchShape::deepestFile()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    // The deepest: one level more is refused.
    const QString fb = Write(QStringLiteral("deep.ent"), b);
    // B passes check, while a file one level deeper fails it, so B stands exactly at the limit.
    QCOMPARE(RunKiveeEnt({QStringLiteral("check"), fb}).Code, 0);
    const QString deeper = Write(QStringLiteral("deeper.ent"), Deep(MaxBlockDepth + 1, X, 1));
    QCOMPARE(RunKiveeEnt({QStringLiteral("check"), deeper}).Code, 1);

    const QString patch = Make(a, b);
    QVERIFY(!patch.isEmpty());
    const QString file = Write(QStringLiteral("copy.ent"), a);
    const KiveeEntResult applied = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("apply"), patch, file});
    QVERIFY2(applied.Code == 0, applied.Err.constData());
    QCOMPARE(ReadFileBytes(file), b);
}

// Random small trees and random edits of them: patch make either writes a
// patch that gives B's bytes when applied to A, or writes none and names
// what it cannot carry.
void TestPatchShape::randomRoundTrips()
{
    // The fixed seed draws the same trees and edits each run, so counts and failing rounds repeat.
    TRandomTrees random(20261214);
    int carried = 0;
    int refused = 0;
    // Of 250 rounds, more than 150 must be carried and more than 10 refused, so both outcomes are
    // tested.
    for (int round = 0; round < 250; ++round) {
        std::vector<TRec> treeA = random.Level(0);
        // B starts as a copy of A; only B is edited.
        std::vector<TRec> treeB = treeA;
        random.Edit(treeB);
        const QByteArray a = FileOf(treeA);
        const QByteArray b = FileOf(treeB);
        const QString fa = Write(QStringLiteral("ra.ent"), a);
        const KiveeEntResult made =
            RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("make"), fa, Write(QStringLiteral("rb.ent"), b)});
        const QByteArray round_ = "round " + QByteArray::number(round) + ": ";
        // A refusal must exit 1 with no patch on standard output and a list of what cannot be
        // carried.
        if (made.Code != 0) {
            QVERIFY2(made.Code == 1 && made.Out.isEmpty() && made.Err.contains("it cannot carry:\n  "),
                     (round_ + made.Err).constData());
            ++refused;
            continue;
        }
        const KiveeEntResult applied = RunKiveeEnt(
            {QStringLiteral("patch"), QStringLiteral("apply"), Write(QStringLiteral("rp.json"), made.Out), fa});
        QVERIFY2(applied.Code == 0, (round_ + applied.Err).constData());
        // On a mismatch the message shows the patch, not the bytes.
        QVERIFY2(ReadFileBytes(fa) == b, (round_ + made.Out).constData());
        ++carried;
    }
    // Most edits are carried; some (types, unlisted records) cannot be.
    QVERIFY2(carried > 150 && refused > 10,
             qPrintable(QStringLiteral("%1 carried, %2 refused").arg(carried).arg(refused)));
}

QTEST_GUILESS_MAIN(TestPatchShape)
#include "tst_patchshape.moc"
