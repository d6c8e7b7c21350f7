// kivee-ent diff and patch make, run as a process: exit status, the lines
// people read, the JSON tools read, and a patch that patch apply can make.
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <unistd.h>

using namespace kivee::test;

namespace {

// The ammo count is the only part that varies; "Inner" puts a block one level below Mode[0], so
// diffs and patches reach past the first nesting.
QByteArray Weapon(qint32 ammo)
{
    return EntityBlock("weapon")
        + EshBlock(2, IntProp("Ammo Usage", ammo) + NestedProp("Inner", EshBlock(1, IntProp("Deep", 9))));
}

// A and B differ in every way a line can show: the top block's type, a
// changed integer and string (Windows-1252 and a control byte), a type
// change, a row only in A, a nested block only in A, a row only in B.
QByteArray AllKindsA()
{
    return EntityBlock("Obj")
        + EshBlock(5,
                   IntProp("x", 1) + StrProp("Name", "Caf\xE9\x01") + IntProp("t", 7) + IntProp("gone", 3)
                       + NestedProp("Mode[0]", Weapon(3)));
}
// The count of 4 matches B's four properties; "t" keeps the text 7 but becomes a string, so only
// its type differs.
QByteArray AllKindsB()
{
    return EntityBlock("Obk")
        + EshBlock(4, IntProp("x", 2) + StrProp("Name", "Cafe") + StrProp("t", "7") + IntProp("new", 4));
}

// Only values change, at every depth: a patch of these takes A to B.
QByteArray ValuesA()
{
    return EntityBlock("Obj")
        + EshBlock(5,
                   IntProp("x", 1) + IntProp("D", 1) + IntProp("D", 2) + NestedProp("Mode[0]", Weapon(3))
                       + NestedProp("Attributes", AttribsBlock(I32(6) + I32(7))));
}
// This differs from ValuesA in four values: x goes from 1 to -1, the second "D" from 2 to 5, Ammo
// Usage inside Mode[0] from 3 to 4, and the second attribute from 7 to 8. patchTakesAToB expects
// exactly four changes, and the repeated "D" checks that the second one is addressed on its own.
QByteArray ValuesB()
{
    return EntityBlock("Obj")
        + EshBlock(5,
                   IntProp("x", -1) + IntProp("D", 1) + IntProp("D", 5) + NestedProp("Mode[0]", Weapon(4))
                       + NestedProp("Attributes", AttribsBlock(I32(6) + I32(8))));
}

// Given to RunKiveeEnt for the "output fails" row, where writing the result must fail and the
// program must end with status 2.
void CloseStdout()
{
    ::close(STDOUT_FILENO);
}

// The keys of a JSON object's text in the order written, not QJsonObject's sorted one.
QStringList Keys(const QByteArray &objectText)
{
    // Sorting by where each quoted key followed by a colon first occurs in the text restores the
    // written order. For example, in {"b":1,"a":2}, "b" is found at 1 and "a" at 7, so the order
    // is b, a. A key found nowhere gets -1 and sorts first.
    QStringList keys = QJsonDocument::fromJson(objectText).object().keys();
    const auto at = [&](const QString &key) { return objectText.indexOf("\"" + key.toUtf8() + "\":"); };
    std::sort(keys.begin(), keys.end(), [&](const QString &l, const QString &r) { return at(l) < at(r); });
    return keys;
}

}  // namespace

class TestDiffCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every helper writes its files into m_dir, so a directory that could not be made stops the
    // whole test.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void exitStatus_data();
    void exitStatus();
    void textLines();
    void json();
    void patchKeepsValuesAndRecords();
    void patchTakesAToB();

private:
    // On a failed write this returns an empty path, which the run then receives as its argument.
    // The same names are reused across rows and tests, so each write replaces the earlier file.
    QString Write(const char *name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        return WriteFileBytes(path, bytes) ? path : QString();
    }

    QTemporaryDir m_dir;
};

