// kivee-ent dump, run as a process: what tools and people read from it.
#include "entity/ReadFile.h"
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kivee;
using namespace kivee::test;

namespace {

// Every run in this file goes through the dump subcommand, with the given arguments after it.
KiveeEntResult Dump(const QStringList &args)
{
    return RunKiveeEnt(QStringList{QStringLiteral("dump")} + args);
}

// Every kind of record: 1252 bytes and JSON specials in names and values,
// a type without a form, nested entity, nested "<esh>" without properties
// (children present but empty) and an "<attribs>" block with its derived records.
QByteArray NestedFixture()
{
    // The nine properties match the count given to EshBlock. Display Name gets an explicit length
    // of 13 so its bytes 0x01 and 0x96 are kept. Odd is type 7 with no value at all.
    const QByteArray props = BoolProp("Human", true) + IntProp("hitPoints", -5)
        + StrProp("Display Name", QByteArray("Caf\xE9 \"x\"\\\n\t\x01\x96", 13))
        + PackedProp("Color1", 5, Bytes({0x10, 0xFF, 0x80, 0x00, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}))
        + PackedProp("ImageRect", 14, I32(10) + I32(20) + I32(300) + I32(-1)) + Prop("Odd", 7, 0, QByteArray())
        + NestedProp("Mode[0]", EntityBlock("weapon") + EshBlock(1, IntProp("Ammo Usage", 3)))
        + NestedProp("Mode[1]", EshBlock(0, QByteArray())) + NestedProp("Attributes", AttribsBlock(I32(6) + I32(7)));
    // The explicit length keeps byte 0x80 as part of the entity type.
    return EntityBlock(QByteArray("Obj\x80", 4)) + EshBlock(9, props);
}

// Returns an empty path when writing fails; each caller checks for that before running the
// program.
QString WriteFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QLatin1String(name));
    return WriteFileBytes(path, bytes) ? path : QString();
}

// Compares one JSON level with the tree the reader builds from the same bytes.
void CompareLevel(const QJsonArray &json, const TKIVArr &arr, const QString &where)
{
    QCOMPARE(json.size(), qsizetype(arr.size()));
    for (qsizetype i = 0; i < json.size(); ++i) {
        const TKIVRec &rec = arr[size_t(i)];
        const QString at = where + QLatin1Char('/') + QString::number(i);
        QVERIFY2(json.at(i).isObject(), qPrintable(at));
        const QJsonObject o = json.at(i).toObject();
        QVERIFY2(o.value(QLatin1String("name")).isString(), qPrintable(at));
        QCOMPARE(o.value(QLatin1String("name")).toString(), FromWin1252(rec.Name));
        QVERIFY2(o.value(QLatin1String("type")).isDouble(), qPrintable(at));
        QCOMPARE(o.value(QLatin1String("type")).toInteger(), qint64(rec.ValueType));
        QCOMPARE(o.value(QLatin1String("value")).toString(), QString::fromLatin1(rec.Value.toHex()));
        QCOMPARE(o.value(QLatin1String("text")).toString(), FromWin1252(FormatValue(rec)));
        QCOMPARE(o.contains(QLatin1String("children")), bool(rec.Children));
        QCOMPARE(o.size(), rec.Children ? 5 : 4);
        if (rec.Children) {
            QVERIFY2(o.value(QLatin1String("children")).isArray(), qPrintable(at));
            CompareLevel(o.value(QLatin1String("children")).toArray(), *rec.Children, at);
            // A failed comparison in the nested call returns only from that call; this check stops
            // the outer loops as well.
            if (QTest::currentTestFailed())
                return;
        }
    }
}

// Returns the first child with that name, or an empty object, so a missing child shows up as
// failed comparisons rather than a crash.
QJsonObject ChildNamed(const QJsonObject &parent, const QString &name)
{
    for (const QJsonValue &v : parent.value(QLatin1String("children")).toArray())
        if (v.toObject().value(QLatin1String("name")).toString() == name)
            return v.toObject();
    return {};
}

}  // namespace

