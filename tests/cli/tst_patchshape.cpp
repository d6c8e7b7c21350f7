// patch make, patch apply and diff over records added, removed, renamed and
// moved, run as a process: a patch takes A to exactly B's bytes, finds its
// places in a third file by the records beside them, and leaves a file alone
// where a place or a record is gone.
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// An entity of type "Obj" holding `props` in order.
QByteArray Obj(const QList<QByteArray> &props)
{
    return EntityBlock("Obj") + EshBlock(qint32(props.size()), props.join());
}

QByteArray Mode(qint32 ammo)
{
    return NestedProp("Mode", EntityBlock("weapon") + EshBlock(2, IntProp("Ammo", ammo) + IntProp("Rate", 5)));
}

const QByteArray X = IntProp("x", 1);
const QByteArray Y = IntProp("y", 2);
const QByteArray Z = IntProp("z", 3);
const QByteArray W = IntProp("w", 4);

QStringList Kinds(const QByteArray &patch)
{
    QStringList kinds;
    for (const QJsonValue &c : QJsonDocument::fromJson(patch).object().value(QLatin1String("changes")).toArray())
        kinds.append(c.toObject().value(QLatin1String("kind")).toString(QStringLiteral("value")));
    return kinds;
}

}  // namespace

class TestPatchShape : public QObject {
    Q_OBJECT
private Q_SLOTS:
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

private:
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        return WriteFileBytes(path, bytes) ? path : QString();
    }
    // patch make A B, checked to succeed; the patch's path.
    QString Make(const QByteArray &a, const QByteArray &b, QByteArray *json = nullptr)
    {
        const KiveeEntResult made = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("make"),
                                                 Write(QStringLiteral("a.ent"), a), Write(QStringLiteral("b.ent"), b)});
        if (made.Code != 0)
            qWarning("%s", made.Err.constData());
        if (json)
            *json = made.Out;
        return made.Code == 0 ? Write(QStringLiteral("p.json"), made.Out) : QString();
    }

    QTemporaryDir m_dir;
};

void TestPatchShape::makeApplyGivesB_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QStringList>("kinds");

    const QByteArray mode = Mode(7);
    QTest::newRow("added") << Obj({X, Y}) << Obj({X, Z, Y}) << QStringList{u"added"_s};
    QTest::newRow("added first") << Obj({X, Y}) << Obj({Z, X, Y}) << QStringList{u"added"_s};
    QTest::newRow("added last") << Obj({X, Y}) << Obj({X, Y, Z}) << QStringList{u"added"_s};
    QTest::newRow("removed") << Obj({X, Y, Z}) << Obj({X, Z}) << QStringList{u"removed"_s};
    QTest::newRow("renamed") << Obj({X, Y, Z}) << Obj({X, IntProp("yy", 2), Z}) << QStringList{u"renamed"_s};
    QTest::newRow("moved") << Obj({X, Y, Z, W}) << Obj({X, Z, W, Y}) << QStringList{u"moved"_s};
    QTest::newRow("moved first") << Obj({X, Y, Z, W}) << Obj({W, X, Y, Z}) << QStringList{u"moved"_s};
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
    QTest::newRow("row becomes a block") << Obj({X, StrProp("Mode", "text")}) << Obj({X, mode})
                                         << QStringList{u"removed"_s, u"added"_s};
    QTest::newRow("all at once, with a value")
        << Obj({X, Y, Z, W, mode}) << Obj({IntProp("x", 5), mode, IntProp("zz", 3), W, IntProp("new", 0)})
        << QStringList{u"value"_s, u"renamed"_s, u"removed"_s, u"moved"_s, u"added"_s};
}

void TestPatchShape::makeApplyGivesB()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QStringList, kinds);
    QByteArray json;
    const QString patch = Make(a, b, &json);
    QVERIFY(!patch.isEmpty());
    QCOMPARE(QJsonDocument::fromJson(json).object().value(QLatin1String("version")).toInt(), 2);
    QCOMPARE(Kinds(json), kinds);
    const QString copy = Write(QStringLiteral("copy.ent"), a);
    const KiveeEntResult applied = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("apply"), patch, copy});
    QVERIFY2(applied.Code == 0, applied.Err.constData());
    QCOMPARE(ReadFileBytes(copy), b);
    const KiveeEntResult check = RunKiveeEnt({QStringLiteral("check"), QStringLiteral("--strict"), copy});
    QVERIFY2(check.Code == 0, (check.Out + check.Err).constData());
}