void TestDiffCommand::exitStatus_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");  // null: no such file
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("closeStdout");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("printed");  // something on standard output
    QTest::addColumn<QByteArray>("err");  // standard error holds it; empty: standard error is empty

    // "other" is a small entity unlike the example file, giving the "different" rows something to
    // report.
    const QByteArray file = ExampleFile();
    const QByteArray other = EntityBlock("abc") + EshBlock(1, IntProp("A", 43));
    const QStringList none;
    const QStringList json{QStringLiteral("--json")};
    // Equal files exit 0; plain output then prints nothing, but --json still prints its document.
    QTest::newRow("same") << file << file << none << false << 0 << false << QByteArray();
    QTest::newRow("same, json") << file << file << json << false << 0 << true << QByteArray();
    // Bytes after the last block that the reader does not keep.
    QTest::newRow("only normalised bytes")
        << file << file + QByteArray("\0\0junk", 6) << none << false << 0 << false << QByteArray("hold the same tree");
    QTest::newRow("different") << file << other << none << false << 1 << true << QByteArray();
    QTest::newRow("different, json") << file << other << json << false << 1 << true << QByteArray();
    // Exit 2 covers every failure to compare, set apart from 1 for files that differ.
    QTest::newRow("not an entity file") << file << QByteArray("hello") << none << false << 2 << false
                                        << QByteArray("Not a valid entity file!");
    // A missing file is reported as its name, a colon and the system's reason.
    QTest::newRow("missing file") << file << QByteArray() << none << false << 2 << false
                                  << QByteArray("missing.ent: No such file or directory\n");
    QTest::newRow("output fails") << file << other << none << true << 2 << false
                                  << QByteArray("cannot write the output");
    // A misspelt option is rejected with the usage text before any file is read.
    QTest::newRow("unknown option") << file << other << QStringList{QStringLiteral("--jsn")} << false << 2 << false
                                    << QByteArray("Usage: kivee-ent diff");
}

void TestDiffCommand::exitStatus()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QStringList, options);
    QFETCH(bool, closeStdout);
    QFETCH(int, code);
    QFETCH(bool, printed);
    QFETCH(QByteArray, err);
    const QString pathA = Write("a.ent", a);
    // A null "b" gives a path to a file that is never written; an empty but non-null array would
    // instead write an empty file.
    const QString pathB = b.isNull() ? m_dir.filePath(QStringLiteral("missing.ent")) : Write("b.ent", b);
    const KiveeEntResult r = RunKiveeEnt(QStringList{QStringLiteral("diff")} + options + QStringList{pathA, pathB},
                                         closeStdout ? CloseStdout : std::function<void()>());
    QCOMPARE(r.Code, code);
    QCOMPARE(!r.Out.isEmpty(), printed);
    // An empty expectation demands a completely silent standard error; otherwise only the presence
    // of the text is checked.
    if (err.isEmpty())
        QCOMPARE(r.Err, QByteArray());
    else
        QVERIFY2(r.Err.contains(err), r.Err.constData());

    // Too few files is a usage error whatever they hold.
    const KiveeEntResult one = RunKiveeEnt({QStringLiteral("diff"), pathA});
    QCOMPARE(one.Code, 2);
}

// Each kind of difference gets its own prefix: "!" for a block change at "(top)", "-" for only in
// A, "+" for only in B, and "[old -> new]" for a type change. Byte 0xE9 shows as é, and control
// byte 0x01 as the visible symbol U+2401 (UTF-8 E2 90 81). A nested block found only in A takes
// one line with its property count, and Weapon's block has 2.
void TestDiffCommand::textLines()
{
    const KiveeEntResult r =
        RunKiveeEnt({QStringLiteral("diff"), Write("a.ent", AllKindsA()), Write("b.ent", AllKindsB())});
    QCOMPARE(r.Code, 1);
    QCOMPARE(r.Err, QByteArray());
    const QByteArray expected = "! (top): entity type 'Obj' -> 'Obk'\n"
                                "x [Integer]: 1 -> 2\n"
                                "Name [Custom string]: Caf\xC3\xA9\xE2\x90\x81 -> Cafe\n"
                                "t [Integer -> Custom string]: 7 -> 7\n"
                                "- gone [Integer] = 3\n"
                                "- Mode[0] {2 properties}\n"
                                "+ new [Integer] = 4\n";
    QCOMPARE(r.Out, expected);

    // Swapped, the same differences from the other side.
    const KiveeEntResult back = RunKiveeEnt(
        {QStringLiteral("diff"), m_dir.filePath(QStringLiteral("b.ent")), m_dir.filePath(QStringLiteral("a.ent"))});
    QCOMPARE(back.Code, 1);
    QVERIFY2(back.Out.contains("\n+ Mode[0] {2 properties}\n") && back.Out.contains("\n- new [Integer] = 4\n"),
             back.Out.constData());
}