class TestDump : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void jsonMatchesTheTree();
    void prettyJsonLayout();
    void textForm();
    void pathsForm();
    void blockPayloadText_data();
    void blockPayloadText();
    void refusedInput_data();
    void refusedInput();
    void writeFailureIsReported();
    void jsonStringsWithSpecialBytes_data();
    void jsonStringsWithSpecialBytes();

private:
    QTemporaryDir m_dir;
};

void TestDump::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every test here starts the program at the path compiled in as KIVEE_ENT_PATH.
    QVERIFY(QFile::exists(QStringLiteral(KIVEE_ENT_PATH)));
}

void TestDump::jsonMatchesTheTree()
{
    const QByteArray image = NestedFixture();
    const QString path = WriteFile(m_dir, "nested.ent", image);
    QVERIFY(!path.isEmpty());
    const KiveeEntResult run = Dump({QStringLiteral("--json"), path});
    QCOMPARE(run.Code, 0);
    QVERIFY(run.Err.isEmpty());

    // Valid UTF-8 throughout, zero bytes as \u0000.
    QCOMPARE(QString::fromUtf8(run.Out).toUtf8(), run.Out);
    QVERIFY(run.Out.contains(QByteArray("\"<entity>\\u00002\\u0000\"")));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.Out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(doc.isArray());

    TKIVArr tree;
    QVERIFY(ParseEntityImage(image, tree));
    CompareLevel(doc.array(), tree, QStringLiteral("root"));
    if (QTest::currentTestFailed())
        return;

    // The same fields spelt out, so a fault shared by the tree walk above
    // and the program would still show.
    const QJsonObject root = doc.array().at(0).toObject();
    QCOMPARE(root.value(QLatin1String("name")).toString(), QStringLiteral(u"<entity>\u00002\u0000"));
    QCOMPARE(root.value(QLatin1String("type")).toInt(), 0);
    // 4f626a80 is "Obj" followed by byte 0x80; block records carry empty text.
    QCOMPARE(root.value(QLatin1String("value")).toString(), QStringLiteral("4f626a80"));
    QCOMPARE(root.value(QLatin1String("text")).toString(), QString());
    const QJsonObject human = ChildNamed(root, QStringLiteral("Human"));
    QCOMPARE(human.value(QLatin1String("value")).toString(), QStringLiteral("01"));
    QCOMPARE(human.value(QLatin1String("text")).toString(), QStringLiteral("TRUE"));
    QVERIFY(!human.contains(QLatin1String("children")));
    QCOMPARE(ChildNamed(root, QStringLiteral("hitPoints")).value(QLatin1String("value")).toString(),
             QStringLiteral("fffffffb"));
    QCOMPARE(ChildNamed(root, QStringLiteral("hitPoints")).value(QLatin1String("text")).toString(),
             QStringLiteral("-5"));
    QCOMPARE(ChildNamed(root, QStringLiteral("Display Name")).value(QLatin1String("text")).toString(),
             QStringLiteral(u"Caf\u00E9 \"x\"\\\n\t\u0001\u2013"));
    const QJsonObject colour = ChildNamed(root, QStringLiteral("Color1"));
    QCOMPARE(colour.value(QLatin1String("type")).toInt(), 5);
    // Each four-byte group given to PackedProp appears reversed here, so 10 FF 80 00 becomes 00 80
    // FF 10 in both value and text.
    QCOMPARE(colour.value(QLatin1String("value")).toString(), QStringLiteral("0080ff1001020304ffffffff"));
    QCOMPARE(colour.value(QLatin1String("text")).toString(),
             QStringLiteral("\"00 80 FF 10\"   \"01 02 03 04\"   \"FF FF FF FF\""));
    QCOMPARE(ChildNamed(root, QStringLiteral("ImageRect")).value(QLatin1String("text")).toString(),
             QStringLiteral("(10; 20),   (300; -1)"));
    const QJsonObject odd = ChildNamed(root, QStringLiteral("Odd"));
    QCOMPARE(odd.value(QLatin1String("type")).toInt(), 7);
    QCOMPARE(odd.value(QLatin1String("value")).toString(), QString());

    const QJsonObject mode0 = ChildNamed(root, QStringLiteral("Mode[0]"));
    // A property that holds a block has an empty value; its content appears only under children.
    QCOMPARE(mode0.value(QLatin1String("value")).toString(), QString());
    const QJsonArray mode0Children = mode0.value(QLatin1String("children")).toArray();
    QCOMPARE(mode0Children.size(), 1);
    const QJsonObject sub = mode0Children.at(0).toObject();
    QCOMPARE(sub.value(QLatin1String("name")).toString(), QStringLiteral(u"<entity>\u00002\u0000"));
    QCOMPARE(sub.value(QLatin1String("value")).toString(), QStringLiteral("776561706f6e"));
    QCOMPARE(ChildNamed(sub, QStringLiteral("Ammo Usage")).value(QLatin1String("text")).toString(),
             QStringLiteral("3"));

    const QJsonObject mode1 = ChildNamed(root, QStringLiteral("Mode[1]"));
    QVERIFY(mode1.value(QLatin1String("children")).isArray());
    QVERIFY(mode1.value(QLatin1String("children")).toArray().isEmpty());
    // This raw match pins the key order and the compact form of an empty child list as [].
    QVERIFY(
        run.Out.contains(QByteArray("\"name\":\"Mode[1]\",\"type\":4,\"value\":\"\",\"text\":\"\",\"children\":[]")));

    const QJsonArray attribs =
        ChildNamed(root, QStringLiteral("Attributes")).value(QLatin1String("children")).toArray();
    QCOMPARE(attribs.size(), 1);
    const QJsonObject block = attribs.at(0).toObject();
    QCOMPARE(block.value(QLatin1String("name")).toString(), QStringLiteral(u"<attribs>\u00003\u0000"));
    // Only eight bytes were passed, yet the block's value is 788 bytes (1576 hex digits). Its
    // eight derived records run from strength to age, the first two taking 6 and 7.
    QCOMPARE(block.value(QLatin1String("value")).toString().size(), 2 * 788);
    const QJsonArray derived = block.value(QLatin1String("children")).toArray();
    QCOMPARE(derived.size(), 8);
    QCOMPARE(derived.at(0).toObject().value(QLatin1String("name")).toString(), QStringLiteral("strength"));
    QCOMPARE(derived.at(1).toObject().value(QLatin1String("text")).toString(), QStringLiteral("7"));
    QCOMPARE(derived.at(7).toObject().value(QLatin1String("name")).toString(), QStringLiteral("age"));
}

