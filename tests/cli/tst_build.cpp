// kivee-ent build, run as a process: dump --json (compact or pretty) then
// build gives roundtrip's bytes for every seed and fixture, hand edits reach the file, and bad JSON
// leaves OUT as it was.
#include "entity/ReadFile.h"
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/SeedFiles.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kivee;
using namespace kivee::test;

namespace {

// Every kind of record, with Windows-1252 bytes and JSON specials in names
// and values, nested blocks and an "<attribs>" block with its derived records.
QByteArray NestedFixture()
{
    // The display name mixes a quote, a backslash, a newline, a tab, a control byte and a high
    // byte, characters the JSON form has to carry. Color1 holds twelve colour bytes, ImageRect
    // four words (one negative), and "Odd" is type 7 with an empty value.
    const QByteArray props = BoolProp("Human", true) + IntProp("hitPoints", -5)
        + StrProp("Display Name", QByteArray("Caf\xE9 \"x\"\\\n\t\x01\x96", 13))
        + PackedProp("Color1", 5, Bytes({0x10, 0xFF, 0x80, 0x00, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}))
        + PackedProp("ImageRect", 14, I32(10) + I32(20) + I32(300) + I32(-1)) + Prop("Odd", 7, 0, QByteArray())
        + NestedProp("Mode[0]", EntityBlock("weapon") + EshBlock(1, IntProp("Ammo Usage", 3)))
        + NestedProp("Mode[1]", EshBlock(0, QByteArray())) + NestedProp("Attributes", AttribsBlock(I32(6) + I32(7)));
    // The entity name ends in a byte from the 0x80-0x9F range, where Windows-1252 differs from
    // Latin-1.
    return EntityBlock(QByteArray("Obj\x80", 4)) + EshBlock(9, props);
}

ino_t InodeOf(const QString &path)
{
    struct stat st { };
    // Gives zero when stat fails. Comparing the inode before and after a build shows that OUT was
    // not replaced by a new file, even when the bytes agree.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A dumped example with A = 42, to edit.
QByteArray ExampleJson()
{
    return R"([{"name":"<entity>\u00002\u0000","type":0,"value":"616263","text":"","children":[)"
           R"({"name":"A","type":3,"value":"0000002a","text":"42"}]}])";
}

QByteArray ExampleWith(qint32 a)
{
    // The bytes ExampleJson builds to when a is 42; tests write it with 7 as an OUT that a refused
    // build must leave alone.
    return EntityBlock("abc") + EshBlock(1, IntProp("A", a));
}

class Files {
public:
    QString Path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    // An empty path when the write fails.
    QString Write(const char *name, const QByteArray &bytes) const
    {
        const QString path = Path(name);
        return WriteFileBytes(path, bytes) ? path : QString();
    }

private:
    // Removed with its contents when Files goes out of scope, so each row starts with fresh files.
    QTemporaryDir m_dir;
};

}  // namespace

class TestBuild : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dumpThenBuildIsRoundtrip_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("dropped");
        // The one seed whose save leaves a record out.
        const QStringList unnamed{
            QStringLiteral("(record 1): a record without a name: a save leaves it out of the file")};
        for (const auto &[name, bytes] : SeedFiles()) {
            TKIVArr tree;
            // A seed that fails to load has nothing to round-trip, so only seeds that
            // ParseEntityFile accepts become rows.
            if (ParseEntityFile(bytes, tree))  // the files that load
                QTest::newRow(name.constData()) << bytes << (name == "empty_name" ? unnamed : QStringList());
        }
        QTest::newRow("nested fixture") << NestedFixture() << QStringList();
        QTest::newRow("esh at the top") << EshBlock(2, IntProp("A", 1) + StrProp("B", "b")) << QStringList();
        // A property whose name is the 11 bytes of an entity tag, NULs included, must stay a
        // property. The literal is split after \0 so the following "2" is not read as part of an
        // octal escape.
        QTest::newRow("property named like a tag") << EntityBlock("p")
                + EshBlock(2,
                           IntProp(QByteArray("<entity>\0"
                                              "2\0",
                                              11),
                                   1)
                               + BoolProp("b", true))
                                                   << QStringList();
        // Records the reader makes and the writer leaves out (a lossy file):
        // one without a name, and a block following a property list, below its
        // first record. Its dump builds with --lossy alone, naming them.
        QTest::newRow("record without a name")
            << EntityBlock("p") + EshBlock(2, IntProp("", 1) + IntProp("B", 2))
            << QStringList{QStringLiteral("(record 1): a record without a name: a save leaves it out of the file")};
        // The second block follows an integer record (type 3), which holds no nested block, so the
        // save drops it, as the expected message says.
        QTest::newRow("block following a property list")
            << EntityBlock("p") + EshBlock(2, IntProp("A", 1) + StrProp("B", "b")) + EshBlock(1, IntProp("C", 3))
            << QStringList{QStringLiteral("A/C: below a record of type 3, which holds no nested block: a save "
                                          "leaves it out of the file")};
        // Here the block follows a text record, and no record is dropped, unlike after the
        // integer.
        QTest::newRow("block following a text")
            << EntityBlock("p") + EshBlock(1, StrProp("A", "a")) + EshBlock(1, IntProp("C", 3)) << QStringList();
    }
    void dumpThenBuildIsRoundtrip()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, dropped);  // "ADDRESS: PROBLEM" of each record the save leaves out
        Files files;
        const QString in = files.Write("in.ent", file);
        // roundtrip gives the reference bytes that every build must reproduce.
        const KiveeEntResult roundtrip = RunKiveeEnt({QStringLiteral("roundtrip"), in, files.Path("rt.ent")});
        QCOMPARE(roundtrip.Code, 0);
        // The compact and the pretty JSON build the same bytes.
        for (const QStringList &form : {QStringList{QStringLiteral("--json")},
                                        QStringList{QStringLiteral("--json"), QStringLiteral("--pretty")}}) {
            const KiveeEntResult dump = RunKiveeEnt(QStringList{QStringLiteral("dump")} + form + QStringList{in});
            QCOMPARE(dump.Code, 0);
            const QString json = files.Write("in.json", dump.Out);
            const QString out = files.Path("out.ent");
            // OUT is removed first, so a later existence check cannot see the file an earlier form
            // built.
            QVERIFY(QFile::remove(out) || !QFileInfo::exists(out));
            const KiveeEntResult build = RunKiveeEnt({QStringLiteral("build"), json, out});
            QCOMPARE(build.Out, QByteArray());
            // A row that expects dropped records must fail without --lossy, and build with it.
            if (!dropped.isEmpty()) {
                // Refused, naming the first; --lossy names each and builds.
                QCOMPARE(build.Code, 1);
                // Without --lossy only the first dropped record is named, followed by the --lossy
                // hint.
                QVERIFY2(
                    build.Err.contains(": " + dropped.front().toUtf8() + " (--lossy builds the file without it)\n"),
                    build.Err.constData());
                QVERIFY(!QFileInfo::exists(out));
                const KiveeEntResult lossy =
                    RunKiveeEnt({QStringLiteral("build"), QStringLiteral("--lossy"), json, out});
                QCOMPARE(lossy.Code, 0);
                QStringList named = QString::fromUtf8(lossy.Err).split(u'\n', Qt::SkipEmptyParts);
                for (QString &line : named)
                    line.remove(QRegularExpression(QStringLiteral("^.*in\\.json: \\d+:\\d+: ")));
                QCOMPARE(named, dropped);
            } else {
                QVERIFY2(build.Code == 0 && build.Err.isEmpty(), build.Err.constData());
            }
            // Compared as spaced hex, so a failure shows where the bytes differ.
            QCOMPARE(ReadFileBytes(out).toHex(' '), ReadFileBytes(files.Path("rt.ent")).toHex(' '));
        }
    }

    // A record the written file would not hold is refused where it stands
    // (FILE: LINE:COLUMN: ADDRESS: ...), OUT left alone; --lossy builds
    // without it and names it.
    void droppedRecordsRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("dropped");  // "RECORD-START ADDRESS: PROBLEM", RECORD-START its JSON
        QTest::addColumn<QByteArray>("built");  // OUT with --lossy
        const QByteArray entity =
            R"([{"name":"<entity>\u00002\u0000","type":0,"value":"4974656d","text":"","children":[)";
        QTest::newRow("below a value, and unnamed")
            << entity
                + R"({"name":"Count","type":3,"value":"00000005","children":[{"name":"Inner","type":4,)"
                  R"("text":"kept?"}]},{"name":"","type":4,"text":"unnamed"},{"name":"Other","type":4,"text":"x"}]}])"
            << QStringList{QStringLiteral(
                               R"({"name":"Inner" Count/Inner: below a record of type 3, which holds no nested )"
                               "block: a save leaves it out of the file"),
                           QStringLiteral(R"({"name":"", (record 2): a record without a name: a save leaves it out of )"
                                          "the file")}
            << EntityBlock("Item") + EshBlock(2, IntProp("Count", 5) + StrProp("Other", "x"));
        const QByteArray attribs =
            "{\"name\":\"<attribs>\\u00003\\u0000\",\"type\":0,\"value\":\"" + QByteArray(1576, '0') + '"';
        QTest::newRow("below an attribs block")
            << entity + R"({"name":"Attributes","type":4,"value":"","children":[)" + attribs
                + R"(,"children":[{"name":"Extra","type":3,"value":"00000001"}]}]}]}])"
            << QStringList{QStringLiteral(
                   R"({"name":"Extra" Attributes/Extra: below an "<attribs>" block, which holds its eight derived )"
                   "records in their places and nothing else: a save leaves it out of the file")}
            << EntityBlock("Item") + EshBlock(1, NestedProp("Attributes", AttribsBlock(QByteArray(788, '\0'))));
        QTest::newRow("below an actor block")
            << entity
                + R"({"name":"act","type":4,"value":"","children":[{"name":"<actor>\u00001\u0000","type":0,)"
                  R"("value":"78797a","children":[{"name":"In","type":3,"value":"00000001"}]}]}]}])"
            << QStringList{QStringLiteral(R"({"name":"In" act/In: below an "<actor>" block, which holds no )"
                                          "records: a save leaves it out of the file")}
            << EntityBlock("Item") + EshBlock(1, Prop("act", 4, 3 + 14, I32(3 + 10) + ActorBlock("xyz")));
    }
    void droppedRecordsRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, dropped);
        QFETCH(QByteArray, built);
        // Each record named by where its "{" stands.
        QStringList lines;
        for (const QString &d : dropped) {
            // cut is the first blank after the name's ":"; for `{"name":"Inner" Count/Inner: ...`
            // the part before it is `{"name":"Inner"`, the record's start in the JSON, and the
            // rest is the expected message.
            const qsizetype cut = d.indexOf(QLatin1String(" "), d.indexOf(QLatin1String("\":")) + 2);
            // The JSON is one line, so this byte offset plus one is the column of the record's
            // "{".
            const qsizetype at = json.indexOf(d.left(cut).toUtf8());
            QVERIFY2(at >= 0, qPrintable(d));
            lines.append(QStringLiteral("in.json: 1:%1: ").arg(at + 1) + d.mid(cut + 1));
        }
        Files files;
        const QString in = files.Write("in.json", json);
        const QString out = files.Write("out.ent", ExampleWith(7));
        const ino_t inode = InodeOf(out);
        const KiveeEntResult r = RunKiveeEnt({QStringLiteral("build"), in, out});
        QCOMPARE(r.Code, 1);
        // The error names the JSON by its directory and name, and without --lossy only the first
        // dropped record.
        QCOMPARE(QString::fromUtf8(r.Err),
                 QFileInfo(in).path() + u'/' + lines.front()
                     + QStringLiteral(" (--lossy builds the file without it)\n"));
        QCOMPARE(ReadFileBytes(out), ExampleWith(7));
        // The same inode shows that OUT was not replaced.
        QCOMPARE(InodeOf(out), inode);

        // With --lossy each dropped record is named on its own line, and OUT is written.
        const KiveeEntResult lossy = RunKiveeEnt({QStringLiteral("build"), QStringLiteral("--lossy"), in, out});
        QCOMPARE(lossy.Code, 0);
        QStringList named;
        for (const QString &line : lines)
            named.append(QFileInfo(in).path() + u'/' + line);
        QCOMPARE(QString::fromUtf8(lossy.Err).split(u'\n', Qt::SkipEmptyParts), named);
        QCOMPARE(ReadFileBytes(out).toHex(' '), built.toHex(' '));
    }

    // A hand edit reaches the file; with --base the original tells which of
    // text and value changed.
    void handEdits_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("expected");  // OUT's bytes, or a part of the message
        // Only the text changes, and the build takes it: A becomes -43.
        QTest::newRow("text") << QByteArray("\"text\":\"42\"") << QByteArray("\"text\":\"-43\"") << false << 0
                              << ExampleWith(-43);
        // Deleting the text leaves the value alone to set A.
        QTest::newRow("value alone") << QByteArray(",\"text\":\"42\"") << QByteArray() << false << 0 << ExampleWith(42);
        // With --base the text still equals the base's 42, so the changed value is the one taken.
        QTest::newRow("base: value") << QByteArray("0000002a") << QByteArray("0000002b") << true << 0
                                     << ExampleWith(43);
        // Value and text both differ from the base and disagree with each other, so the build
        // refuses, naming the column.
        QTest::newRow("base: both disagreeing")
            << QByteArray("\"value\":\"0000002a\",\"text\":\"42\"")
            << QByteArray("\"value\":\"0000002b\",\"text\":\"44\"") << true << 1
            << QByteArray("in.json: 1:129: A: both \"value\" and \"text\" were changed");
        // The JSON name is UTF-8 é (C3 A9), and the file stores it as the single Windows-1252 byte
        // E9.
        QTest::newRow("renamed") << QByteArray("\"name\":\"A\"") << QByteArray("\"name\":\"Caf\xC3\xA9\"") << false << 0
                                 << EntityBlock("abc") + EshBlock(1, IntProp("Caf\xE9", 42));
    }
    void handEdits()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, withBase);
        QFETCH(int, code);
        QFETCH(QByteArray, expected);
        Files files;
        QByteArray json = ExampleJson();
        QVERIFY(json.contains(from));
        json.replace(from, to);
        QStringList args{QStringLiteral("build"), files.Write("in.json", json), files.Path("out.ent")};
        if (withBase)
            args << QStringLiteral("--base") << files.Write("base.ent", ExampleWith(42));
        const KiveeEntResult r = RunKiveeEnt(args);
        QCOMPARE(r.Code, code);
        if (code == 0) {
            QCOMPARE(ReadFileBytes(files.Path("out.ent")), expected);
        } else {
            QVERIFY2(r.Err.contains(expected), r.Err.constData());
            // A refused build makes no OUT.
            QVERIFY(!QFileInfo::exists(files.Path("out.ent")));
        }
    }

    // Bad JSON: exit 1, a message with line and column, OUT as it was.
    void badJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("message");
        const auto row = [](const char *tag, const QByteArray &json, const QByteArray &message) {
            QTest::newRow(tag) << json << message;
        };
        QByteArray json = ExampleJson();
        row("syntax", QByteArray(json).replace("\"type\":3,", "\"type\":3\n"),
            "in.json: 2:1: A: the JSON is not valid here");
        row("type a string", QByteArray(json).replace("\"type\":3", "\"type\":\"3\""),
            "in.json: 1:101: A: \"type\" must be a whole number");
        row("bad hex", QByteArray(json).replace("0000002a", "0000002x"), "1:111: A: \"value\" must hold hex");
        // Two bytes where an integer needs four.
        row("wrong size", QByteArray(json).replace("0000002a", "002a"), "A: The value does not have the size");
        row("missing type", QByteArray(json).replace("\"type\":3,", ""), "1:82: A: the record has no \"type\"");
        // Without a name the record is addressed by its position.
        row("missing name", QByteArray(json).replace("\"name\":\"A\",", ""), "(record 1): the record has no");
        // The text goes through the same entry rules as the editors, so a blank inside the number
        // is refused.
        row("text refused", QByteArray(json).replace("\"42\"", "\"4 2\""), "A: \"4 2\": Enter a value between");
        // An empty input fails at its first position.
        row("empty", QByteArray(), "1:1: expected \"[\"");
        // Nested deeper than a file can be read.
        QByteArray deep = ExampleJson();
        const QByteArray holder = "{\"name\":\"P\",\"type\":4,\"value\":\"\",\"children\":[";
        // Wraps A in MaxBlockDepth - 1 holder records named P, each a type-4 record with children.
        deep.replace("{\"name\":\"A\"", holder.repeated(MaxBlockDepth - 1) + "{\"name\":\"A\"");
        // Adds one "]}" for each holder, so the brackets still balance and only the depth is at
        // fault.
        deep.replace("}]}]", "}" + QByteArray("]}").repeated(MaxBlockDepth - 1) + "]}]");
        row("nested too deeply", deep, "P/P: the records are nested too deeply");
        // Children below a record after the first would not be saved.
        row("children lost",
            QByteArray(json).replace("\"42\"}", "\"42\"},{\"name\":\"B\",\"type\":3,\"text\":\"2\",\"children\":[]}"),
            "in.json: 1:178: B: \"children\" below a record of type 3");
    }
    // The record a build error names is the one get finds at that address:
    // with two properties named A, a fault in either names it with its #N.
    void errorAddressIsGetsAddress_data()
    {
        QTest::addColumn<int>("bad");  // which A holds the fault
        QTest::newRow("first") << 1;
        QTest::newRow("second") << 2;
    }
    void errorAddressIsGetsAddress()
    {
        QFETCH(int, bad);
        // Two properties both named A; the lambda puts the text of each.
        const auto json = [](const char *first, const char *second) {
            return QByteArray("[{\"name\":\"<entity>\\u00002\\u0000\",\"type\":0,\"value\":\"616263\",\"children\":[")
                + "{\"name\":\"A\",\"type\":3,\"text\":\"" + first + "\"}," + "{\"name\":\"A\",\"type\":3,\"text\":\""
                + second + "\"}]}]";
        };
        Files files;
        const KiveeEntResult refused =
            RunKiveeEnt({QStringLiteral("build"), files.Write("bad.json", bad == 1 ? json("x", "2") : json("1", "x")),
                         files.Path("bad.ent")});
        QCOMPARE(refused.Code, 1);
        // Captures the address between line:column and the quoted bad text "x".
        const QRegularExpression message(QStringLiteral(": 1:\\d+: (\\S+): \"x\": "));
        const QRegularExpressionMatch match = message.match(QString::fromUtf8(refused.Err));
        QVERIFY2(match.hasMatch(), refused.Err.constData());
        const QString address = match.captured(1);
        // A repeated name carries #N, its place among the records of that name.
        QCOMPARE(address, QStringLiteral("A#%1").arg(bad));

        const QString good = files.Path("good.ent");
        // The same two records, built without a fault, to ask get for the captured address.
        QCOMPARE(RunKiveeEnt({QStringLiteral("build"), files.Write("good.json", json("1", "2")), good}).Code, 0);
        const KiveeEntResult got = RunKiveeEnt({QStringLiteral("get"), good, address});
        QCOMPARE(got.Code, 0);
        // The texts are 1 and 2, so the value get prints shows which A the address found.
        QVERIFY2(got.Out.contains(" = " + QByteArray::number(bad)), got.Out.constData());
    }

    void badJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, message);
        Files files;
        const QByteArray old = ExampleWith(7);
        const QString out = files.Write("out.ent", old);
        const QString in = files.Write("in.json", json);
        const QDateTime modified = QFileInfo(out).lastModified();
        const ino_t inode = InodeOf(out);
        // The sleep lets a rewrite show in lastModified, so equal times mean OUT was not touched.
        QTest::qSleep(20);
        const KiveeEntResult r = RunKiveeEnt({QStringLiteral("build"), in, out});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains(message), r.Err.constData());
        QCOMPARE(ReadFileBytes(out), old);
        QCOMPARE(QFileInfo(out).lastModified(), modified);
        QCOMPARE(InodeOf(out), inode);
        // A missing OUT is not made either.
        QCOMPARE(RunKiveeEnt({QStringLiteral("build"), in, files.Path("new.ent")}).Code, 1);
        QVERIFY(!QFileInfo::exists(files.Path("new.ent")));
    }

    // JSON given as a stream builds as JSON given as a file.
    void jsonAsStream_data()
    {
        QTest::addColumn<QString>("script");  // $1 the JSON file, $2 OUT, $3 a free name
        // $0 stands for kivee-ent; the JSON arrives through a /dev/fd path that cannot be read
        // twice.
        QTest::newRow("process substitution") << QStringLiteral(R"("$0" build <(cat "$1") "$2")");
        // The writer runs in the background because opening a FIFO for writing blocks until a
        // reader opens it.
        QTest::newRow("FIFO") << QStringLiteral(R"(mkfifo "$3" && { cat "$1" > "$3" & } && "$0" build "$3" "$2")");
        QTest::newRow("standard input") << QStringLiteral(R"("$0" build - "$2" < "$1")");
    }
    void jsonAsStream()
    {
        QFETCH(QString, script);
        Files files;
        const QString json = files.Write("in.json", ExampleJson());
        const KiveeEntResult r = RunKiveeEntInShell(script, {json, files.Path("out.ent"), files.Path("fifo")});
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Code, 0);
        QCOMPARE(ReadFileBytes(files.Path("out.ent")), ExampleWith(42));
    }

    // An endless stream stops at half the memory kivee-ent may use (here an
    // address space of 1 GB), with a message; OUT stays as it was.
    void endlessStreamStops_data()
    {
        QTest::addColumn<QString>("script");  // $1 OUT
        // ulimit -v counts KiB, so this is 1 GB of address space; the expected message names 512
        // MB, half of it.
        QTest::newRow("device") << QStringLiteral(R"(ulimit -v 1048576 && "$0" build /dev/zero "$1")");
        QTest::newRow("standard input") << QStringLiteral(R"(ulimit -v 1048576 && "$0" build - "$1" < /dev/zero)");
    }
    void endlessStreamStops()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's own reservations would not fit under the 1 GB limit.
        QSKIP("the sanitizer reserves more address space than the limit would leave");