void TestDiffCommand::json()
{
    const QString a = Write("a.ent", AllKindsA());
    const QString b = Write("b.ent", AllKindsB());
    const KiveeEntResult r = RunKiveeEnt({QStringLiteral("diff"), QStringLiteral("--json"), a, b});
    QCOMPARE(r.Code, 1);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.Out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonObject top = doc.object();
    // "a" echoes the first path as given, so tools can tell which side is which.
    QCOMPARE(top.value(QLatin1String("format")).toString(), QStringLiteral("kivee-diff"));
    QCOMPARE(top.value(QLatin1String("version")).toInt(), 1);
    QCOMPARE(top.value(QLatin1String("same")).toBool(true), false);
    QCOMPARE(top.value(QLatin1String("a")).toString(), a);

    const QJsonArray diffs = top.value(QLatin1String("differences")).toArray();
    QStringList kinds;
    for (const QJsonValue &d : diffs)
        kinds.append(d[QLatin1String("kind")].toString() + QLatin1Char(' ') + d[QLatin1String("address")].toString());
    // The records come in the same order as the text lines, and the block change at the top has an
    // empty address.
    QCOMPARE(kinds,
             (QStringList{QStringLiteral("blockChanged "), QStringLiteral("changed x"), QStringLiteral("changed Name"),
                          QStringLiteral("typeChanged t"), QStringLiteral("onlyInA gone"),
                          QStringLiteral("blockOnlyInA Mode[0]"), QStringLiteral("onlyInB new")}));
    // Texts exact (no visible symbols), values as dump --json's hex.
    const QJsonObject name = diffs.at(2).toObject();
    // Unlike the text lines, JSON carries é and the 0x01 character themselves, while oldValue is
    // the raw bytes in hex: 43 61 66, then e9 and 01.
    QCOMPARE(name.value(QLatin1String("old")).toString(), QStringLiteral("Caf\u00E9\u0001"));
    QCOMPARE(name.value(QLatin1String("new")).toString(), QStringLiteral("Cafe"));
    QCOMPARE(name.value(QLatin1String("oldValue")).toString(), QStringLiteral("436166e901"));
    // Type 4 is the type shown as Custom string in the text lines, and 3 is Integer.
    QCOMPARE(name.value(QLatin1String("type")).toInt(), 4);
    const QJsonObject type = diffs.at(3).toObject();
    QCOMPARE(type.value(QLatin1String("oldType")).toInt(), 3);
    QCOMPARE(type.value(QLatin1String("newType")).toInt(), 4);
    QCOMPARE(diffs.at(5)[QLatin1String("properties")].toInt(), 2);
    QCOMPARE(diffs.at(6)[QLatin1String("value")].toString(), QStringLiteral("00000004"));

    // Keys in the documented order, whatever a JSON library would sort them to.
    const qsizetype start = r.Out.indexOf("\"kind\": \"changed\"");
    const QByteArray object = "{" + r.Out.mid(start, r.Out.indexOf('}', start) - start + 1);
    QCOMPARE(Keys(object),
             (QStringList{QStringLiteral("kind"), QStringLiteral("address"), QStringLiteral("type"),
                          QStringLiteral("typeName"), QStringLiteral("old"), QStringLiteral("new"),
                          QStringLiteral("oldValue"), QStringLiteral("newValue")}));
}