// --pretty: one record per line, two blanks of indent per depth, the
// children's closing bracket at their record's indent, an empty block's
// children as [], and the same records
// in the same order as the compact JSON.
void TestDump::prettyJsonLayout()
{
    // The image has a property at depth 1, a nested entity two levels down and an empty block,
    // covering each layout case.
    const QByteArray image = EntityBlock("E")
        + EshBlock(3,
                   IntProp("A", 1) + NestedProp("Sub", EntityBlock("s") + EshBlock(1, BoolProp("B", true)))
                       + NestedProp("Empty", EshBlock(0, QByteArray())));
    const QString path = WriteFile(m_dir, "pretty.ent", image);
    QVERIFY(!path.isEmpty());
    const KiveeEntResult pretty = Dump({QStringLiteral("--json"), QStringLiteral("--pretty"), path});
    QCOMPARE(pretty.Code, 0);
    QVERIFY(pretty.Err.isEmpty());
    const QByteArray expected = R"([
  {"name":"<entity>\u00002\u0000","type":0,"value":"45","text":"","children":[
    {"name":"A","type":3,"value":"00000001","text":"1"},
    {"name":"Sub","type":4,"value":"","text":"","children":[
      {"name":"<entity>\u00002\u0000","type":0,"value":"73","text":"","children":[
        {"name":"B","type":1,"value":"01","text":"TRUE"}
      ]}
    ]},
    {"name":"Empty","type":4,"value":"","text":"","children":[]}
  ]}
]
)";
    QCOMPARE(pretty.Out, expected);

    const KiveeEntResult compact = Dump({QStringLiteral("--json"), path});
    QCOMPARE(compact.Code, 0);
    // Dropping every newline and space from the pretty form must give the compact form without its
    // final newline; this holds because no name or text here contains either character.
    QCOMPARE(QByteArray(pretty.Out).replace('\n', "").replace(' ', ""), compact.Out.chopped(1));
}