#endif
        QFETCH(QString, script);
        Files files;
        const QString out = files.Write("out.ent", ExampleWith(7));
        const KiveeEntResult r = RunKiveeEntInShell(script, {out});
        // Standard input is named "-" in the message, and the device by its path.
        const QByteArray name = script.contains(u'<') ? "-" : "/dev/zero";
        // kivee-ent stops reading at the limit and fails with this message rather than running out
        // of memory.
        QCOMPARE(r.Err, name + ": Could not read the file! (larger than 512 MB, not read)\n");
        QCOMPARE(r.Code, 1);
        QCOMPARE(ReadFileBytes(out), ExampleWith(7));
    }

    void usageAndMissingFiles()
    {
        Files files;
        const QString json = files.Write("in.json", ExampleJson());
        // A wrong count of paths, one or three, exits with 2.
        QCOMPARE(RunKiveeEnt({QStringLiteral("build"), json}).Code, 2);
        QCOMPARE(RunKiveeEnt({QStringLiteral("build"), json, files.Path("a"), files.Path("b")}).Code, 2);
        // A missing input exits with 1 and names the file.
        const KiveeEntResult missing = RunKiveeEnt({QStringLiteral("build"), files.Path("none.json"), files.Path("o")});
        QCOMPARE(missing.Code, 1);
        QVERIFY2(missing.Err.contains("none.json"), missing.Err.constData());
        // An unreadable --base is refused the same way, and no OUT is made.
        const KiveeEntResult badBase = RunKiveeEnt(
            {QStringLiteral("build"), QStringLiteral("--base"), files.Path("none.ent"), json, files.Path("o")});
        QCOMPARE(badBase.Code, 1);
        QVERIFY(!QFileInfo::exists(files.Path("o")));
    }
};

QTEST_GUILESS_MAIN(TestBuild)
#include "tst_build.moc"