void TestPatchShape::thirdFile_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QByteArray>("third");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray o1 = IntProp("other1", 10);
    const QByteArray o2 = IntProp("other2", 20);
    QTest::newRow("added after its predecessor")
        << Obj({X, Y}) << Obj({X, Z, Y}) << Obj({o1, X, o2, Y}) << Obj({o1, X, Z, o2, Y});
    QTest::newRow("added before its successor when the predecessor is gone")
        << Obj({X, Y}) << Obj({X, Z, Y}) << Obj({o1, o2, Y}) << Obj({o1, o2, Z, Y});
    QTest::newRow("moved after its predecessor")
        << Obj({X, Y, Z}) << Obj({Y, Z, X}) << Obj({X, o1, Y, Z, o2}) << Obj({o1, Y, Z, X, o2});
    QTest::newRow("removed among others") << Obj({X, Y, Z}) << Obj({X, Z}) << Obj({o1, X, Y, o2}) << Obj({o1, X, o2});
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
    const QByteArray placeGone = "z: conflict: neither record beside its place is there";
    QTest::newRow("add, place gone") << Obj({X, Y}) << Obj({X, Z, Y}) << Obj({o1}) << false << Obj({o1}) << 1
                                     << placeGone;
    QTest::newRow("add, place gone, forced")
        << Obj({X, Y}) << Obj({X, Z, Y}) << Obj({o1}) << true << Obj({o1, Z}) << 0 << QByteArray();
    QTest::newRow("move, place gone") << Obj({X, Y, Z}) << Obj({Y, Z, X}) << Obj({X, o1}) << false << Obj({X, o1}) << 1
                                      << QByteArray("x: conflict: neither record beside");
    QTest::newRow("move, place gone, forced")
        << Obj({X, Y, Z}) << Obj({Y, Z, X}) << Obj({X, o1}) << true << Obj({o1, X}) << 0 << QByteArray();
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
    QTest::newRow("remove, record changed, forced")
        << Obj({X, Y}) << Obj({X}) << Obj({X, changedY}) << true << Obj({X}) << 0 << QByteArray();
    QTest::newRow("rename, record changed")
        << Obj({X, Y}) << Obj({X, IntProp("yy", 2)}) << Obj({X, changedY}) << false << Obj({X, changedY}) << 1
        << QByteArray("y: conflict: the record differs from the one the patch renames");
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
    if (force)
        args.insert(2, QStringLiteral("--force"));
    const KiveeEntResult applied = RunKiveeEnt(args);
    QCOMPARE(applied.Code, code);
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
    const QByteArray patch = R"({"format": "kivee-patch", "version": 1, "changes": [
        {"kind": "removed", "address": "y", "new": "7"},
        {"address": "x", "type": 3, "old": "1", "new": "5"}]})";
    const QString file = Write(QStringLiteral("v1.ent"), Obj({X, Y}));
    const KiveeEntResult applied =
        RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("apply"), Write(QStringLiteral("v1.json"), patch), file});
    QVERIFY2(applied.Code == 0, applied.Err.constData());
    QCOMPARE(ReadFileBytes(file), Obj({IntProp("x", 5), IntProp("y", 7)}));
}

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
    QTest::newRow("moved") << Obj({X, Y, Z}) << Obj({Y, Z, X})
                           << QByteArray("! (top): the same records in another order\n~ x: moved after z\n")
                           << QByteArray("reordered moved");
    QTest::newRow("moved to the front") << Obj({X, Y, Z}) << Obj({Z, X, Y})
                                        << QByteArray(
                                               "! (top): the same records in another order\n~ z: moved to the front\n")
                                        << QByteArray("reordered moved");
    QTest::newRow("nested block duplicated") << Obj({X, Mode(7)}) << Obj({X, Mode(7), Mode(7)})
                                             << QByteArray("+ Mode#2 {2 properties}\n") << QByteArray("blockOnlyInB");
}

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
    QCOMPARE(kinds.join(u' ').toUtf8(), jsonKinds);
}

QTEST_GUILESS_MAIN(TestPatchShape)
#include "tst_patchshape.moc"