void TestDump::textForm()
{
    // Sprite is stored as type 8 with a NUL byte and 0x96 inside it, and Odd has type 20, which
    // has no name, so it shows as [type 20].
    const QByteArray props = BoolProp("Human", false) + StrProp("Sprite", QByteArray("a\0b\x96.spr", 8), 8)
        + Prop("Odd", 20, 0, QByteArray())
        + IntProp(QByteArray("<actor>\0"
                             "1\0",
                             10),
                  42)  // a property, though named like a block
        + NestedProp("Mode[0]", EntityBlock("w") + EshBlock(1, IntProp("Ammo Usage", -3)))
        + NestedProp("Mode[1]", EshBlock(0, QByteArray())) + NestedProp("Attributes", AttribsBlock(I32(6) + I32(7)));
    const QString path = WriteFile(m_dir, "text.ent", EntityBlock("Obj") + EshBlock(7, props));
    QVERIFY(!path.isEmpty());
    const KiveeEntResult run = Dump({path});
    QCOMPARE(run.Code, 0);
    QVERIFY(run.Err.isEmpty());

    // 788 bytes: too long to show whole.
    const QByteArray attribsPayload = (I32(6) + I32(7) + QByteArray(8, '\0')).toHex() + " ...";
    // Depth is shown by two spaces per level. NUL shows as U+2400 and 0x96 as U+2013, a block as
    // "<name> vN:" and an empty block as "(no records)".
    const QString expected = QStringLiteral(u"<entity> v2: Obj\n"
                                            u"  Human [Boolean]: FALSE\n"
                                            u"  Sprite [Path to sprite]: a\u2400b\u2013.spr\n"
                                            u"  Odd [type 20]\n"
                                            u"  <actor>\u24001\u2400 [Integer]: 42\n"
                                            u"  Mode[0] [Custom string]\n"
                                            u"    <entity> v2: w\n"
                                            u"      Ammo Usage [Integer]: -3\n"
                                            u"  Mode[1] [Custom string]\n"
                                            u"    (no records)\n"
                                            u"  Attributes [Custom string]\n"
                                            u"    <attribs> v3: 788 bytes %1\n"
                                            u"      strength [Integer]: 6\n"
                                            u"      perception [Integer]: 7\n"
                                            u"      endurance [Integer]: 0\n"
                                            u"      charisma [Integer]: 0\n"
                                            u"      intelligence [Integer]: 0\n"
                                            u"      agility [Integer]: 0\n"
                                            u"      luck [Integer]: 0\n"
                                            u"      age [Integer]: 0\n")
                                 .arg(QLatin1String(attribsPayload));
    QCOMPARE(QString::fromUtf8(run.Out), expected);
}

// One line per listed property, by address, in file order: duplicates
// numbered, "/" escaped, nested blocks stepped through by their property's
// name, esbin left out, the text drawn as the text dump draws it.
void TestDump::pathsForm()
{
    // "Dup" occurs twice and gets #1 and #2, while single names get no number. "a/b" becomes a\/b,
    // esbin (type 11) is left out, and Odd's empty text leaves "= " at the end of its line.
    const QByteArray props = BoolProp("Human", false) + IntProp("Dup", 1) + StrProp("a/b", QByteArray("x\x01\x96", 3))
        + Prop("Odd", 20, 0, QByteArray()) + IntProp("Dup", 2) + StrProp("esbin", "bin", 11)
        + NestedProp("Mode[0]", EntityBlock("w") + EshBlock(1, IntProp("Ammo Usage", -3)))
        + NestedProp("Attributes", AttribsBlock(I32(6) + I32(7)));
    const QString path = WriteFile(m_dir, "paths.ent", EntityBlock("Obj") + EshBlock(8, props));
    QVERIFY(!path.isEmpty());
    const KiveeEntResult run = Dump({QStringLiteral("--paths"), path});
    QCOMPARE(run.Code, 0);
    QVERIFY(run.Err.isEmpty());
    const QString expected = QStringLiteral(u"Human [Boolean] = FALSE\n"
                                            u"Dup#1 [Integer] = 1\n"
                                            u"a\\/b [Custom string] = x\u2401\u2013\n"
                                            u"Odd [type 20] = \n"
                                            u"Dup#2 [Integer] = 2\n"
                                            u"Mode[0]/Ammo Usage [Integer] = -3\n"
                                            u"Attributes/strength [Integer] = 6\n"
                                            u"Attributes/perception [Integer] = 7\n"
                                            u"Attributes/endurance [Integer] = 0\n"
                                            u"Attributes/charisma [Integer] = 0\n"
                                            u"Attributes/intelligence [Integer] = 0\n"
                                            u"Attributes/agility [Integer] = 0\n"
                                            u"Attributes/luck [Integer] = 0\n"
                                            u"Attributes/age [Integer] = 0\n");
    QCOMPARE(QString::fromUtf8(run.Out), expected);
}

