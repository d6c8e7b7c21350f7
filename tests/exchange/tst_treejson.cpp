// The JSON of a tree read back: hand edits of text and value (with and
// without the tree the JSON came from), renamed, added and removed records,
// derived attribute records, and the errors that name line, column and record.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "exchange/TreeJson.h"
#include "support/EntBuilder.h"
#include "values/ValueFromText.h"
#include "values/Win1252.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <type_traits>

using namespace kivee;
using namespace kivee::test;

namespace {

QString Name(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QJsonObject Rec(const QByteArray &name, int type, const QByteArray &value, const QString &text)
{
    return QJsonObject{{QStringLiteral("name"), Name(name)},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("value"), QString::fromLatin1(value.toHex())},
                       {QStringLiteral("text"), text}};
}

// JSON with the keys in the order dump --json writes them (QJsonDocument
// sorts them), one record of an array per line.
QByteArray DumpOrder(const QJsonValue &v)
{
    static const char *const keys[] = {"name", "type", "value", "text", "children"};
    QByteArray out;
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            out += (out.isEmpty() ? "[" : ",\n") + DumpOrder(e);
        return out.isEmpty() ? QByteArray("[]") : out + ']';
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (const char *k : keys)
            if (o.contains(QLatin1String(k)))
                out += (out.isEmpty() ? "{\"" : ",\"") + QByteArray(k) + "\":" + DumpOrder(o.value(QLatin1String(k)));
        return out + '}';
    }
    const QByteArray one = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return one.mid(1, one.size() - 2);
}

QJsonObject WithChildren(QJsonObject rec, const QJsonArray &children)
{
    rec.insert(QStringLiteral("children"), children);
    return rec;
}

// The JSON of an entity "abc" with A = 42, S = "abc" and an "<attribs>" block
// whose first value is 6, as dump --json writes it.
QJsonArray Fixture()
{
    QByteArray payload = I32(6);
    payload.resize(AttribsPayloadSize, '\0');
    QJsonArray derived;
    for (int i = 0; i < 8; ++i) {
        const int v = i == 0 ? 6 : 0;
        derived.append(Rec(DerivedAttributeNames[i], 3, BytesFromWord(v), QString::number(v)));
    }
    const QJsonObject attribs = WithChildren(Rec(BlockName("<attribs>", '3'), 0, payload, QString()), derived);
    const QJsonArray props{Rec("A", 3, BytesFromWord(42), QStringLiteral("42")),
                           Rec("S", 4, "abc", QStringLiteral("abc")),
                           WithChildren(Rec("Attributes", 4, QByteArray(), QString()), QJsonArray{attribs})};
    return QJsonArray{WithChildren(Rec(EntityName2(), 0, "abc", QString()), props)};
}

// The file that fixture is the dump of, with other properties.
QByteArray FixtureFile(const QByteArray &props, qint32 count, qint32 firstAttribute = 6)
{
    return EntityBlock("abc") + EshBlock(count, props + NestedProp("Attributes", AttribsBlock(I32(firstAttribute))));
}

QByteArray StandardProps(qint32 a = 42, const QByteArray &s = "abc")
{
    return IntProp("A", a) + StrProp("S", s);
}

// Runs `edit` on record `index` of the entity's properties, or on the array
// of them.
template <class Edit> QByteArray Edited(int index, Edit edit)
{
    QJsonArray root = Fixture();
    QJsonObject entity = root[0].toObject();
    QJsonArray props = entity[QStringLiteral("children")].toArray();
    if constexpr (std::is_invocable_v<Edit, QJsonArray &>) {
        Q_UNUSED(index);
        edit(props);
    } else {
        QJsonObject rec = props[index].toObject();
        edit(rec);
        props[index] = rec;
    }
    entity[QStringLiteral("children")] = props;
    root[0] = entity;
    return DumpOrder(root);
}

QByteArray Set(int index, const char *key, const QJsonValue &v)
{
    return Edited(index, [&](QJsonObject &rec) { rec[QLatin1String(key)] = v; });
}

QByteArray SetBoth(int index, const QByteArray &value, const QString &text)
{
    return Edited(index, [&](QJsonObject &rec) {
        rec[QStringLiteral("value")] = QString::fromLatin1(value.toHex());
        rec[QStringLiteral("text")] = text;
    });
}