// When B holds something a patch cannot express, patch make prints no patch, exits 1 and lists
// each such difference on standard error, indented by two spaces.
void TestDiffCommand::patchKeepsValuesAndRecords()
{
    const QString a = Write("a.ent", AllKindsA());
    // A patch cannot carry the type change and the entity type: none is
    // written, and both are named.
    const KiveeEntResult all =
        RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("make"), a, Write("b.ent", AllKindsB())});
    QCOMPARE(all.Code, 1);
    QCOMPARE(all.Out, QByteArray());
    QVERIFY2(all.Err.contains("  t [Integer -> Custom string]: 7 -> 7\n")
                 && all.Err.contains("  ! (top): entity type 'Obj' -> 'Obk'\n"),
             all.Err.constData());
    // Without them, the rest is the patch.
    const QByteArray carried = EntityBlock("Obj")
        + EshBlock(4, IntProp("x", 2) + StrProp("Name", "Cafe") + IntProp("t", 7) + IntProp("new", 4));
    const KiveeEntResult r = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("make"), a, Write("b.ent", carried)});
    QCOMPARE(r.Code, 0);
    QCOMPARE(r.Err, QByteArray());
    QJsonParseError error;
    const QJsonObject top = QJsonDocument::fromJson(r.Out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // Keys takes only the top-level keys from QJsonObject, so nested fields of the changes do not
    // enter the order being checked.
    QCOMPARE(Keys(r.Out),
             (QStringList{QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("changes")}));
    QCOMPARE(top.value(QLatin1String("format")).toString(), QStringLiteral("kivee-patch"));
    QCOMPARE(top.value(QLatin1String("version")).toInt(), 2);
    const QJsonArray changes = top.value(QLatin1String("changes")).toArray();
    QCOMPARE(changes.size(), 5);
    const QJsonObject x = changes.at(0).toObject();
    QCOMPARE(x.value(QLatin1String("address")).toString(), QStringLiteral("x"));
    QCOMPARE(x.value(QLatin1String("typeName")).toString(), QStringLiteral("Integer"));
    QCOMPARE(x.value(QLatin1String("old")).toString(), QStringLiteral("1"));
    QCOMPARE(x.value(QLatin1String("new")).toString(), QStringLiteral("2"));
    QCOMPARE(x.value(QLatin1String("oldValue")).toString(), QStringLiteral("00000001"));
    QCOMPARE(x.value(QLatin1String("newValue")).toString(), QStringLiteral("00000002"));
    // Value changes come first as x and then Name; after them come the record removals and
    // additions, in file order.
    QCOMPARE(changes.at(1)[QLatin1String("new")].toString(), QStringLiteral("Cafe"));
    QStringList records;
    for (qsizetype i = 2; i < changes.size(); ++i)
        records.append(changes.at(i)[QLatin1String("kind")].toString() + QLatin1Char(' ')
                       + changes.at(i)[QLatin1String("address")].toString());
    QCOMPARE(
        records,
        (QStringList{QStringLiteral("removed gone"), QStringLiteral("removed Mode[0]"), QStringLiteral("added new")}));

    // Equal files: an empty patch and no note; a bad file: exit 1, no patch.
    const KiveeEntResult same = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("make"), a, a});
    QCOMPARE(same.Code, 0);
    QCOMPARE(same.Err, QByteArray());
    QCOMPARE(QJsonDocument::fromJson(same.Out).object().value(QLatin1String("changes")).toArray().size(), 0);
    const KiveeEntResult bad =
        RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("make"), a, Write("bad.ent", "hello")});
    QCOMPARE(bad.Code, 1);
    QCOMPARE(bad.Out, QByteArray());
}

// A patch made from A and B, applied to a copy of A, gives B byte for byte.
void TestDiffCommand::patchTakesAToB()
{
    const QString a = Write("va.ent", ValuesA());
    const QString b = Write("vb.ent", ValuesB());
    const KiveeEntResult made = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("make"), a, b});
    QCOMPARE(made.Code, 0);
    QCOMPARE(made.Err, QByteArray());
    QCOMPARE(QJsonDocument::fromJson(made.Out).object().value(QLatin1String("changes")).toArray().size(), 4);
    const QString patch = Write("p.json", made.Out);
    const QString copy = Write("copy.ent", ValuesA());
    const KiveeEntResult applied = RunKiveeEnt({QStringLiteral("patch"), QStringLiteral("apply"), patch, copy});
    QVERIFY2(applied.Code == 0, applied.Err.constData());
    QCOMPARE(ReadFileBytes(copy), ValuesB());
    const KiveeEntResult diff = RunKiveeEnt({QStringLiteral("diff"), copy, b});
    QCOMPARE(diff.Code, 0);
    QCOMPARE(diff.Out, QByteArray());
}

QTEST_GUILESS_MAIN(TestDiffCommand)
#include "tst_diffcommand.moc"