// A binary payload is shown whole up to 64 bytes, a longer one by its size
// and first 16 bytes; the JSON dump keeps every byte of it.
void TestDump::blockPayloadText_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("shown");
    // Byte i is i*7 cut to 8 bits: 00, 07, 0e, 15 and so on, wrapping past ff, so a cut is easy to
    // see in the hex.
    QByteArray counting;
    for (int i = 0; i < 1500; ++i)
        counting.append(char(i * 7));
    // A single byte takes the singular "byte".
    QTest::newRow("1 byte") << counting.left(1) << QByteArray("1 byte 00");
    QTest::newRow("64 bytes, whole") << counting.left(64) << "64 bytes " + counting.left(64).toHex();
    // The cut keeps 16 bytes, that is 32 hex digits ending in 69 (105 = 15*7), then " ...".
    QTest::newRow("65 bytes, cut") << counting.left(65) << QByteArray("65 bytes 00070e151c232a31383f464d545b6269 ...");
    QTest::newRow("1500 bytes, cut") << counting << QByteArray("1500 bytes 00070e151c232a31383f464d545b6269 ...");
}

void TestDump::blockPayloadText()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, shown);
    // "After" checks that the text dump returns to depth 1 once the nested actor block is done.
    const QByteArray props = NestedProp("Look", ActorBlock(payload)) + IntProp("After", 5);
    const QString path = WriteFile(m_dir, "payload.ent", EntityBlock("Obj") + EshBlock(2, props));
    QVERIFY(!path.isEmpty());
    const KiveeEntResult text = Dump({path});
    QCOMPARE(text.Code, 0);
    QCOMPARE(text.Out,
             "<entity> v2: Obj\n"
             "  Look [Custom string]\n"
             "    <actor> v1: "
                 + shown
                 + "\n"
                   "  After [Integer]: 5\n");
    const KiveeEntResult json = Dump({QStringLiteral("--json"), path});
    QCOMPARE(json.Code, 0);
    // Whatever the text dump cuts, the JSON value must hold the payload's full hex.
    QVERIFY(json.Out.contains("\"value\":\"" + payload.toHex() + '"'));
}

void TestDump::refusedInput_data()
{
    QTest::addColumn<QByteArray>("file");  // empty: no file is made
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QByteArray>("message");
    const QByteArray invalid("Not a valid entity file!");
    QTest::newRow("garbage") << QByteArray("not an entity file") << QStringList() << 1 << invalid;
    QTest::newRow("garbage, json") << QByteArray("not an entity file") << QStringList{QStringLiteral("--json")} << 1
                                   << invalid;
    // Losing two bytes from the end is enough for the file to be refused.
    QTest::newRow("truncated") << ExampleFile().chopped(2) << QStringList{QStringLiteral("--json")} << 1 << invalid;
    // The empty message only requires that something appears on standard error.
    QTest::newRow("missing file") << QByteArray() << QStringList{QStringLiteral("--json")} << 1 << QByteArray();
    // Usage errors exit 2, while files that cannot be read exit 1.
    QTest::newRow("unknown option") << ExampleFile() << QStringList{QStringLiteral("--xml")} << 2
                                    << QByteArray("Usage: kivee-ent dump");
    QTest::newRow("json and paths") << ExampleFile() << QStringList{QStringLiteral("--json"), QStringLiteral("--paths")}
                                    << 2 << QByteArray("Usage: kivee-ent dump");
    QTest::newRow("pretty without json") << ExampleFile() << QStringList{QStringLiteral("--pretty")} << 2
                                         << QByteArray("--pretty needs --json");
    QTest::newRow("pretty paths") << ExampleFile() << QStringList{QStringLiteral("--pretty"), QStringLiteral("--paths")}
                                  << 2 << QByteArray("Usage: kivee-ent dump");
    QTest::newRow("two files") << ExampleFile() << QStringList{QStringLiteral("other.ent")} << 2
                               << QByteArray("Usage: kivee-ent dump");
}