QByteArray Remove(int index, const char *key)
{
    return Edited(index, [&](QJsonObject &rec) { rec.remove(QLatin1String(key)); });
}

QByteArray SetDerived(const char *key, const QJsonValue &v, bool dropText = false)
{
    return Edited(2, [&](QJsonObject &attributes) {
        QJsonArray holder = attributes[QStringLiteral("children")].toArray();
        QJsonObject block = holder[0].toObject();
        QJsonArray derived = block[QStringLiteral("children")].toArray();
        QJsonObject strength = derived[0].toObject();
        strength[QLatin1String(key)] = v;
        if (dropText)
            strength.remove(QStringLiteral("text"));
        derived[0] = strength;
        block[QStringLiteral("children")] = derived;
        holder[0] = block;
        attributes[QStringLiteral("children")] = holder;
    });
}

// A string record with the value's digits as given, the last thing in the
// JSON or followed by another record.
QByteArray OneValue(const QByteArray &digits, bool last)
{
    const QByteArray rec = "{\"name\":\"S\",\"type\":4,\"value\":\"" + digits + "\"}";
    return '[' + rec + (last ? QByteArray() : ",\n {\"name\":\"T\",\"type\":4,\"value\":\"6162636465666768\"}") + ']';
}

// The JSON of an entity "a" whose property list holds a chain of `levels`
// string properties "P", each holding the next list in a nested block, the
// innermost being `inner`; and the file of it, whose innermost list (of
// `count` records) is read `levels` + 2 blocks deep.
QByteArray ChainJson(int levels, const QByteArray &inner)
{
    return "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"61\",\"children\":"
        + QByteArray("[{\"name\":\"P\",\"type\":4,\"value\":\"\",\"children\":").repeated(levels) + inner
        + QByteArray("}]").repeated(levels) + "}]";
}
QByteArray ChainFile(int levels, const QByteArray &inner, qint32 count = 1)
{
    QByteArray block = EshBlock(count, inner);
    for (int i = 0; i < levels; ++i)
        block = EshBlock(1, NestedProp("P", block));
    return EntityBlock("a") + block;
}

// The address of the record `levels` deep in that chain.
QString ChainAddress(int levels, const QString &last = QStringLiteral("P"))
{
    return QStringLiteral("P/").repeated(levels - 1) + last;
}

// The properties A = 42 and B = 2 of an entity "a", as JSON; the file is `ab`.
QByteArray EntityWithAB()
{
    return "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"61\",\"children\":["
           "{\"name\":\"A\",\"type\":3,\"value\":\"0000002a\"},{\"name\":\"B\",\"type\":3,\"value\":\"00000002\"}]}]";
}

const QByteArray DeepestError = "the records are nested too deeply";

}  // namespace

class TestTreeJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fixture is the dump of FixtureFile: it builds back to its bytes,
    // and the kinds the JSON leaves out come back as the reader made them.
    void fixtureBuildsBack()
    {
        const TJsonImport r = ImportJson(DumpOrder(Fixture()));
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(SerialiseArray(r.Tree), FixtureFile(StandardProps(), 3));
        TKIVArr loaded;
        QVERIFY(ParseEntityImage(FixtureFile(StandardProps(), 3), loaded));
        const TKIVRec &entity = r.Tree.at(0);
        QCOMPARE(entity.Kind, TRecordKind::Block);
        QCOMPARE(entity.Children->at(0).Kind, TRecordKind::Property);
        const TKIVRec &attribs = entity.Children->at(2).Children->at(0);
        QCOMPARE(attribs.Kind, TRecordKind::Block);
        for (size_t i = 0; i < 8; ++i) {
            QCOMPARE(attribs.Children->at(i).Kind, TRecordKind::DerivedAttribute);
            QCOMPARE(attribs.Children->at(i).Value, loaded[0].Children->at(2).Children->at(0).Children->at(i).Value);
        }
    }

    void edits_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray a43 = FixtureFile(StandardProps(43), 3);
        QTest::newRow("text") << Set(0, "text", QStringLiteral("43")) << false << a43;
        QTest::newRow("text by the dialog's rules: $hex") << Set(0, "text", QStringLiteral("$2B")) << false << a43;
        QTest::newRow("value without text") << Edited(0, [](QJsonObject &r) {
            r[QStringLiteral("value")] = QStringLiteral("0000002B");
            r.remove(QStringLiteral("text"));
        }) << false << a43;
        QTest::newRow("text without value") << Remove(0, "value") << false << FixtureFile(StandardProps(), 3);
        // Without the original, a text that disagrees with the value is the edit.
        QTest::newRow("stale text wins without base")
            << Set(0, "value", QStringLiteral("00000063")) << false << FixtureFile(StandardProps(), 3);
        QTest::newRow("base: value edited") << Set(0, "value", QStringLiteral("0000002b")) << true << a43;
        QTest::newRow("base: text edited") << Set(0, "text", QStringLiteral("43")) << true << a43;
        QTest::newRow("base: both, agreeing") << SetBoth(0, BytesFromWord(43), QStringLiteral("43")) << true << a43;
        QTest::newRow("base: both, same value spelt otherwise")
            << SetBoth(0, BytesFromWord(43), QStringLiteral("$0000002B")) << true << a43;
        QTest::newRow("string text") << Set(1, "text", QStringLiteral("x\u00e9\u20ac")) << false
                                     << FixtureFile(StandardProps(42, "x\xE9\x80"), 3);
        QTest::newRow("renamed") << Set(0, "name", QStringLiteral("Ammo \u00e9")) << false
                                 << FixtureFile(IntProp("Ammo \xE9", 42) + StrProp("S", "abc"), 3);
        QTest::newRow("added") << Edited(-1, [](QJsonArray &props) {
            props.insert(1,
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("N")},
                                     {QStringLiteral("type"), 3},
                                     {QStringLiteral("text"), QStringLiteral("-7")}});
        }) << false << FixtureFile(IntProp("A", 42) + IntProp("N", -7) + StrProp("S", "abc"), 4);
        QTest::newRow("removed") << Edited(-1, [](QJsonArray &props) { props.removeAt(1); }) << false
                                 << FixtureFile(IntProp("A", 42), 2);
        QTest::newRow("derived text") << SetDerived("text", QStringLiteral("9")) << false
                                      << FixtureFile(StandardProps(), 3, 9);
        QTest::newRow("derived value") << SetDerived("value", QStringLiteral("00000109"), true) << false
                                       << FixtureFile(StandardProps(), 3, 0x109);
        QTest::newRow("base: derived value")
            << SetDerived("value", QStringLiteral("fffffffe")) << true << FixtureFile(StandardProps(), 3, -2);
    }
    void edits()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, withBase);
        QFETCH(QByteArray, expected);
        TKIVArr base;
        QVERIFY(ParseEntityImage(FixtureFile(StandardProps(), 3), base));
        const TJsonImport r = ImportJson(json, withBase ? &base : nullptr);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(SerialiseArray(r.Tree).toHex(' '), expected.toHex(' '));
    }

    // Edits that cannot be taken name the record; line and column point
    // into it.
    void refusedEdits_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("problem");

        QTest::newRow("base: both, disagreeing") << SetBoth(0, BytesFromWord(43), QStringLiteral("44")) << true
                                                 << QStringLiteral("A") << QStringLiteral("disagree");
        QTest::newRow("text refused by the dialog")
            << Set(0, "text", QStringLiteral("4x")) << false << QStringLiteral("A") << IntRangeMessage();
        QTest::newRow("string beginning with <") << Set(1, "text", QStringLiteral("<x")) << false << QStringLiteral("S")
                                                 << QStringLiteral("begin with \"<\"");
        QTest::newRow("value of the wrong size") << Remove(0, "text") << false << QStringLiteral("A") << QString();
        QTest::newRow("derived of the wrong size") << SetDerived("value", QStringLiteral("01"), true) << false
                                                   << QStringLiteral("Attributes/strength") << QStringLiteral("size");
        QTest::newRow("text of a nested block's holder")
            << Set(2, "text", QStringLiteral("x")) << false << QStringLiteral("Attributes") << QString();
    }
    void refusedEdits()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, withBase);
        QFETCH(QString, address);
        QFETCH(QString, problem);
        if (QByteArray(QTest::currentDataTag()) == "value of the wrong size")
            json.replace("\"0000002a\"", "\"00002a\"");
        TKIVArr base;
        QVERIFY(ParseEntityImage(FixtureFile(StandardProps(), 3), base));
        const TJsonImport r = ImportJson(json, withBase ? &base : nullptr);
        QVERIFY(!r.Ok);
        QVERIFY(r.Tree.empty());
        QCOMPARE(r.Address, address);
        QVERIFY2(r.Problem.contains(problem), qPrintable(r.Problem));
        QVERIFY2(r.Error.startsWith(QStringLiteral("%1:%2: %3: ").arg(r.Line).arg(r.Column).arg(address)),
                 qPrintable(r.Error));
        // The position is inside the record at fault.
        const QList<QByteArray> lines = json.split('\n');
        QVERIFY(r.Line >= 1 && r.Line <= lines.size());
        const QByteArray line = lines.at(r.Line - 1);
        QVERIFY2(r.Column >= 1 && r.Column <= line.size(), line.constData());
    }

    // Bad JSON, each with the exact position and the record it is in.
    void badJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("problem");

        const auto row = [](const char *tag, const char *json, int line, int column, const char *address,
                            const char *problem) {
            QTest::newRow(tag) << QByteArray(json) << line << column << QString::fromUtf8(address)
                               << QString::fromUtf8(problem);
        };
        row("empty input", "", 1, 1, "", "expected \"[\"");
        row("not an array", "{}", 1, 1, "", "expected \"[\"");
        row("missing comma", "[{\"name\":\"A\",\"type\":3\n \"value\":\"0000002a\"}]", 2, 2, "A",
            "the JSON is not valid here");
        row("ends early", "[{\"name\":\"A\",\"type\":3,\"value\":\"0000002a\"}", 1, 42, "A", "ends early");
        row("ends before a record", "[{\"name\":\"A\",\"type\":3,\"text\":\"1\"},\n ", 2, 2, "(record 2)",
            "ends early");
        row("text after the array", "[]\n]", 2, 1, "", "after the array");
        row("not closed string", "[{\"name\":\"A", 1, 10, "(record 1)", "not closed");
        row("no name", "[\n {\"type\":3,\"value\":\"0000002a\"}]", 2, 2, "(record 1)", "no \"name\"");
        row("no type", "[{\"name\":\"A\",\"value\":\"0000002a\"}]", 1, 2, "A", "no \"type\"");
        row("neither value nor text", "[{\"name\":\"A\",\"type\":3}]", 1, 2, "A", "neither");
        row("type a string", "[{\"name\":\"A\",\"type\":\"3\",\"value\":\"0000002a\"}]", 1, 21, "A",
            "\"type\" must be a whole number");
        row("type a fraction", "[{\"name\":\"A\",\"type\":3.5,\"value\":\"0000002a\"}]", 1, 21, "A", "whole number");
        row("type too large", "[{\"name\":\"A\",\"type\":2147483648,\"text\":\"\"}]", 1, 21, "A", "whole number");
        row("name a number", "[{\"name\":1,\"type\":3}]", 1, 10, "(record 1)", "\"name\" must be a string");
        row("children an object", "[{\"name\":\"A\",\"type\":4,\"value\":\"\",\"children\":{}}]", 1, 45, "A",
            "\"children\" must be an array");
        row("bad hex", "[{\"name\":\"A\",\"type\":3,\"value\":\"0000002g\"}]", 1, 31, "A", "hex digits only");
        row("odd hex", "[{\"name\":\"A\",\"type\":3,\"value\":\"000002a\"}]", 1, 31, "A", "pairs of hex digits");
        row("wrong size", "[{\"name\":\"A\",\"type\":1,\"value\":\"0000002a\"}]", 1, 31, "A", "size");
        row("unknown key", "[{\"name\":\"A\",\"type\":3,\"valeu\":\"0000002a\"}]", 1, 23, "A", "unknown key \"valeu\"");
        row("key twice", "[{\"name\":\"A\",\"type\":3,\"type\":3,\"text\":\"1\"}]", 1, 23, "A", "given twice");
        row("name not Windows-1252", "[{\"name\":\"\u2192\",\"type\":3,\"text\":\"1\"}]", 1, 10, "(record 1)",
            "U+2192");
        row("invalid UTF-8", "[{\"name\":\"\xC3\",\"type\":3,\"text\":\"1\"}]", 1, 11, "(record 1)", "UTF-8");
        row("lone surrogate", "[{\"name\":\"\\ud800\",\"type\":3,\"text\":\"1\"}]", 1, 11, "(record 1)", "surrogate");
        row("raw control character", "[{\"name\":\"a\tb\",\"type\":3,\"text\":\"1\"}]", 1, 12, "(record 1)", "escape");
        row("record not an object", "[{\"name\":\"A\",\"type\":3,\"text\":\"1\"},\n  7]", 2, 3, "(record 2)",
            "expected a record");
        // The address goes through the property that holds the nested block;
        // block records are no steps, duplicates take #N.
        row("nested",
            "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"\",\"children\":["
            "{\"name\":\"M\",\"type\":4,\"value\":\"\",\"children\":["
            "{\"name\":\"x\",\"type\":3,\"text\":\"1\"},"
            "{\"name\":\"x\",\"type\":3,\"text\":\"one\"}]}]}]",
            1, 171, "M/x#2", "Enter a value");
        // Namesakes are numbered as get and set take them: the first of two
        // is #1 already.
        row("first of namesakes",
            "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"\",\"children\":["
            "{\"name\":\"A\",\"type\":3,\"text\":\"one\"},"
            "{\"name\":\"A\",\"type\":3,\"text\":\"2\"}]}]",
            1, 94, "A#1", "Enter a value");
        row("second of namesakes",
            "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"\",\"children\":["
            "{\"name\":\"A\",\"type\":3,\"text\":\"1\"},"
            "{\"name\":\"B\",\"type\":3,\"text\":\"2\"},"
            "{\"name\":\"A\",\"type\":3,\"value\":\"01\"}]}]",
            1, 161, "A#2", "size");
    }
    void badJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, address);
        QFETCH(QString, problem);
        const TJsonImport r = ImportJson(json);
        QVERIFY(!r.Ok);
        QVERIFY2(r.Problem.contains(problem), qPrintable(r.Error));
        QCOMPARE(r.Address, address);
        QCOMPARE(r.Line, line);
        QCOMPARE(r.Column, column);
    }

    // Values of every length up to a few dozen bytes, in both cases and with
    // every byte value, each decoded exactly.
    void hexValues_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("upper");
        for (int length = 0; length <= 40; ++length)
            for (bool upper : {false, true})
                QTest::addRow("%d bytes, %s", length, upper ? "upper case" : "lower case") << length << upper;
    }
    void hexValues()
    {
        QFETCH(int, length);
        QFETCH(bool, upper);
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes += char((i * 97 + length * 31 + 1) & 0xFF);
        bytes.replace('<', 'x');  // a string beginning so would be refused
        QByteArray digits = bytes.toHex();
        if (upper)
            digits = digits.toUpper();
        for (const bool last : {true, false}) {
            const TJsonImport r = ImportJson(OneValue(digits, last));
            QVERIFY2(r.Ok, qPrintable(r.Error));
            QCOMPARE(r.Tree.at(0).Value.toHex(), bytes.toHex());
        }
    }

    // A byte that is no hex digit, wherever it stands among the digits, is
    // refused at the value's opening quote; the bytes on either side of the
    // digits' ranges are the ones a mistaken test would let through.
    void notHexDigits_data()
    {
        QTest::addColumn<char>("bad");
        for (const char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\x7f'})
            QTest::addRow("0x%02x", quint8(c)) << c;
    }
    void notHexDigits()
    {
        QFETCH(char, bad);
        for (int at = 0; at < 40; ++at)
            for (const bool last : {true, false}) {
                QByteArray digits = QByteArray(40, '0').replace(7, 1, "f").replace(20, 1, "A");
                digits[at] = bad;
                const QByteArray json = OneValue(digits, last);
                const TJsonImport r = ImportJson(json);
                QVERIFY2(!r.Ok, json.constData());
                QVERIFY2(r.Problem.contains(QStringLiteral("hex digits only")), qPrintable(r.Error));
                QCOMPARE(r.Column, json.indexOf(digits));
            }
    }

    // Many values of different lengths in one list, each decoded into its
    // own record.
    void manyValues()
    {
        QByteArray props;
        QByteArray json = "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"61\",\"children\":[";
        const int count = 4000;
        for (int i = 0; i < count; ++i) {
            QByteArray value(37 + i % 5, char('a' + i % 26));
            value[i % value.size()] = char(i & 0xFF) == '<' ? 'y' : char(i & 0xFF);
            const QByteArray name = "P" + QByteArray::number(i);
            props += StrProp(name, value);
            json += (i ? "," : "") + QByteArray("{\"name\":\"") + name + "\",\"type\":4,\"value\":\"" + value.toHex()
                + "\"}";
        }
        json += "]}]";
        const TJsonImport r = ImportJson(json);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(SerialiseArray(r.Tree), EntityBlock("a") + EshBlock(count, props));
    }

    // A JSON of hundreds of thousands of records builds back as a small one
    // does.
    void largeJson()
    {
        QByteArray props;
        QByteArray json = "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"61\",\"children\":[";
        const int count = 200000;
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "Property " + QByteArray::number(i);
            const QByteArray value = "text of " + QByteArray::number(i * 7) + QByteArray(i % 40, 'x');
            props += IntProp(name, i - count / 2) + StrProp(name, value);
            json += (i ? "," : "") + QByteArray("{\"name\":\"") + name + "\",\"type\":3,\"value\":\""
                + BytesFromWord(i - count / 2).toHex() + "\",\"text\":\"" + QByteArray::number(i - count / 2)
                + "\"},{\"name\":\"" + name + "\",\"type\":4,\"value\":\"" + value.toHex() + "\",\"text\":\"" + value
                + "\"}";
        }
        json += "]}]";
        QVERIFY(json.size() > 24 << 20);
        const TJsonImport r = ImportJson(json);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(SerialiseArray(r.Tree), EntityBlock("a") + EshBlock(2 * count, props));
    }

    // Names and texts are taken where they stand unless they hold escapes: a
    // byte that needs one or is no ASCII (a quote, a backslash, a control
    // character, a byte above ASCII) at every place, and the plain DEL and
    // "/", decode as they should; a text that shows the value keeps it, one
    // longer or shorter by a byte, or with another such byte, is the edit.
    void stringsWithSpecialBytes_data()
    {
        QTest::addColumn<char>("special");
        for (const char c : {'"', '\\', '\n', '\x01', '\xE9', '\x7f', '/'})
            QTest::addRow("0x%02x", quint8(c)) << c;
    }
    void stringsWithSpecialBytes()
    {
        QFETCH(char, special);
        for (int at = 0; at <= 40; ++at)
            for (const int length : {at + 1, 41}) {
                QByteArray bytes(length, 'a');
                bytes[at] = special;
                QByteArray swapped = bytes;
                swapped[at] = special == '"' ? '\\'
                    : special == '\\'        ? '"'
                    : special == '\n'        ? '\t'
                                             : char(special ^ 1);
                for (const int edit : {0, 1, -1, 2}) {
                    const QByteArray value = edit == 1 ? bytes + 'z'
                        : edit == -1                   ? bytes.chopped(1)
                        : edit == 2                    ? swapped
                                                       : bytes;
                    const QString shown = FromWin1252(value);
                    const QByteArray json = DumpOrder(QJsonArray{Rec(bytes, 4, bytes, shown)});
                    const TJsonImport r = ImportJson(json);
                    QVERIFY2(r.Ok, qPrintable(r.Error + QLatin1Char(' ') + QString::fromUtf8(json)));
                    QCOMPARE(r.Tree.at(0).Name.toHex(), bytes.toHex());
                    QCOMPARE(r.Tree.at(0).Value.toHex(), value.toHex());
                }
            }
    }

    // The shapes of trees: what the reader can make is accepted and written
    // so that it loads again; what it cannot make, or nothing can write, is
    // refused naming the record.
    void treeShapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("file");  // what is written, or empty
        QTest::addColumn<QString>("error");  // the address and the start of the problem, or empty

        const QByteArray a42 = "[{\"name\":\"A\",\"type\":3,\"value\":\"0000002a\"}]";
        const auto accepted = [](const char *tag, const QByteArray &json, const QByteArray &file) {
            QTest::newRow(tag) << json << file << QString();
        };
        const auto refused = [](const char *tag, const QByteArray &json, const QString &error) {
            QTest::newRow(tag) << json << QByteArray() << error;
        };
        const QString deepest = QString::fromLatin1(DeepestError);

        // The innermost list is read MaxBlockDepth blocks deep.
        const int limit = MaxBlockDepth - 2;
        accepted("nested to the depth limit", ChainJson(limit, a42), ChainFile(limit, IntProp("A", 42)));
        refused("nested a level deeper", ChainJson(limit + 1, a42),
                ChainAddress(limit + 1) + QStringLiteral(": ") + deepest);
        refused("an empty nested block a level deeper",
                ChainJson(limit, "[{\"name\":\"E\",\"type\":4,\"value\":\"\",\"children\":[]}]"),
                ChainAddress(limit + 1, QStringLiteral("E")) + QStringLiteral(": ") + deepest);
        // An entity's property list is a block below it, given or not.
        const QByteArray entity = "[{\"name\":\"M\",\"type\":4,\"value\":\"\",\"children\":["
                                  "{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"62\"}]}]";
        accepted("an entity a level above the deepest", ChainJson(limit - 2, entity),
                 ChainFile(limit - 2, NestedProp("M", EntityBlock("b") + EshBlock(0, QByteArray()))));
        refused("an entity at the deepest level", ChainJson(limit - 1, entity),
                ChainAddress(limit, QStringLiteral("M")) + QStringLiteral(": ") + deepest);
        // Derived records are no block: they may lie a level deeper.
        QByteArray derived;
        for (int i = 0; i < 8; ++i)
            derived += QByteArray(i ? "," : "") + "{\"name\":\"" + DerivedAttributeNames[i]
                + "\",\"type\":3,\"value\":\"00000000\"}";
        const QByteArray attribs = "[{\"name\":\"M\",\"type\":4,\"value\":\"\",\"children\":["
                                   "{\"name\":\"<attribs>\\u00003\\u0000\",\"type\":0,\"value\":\""
            + QByteArray(2 * AttribsPayloadSize, '0') + "\",\"children\":[" + derived + "]}]}]";
        accepted("attribs at the deepest level", ChainJson(limit - 1, attribs),
                 ChainFile(limit - 1, NestedProp("M", AttribsBlock(QByteArray()))));
        refused("100000 levels", ChainJson(100000, a42), deepest);

        // A block that follows a property list hangs below its first record,
        // whatever its value: the reader makes such children, and the writer
        // leaves them out. Below any other record they would be lost.
        const QByteArray below = ",\"children\":[{\"name\":\"C\",\"type\":3,\"value\":\"00000003\"}]";
        const QByteArray ab = EntityBlock("a") + EshBlock(2, IntProp("A", 42) + IntProp("B", 2));
        accepted("children below the first record",
                 EntityWithAB().replace("\"0000002a\"}", "\"0000002a\"" + below + '}'), ab);
        refused("children below a packed value after the first",
                EntityWithAB().replace("\"00000002\"}", "\"00000002\"" + below + '}'),
                QStringLiteral("B: \"children\" below a record of type 3"));
        refused(
            "children below a text after the first",
            EntityWithAB().replace("\"type\":3,\"value\":\"00000002\"}", "\"type\":4,\"value\":\"6869\"" + below + '}'),
            QStringLiteral("B: \"children\" below a record that holds a text"));
        // Named like a block beside others, a record is a property of type 0.
        refused("children below a property named like a block after the first",
                EntityWithAB().replace("{\"name\":\"B\",\"type\":3,\"value\":\"00000002\"}",
                                       "{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"\"" + below + '}'),
                QStringLiteral("\"children\" below a record of type 0"));
        // The reader makes records without a name; the writer leaves them out.
        accepted("a record without a name", EntityWithAB().replace("\"name\":\"A\"", "\"name\":\"\""),
                 EntityBlock("a") + EshBlock(1, IntProp("B", 2)));

        // An "<actor>" block's payload has its length only in a value field.
        const QByteArray actor = "{\"name\":\"<actor>\\u00009\\u0000\",\"type\":0,\"value\":\"0102\"}";
        accepted("an actor with a payload in a value",
                 "[{\"name\":\"M\",\"type\":4,\"value\":\"\",\"children\":[" + actor + "]}]",
                 EshBlock(1, NestedProp("M", ActorBlock("\x01\x02", '9'))));
        refused("an actor with a payload after an entity",
                "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"61\",\"children\":[" + actor + "]}]",
                QStringLiteral("an \"<actor>\" block holds a payload only as the nested block of a value"));
        refused("an actor with a payload at the top", '[' + actor + ']',
                QStringLiteral("an \"<actor>\" block holds a payload only"));
        accepted("an actor without a payload after an entity",
                 "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"61\",\"children\":["
                     + QByteArray(actor).replace("0102", "") + "]}]",
                 EntityBlock("a") + ActorBlock("", '9'));

        // Keys are compared as they read, escapes decoded.
        accepted("an escaped key", QByteArray(a42).replace("\"name\"", "\"n\\u0061me\""),
                 EshBlock(1, IntProp("A", 42)));
        refused("an unknown escaped key", QByteArray(a42).replace("\"name\":\"A\",", "\"n\\u0061mx\":\"A\","),
                QStringLiteral("unknown key \"n\\u0061mx\""));
    }
    void treeShapes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        const TJsonImport r = ImportJson(json);
        if (!error.isEmpty()) {
            QVERIFY(!r.Ok);
            QVERIFY(r.Tree.empty());
            QVERIFY2(r.Error.contains(QStringLiteral(": ") + error), qPrintable(r.Error.right(300)));
            QVERIFY2(r.Error.startsWith(QStringLiteral("%1:%2: ").arg(r.Line).arg(r.Column)),
                     qPrintable(r.Error.left(300)));
            return;
        }
        QVERIFY2(r.Ok, qPrintable(r.Error.right(300)));
        const QByteArray written = SerialiseArray(r.Tree);
        QCOMPARE(written.toHex(' '), file.toHex(' '));
        // What is written loads again and writes the same bytes.
        TKIVArr loaded;
        QVERIFY(ParseEntityImage(written, loaded));
        QCOMPARE(SerialiseArray(loaded).toHex(' '), file.toHex(' '));
    }

    // A record named like a block header is a block record only where the
    // reader makes one: alone in its array, of type 0.
    void blockNamesByPlace()
    {
        const QByteArray alone = "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"6162\"}]";
        const TJsonImport block = ImportJson(alone);
        QVERIFY2(block.Ok, qPrintable(block.Error));
        QCOMPARE(SerialiseArray(block.Tree), EntityBlock("ab") + EshBlock(0, QByteArray()));

        // Beside another record it is a property; of type 0 it holds no value.
        const QByteArray beside = "[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"text\":\"\"},"
                                  "{\"name\":\"B\",\"type\":3,\"text\":\"2\"}]";
        const TJsonImport props = ImportJson(beside);
        QVERIFY2(props.Ok, qPrintable(props.Error));
        QCOMPARE(SerialiseArray(props.Tree),
                 EshBlock(2,
                          Prop(QByteArray("<entity>\0"
                                          "2\0",
                                          11),
                               0, 0, QByteArray())
                              + IntProp("B", 2)));
        QByteArray withValue = beside;
        withValue.replace("\"text\":\"\"", "\"value\":\"6162\"");
        const TJsonImport refused = ImportJson(withValue);
        QVERIFY(!refused.Ok);
        QCOMPARE(refused.Column, 2);
        QVERIFY2(refused.Problem.contains(QStringLiteral("size")), qPrintable(refused.Error));
    }
};

QTEST_APPLESS_MAIN(TestTreeJson)
#include "tst_treejson.moc"