void TestDump::refusedInput()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, extra);
    QFETCH(int, exit);
    QFETCH(QByteArray, message);
    // Empty file data leaves missing.ent unwritten, so the program meets a path to nothing.
    const QString path =
        file.isEmpty() ? m_dir.filePath(QStringLiteral("missing.ent")) : WriteFile(m_dir, "refused.ent", file);
    QVERIFY(!path.isEmpty());
    const KiveeEntResult run = Dump(extra + QStringList{path});
    QCOMPARE(run.Code, exit);
    // A refused run must write nothing to standard output, whatever form was asked for.
    QVERIFY(run.Out.isEmpty());
    QVERIFY(!run.Err.isEmpty());
    QVERIFY2(run.Err.contains(message), run.Err.constData());
}

// A full disk must not pass for a complete dump.
// A byte that JSON escapes, or that Windows-1252 turns into more than one
// UTF-8 byte, at every place of a name and of a text, in strings shorter and
// longer than the sixteen bytes the dump scans at a time.
void TestDump::jsonStringsWithSpecialBytes_data()
{
    // The bytes are a quote, a backslash, a newline, 0x01, NUL, DEL, 0xE9 and 0x80.
    QTest::addColumn<char>("special");
    for (const char c : {'"', '\\', '\n', '\x01', '\0', '\x7f', '\xe9', '\x80'})
        QTest::newRow(qPrintable(QStringLiteral("byte %1").arg(quint8(c), 2, 16, QLatin1Char('0')))) << c;
}

void TestDump::jsonStringsWithSpecialBytes()
{
    QFETCH(char, special);
    // For each position from 0 to 40 there is one string that ends at the special byte and one of
    // 41 bytes, giving 82 strings with lengths on both sides of every 16-byte step.
    QList<QByteArray> strings;
    for (int at = 0; at <= 40; ++at)
        for (const int length : {at + 1, 41}) {
            QByteArray bytes(length, 'a');
            bytes[at] = special;
            strings.append(bytes);
        }
    QByteArray records;
    for (const QByteArray &bytes : strings)
        records += StrProp(bytes, bytes);
    const QString path = WriteFile(m_dir, "special.ent", EntityBlock("x") + EshBlock(qint32(strings.size()), records));
    QVERIFY(!path.isEmpty());
    const KiveeEntResult run = Dump({QStringLiteral("--json"), path});
    QCOMPARE(run.Code, 0);
    QJsonParseError error;
    const QJsonArray props =
        QJsonDocument::fromJson(run.Out, &error).array().at(0).toObject().value(QLatin1String("children")).toArray();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(props.size(), strings.size());
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const QJsonObject rec = props.at(i).toObject();
        // Both the name and the text must decode back to exactly the original bytes read as
        // Windows-1252.
        QCOMPARE(rec.value(QLatin1String("name")).toString(), FromWin1252(strings.at(i)));
        QCOMPARE(rec.value(QLatin1String("text")).toString(), FromWin1252(strings.at(i)));
    }
}

void TestDump::writeFailureIsReported()
{
    // Writing to /dev/full always fails for lack of space, so the test is skipped where it does
    // not exist.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const QString path = WriteFile(m_dir, "full.ent", ExampleFile());
    QVERIFY(!path.isEmpty());
    // The text, JSON and paths forms must each end with exit code 1 and report that the output
    // could not be written.
    for (const QStringList &args : {QStringList{path}, QStringList{QStringLiteral("--json"), path},
                                    QStringList{QStringLiteral("--paths"), path}}) {
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(KIVEE_ENT_PATH), QStringList{QStringLiteral("dump")} + args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().contains("cannot write the output"));
    }
}

QTEST_GUILESS_MAIN(TestDump)
#include "tst_dump.moc"
