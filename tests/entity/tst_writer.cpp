// SaveEntityFile and SerialiseArray: canonical round trips, the image rules,
// and what saving does to files the reader accepts beyond the canonical form.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "support/DocTestFiles.h"
#include "support/EntBuilder.h"
#include "support/RecordingPlatformUi.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <sys/mman.h>
#include <unistd.h>

using namespace kivee;
using namespace kivee::test;

namespace {

QByteArray Payload788(int seed)
{
    QByteArray p(788, '\0');
    for (int i = 0; i < p.size(); ++i)
        p[i] = char(i * 31 + seed);
    return p;
}

// A property holding an "<esh>" block nested `levels` deep, with correct
// lengths at every level.
QByteArray NestedEshChain(int levels)
{
    QByteArray inner = EshBlock(1, IntProp("leaf", 7));
    for (int i = 1; i < levels; ++i)
        inner = EshBlock(1, NestedProp("Mode[0]", inner));
    return NestedProp("Mode[0]", inner);
}

TKIVRec Rec(const QByteArray &name, qint32 type, const QByteArray &value)
{
    TKIVRec r;
    r.Name = name;
    r.ValueType = type;
    r.Value = value;
    // As the reader makes them: a block record has a block's name.
    if (IsBlockRecordName(name))
        r.Kind = TRecordKind::Block;
    return r;
}

// An entity record holding the given property records.
TKIVArr EntityWith(TKIVArr props)
{
    TKIVArr arr;
    TKIVRec &root = arr.emplace_back(Rec(BlockName("<entity>", '2'), 0, ""));
    root.Value = "abc";
    root.Children = std::make_unique<TKIVArr>(std::move(props));
    return arr;
}

constexpr qint64 MaxField = std::numeric_limits<qint32>::max();

// Address space that nothing may read or write, taking no memory: the
// bytes of values too long for a file, which a writer must refuse before it
// reads them.
class Unreadable {
public:
    explicit Unreadable(qint64 size)
        : m_size(size), m_p(mmap(nullptr, size_t(size), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
    }
    ~Unreadable()
    {
        if (m_p != MAP_FAILED)
            munmap(m_p, size_t(m_size));
    }
    Unreadable(const Unreadable &) = delete;
    Unreadable &operator=(const Unreadable &) = delete;
    bool IsValid() const { return m_p != MAP_FAILED; }
    QByteArray Bytes(qint64 n) const { return QByteArray::fromRawData(static_cast<const char *>(m_p), n); }

private:
    qint64 m_size;
    void *m_p;
};

}  // namespace

class WriterTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // What LoadAndSave loaded last.
    TKIVArr Tree;

    // Loads the file (as the reader reads it, an empty tree included) and
    // saves the tree; returns the saved bytes, or a marker of what went wrong.
    QByteArray LoadAndSave(const QByteArray &in)
    {
        const QString inPath = dir.filePath(QStringLiteral("in.ent"));
        const QString outPath = dir.filePath(QStringLiteral("out.ent"));
        QFile::remove(outPath);
        if (!WriteFileBytes(inPath, in))
            return "fixture not written";
        RecordingPlatformUi ui;
        if (LoadEntityFile(inPath, Tree, TEmptyTree::Accept).Failed())
            return "load failed";
        if (SaveEntityFile(Tree, outPath).Report.Failed() || !ui.Log.isEmpty())
            return "save reported a failure";
        return ReadFileBytes(outPath);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void canonicalRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray entity = EntityBlock("Item");
        QTest::newRow("worked example") << ExampleFile();
        QTest::newRow("esh without properties") << EntityBlock("") + EshBlock(0, "");
        QTest::newRow("every value class") << entity
                + EshBlock(12,
                           BoolProp("b", true) + BoolProp("f", false) + PackedProp("u", 2, Bytes({1, 2, 3, 4}))
                               + IntProp("n", -2147483647 - 1)
                               + PackedProp("c", 5, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))
                               + PackedProp("six", 6, QByteArray("0123456789abcdefghij"))
                               + PackedProp("t13", 13, QByteArray(48, '\x9C'))
                               + PackedProp("ImageRect", 14, I32(10) + I32(-20) + I32(300) + I32(400))
                               + StrProp("s", "") + StrProp("p", "gui\\x.spr", 8) + Prop("none", 7, 0, "")
                               + StrProp("w", "a.wav", 26));
        QTest::newRow("zero and high bytes in names and values") << entity
                + EshBlock(2,
                           StrProp(QByteArray("n\0m\xE9", 4), QByteArray("\0\x80\xFF", 3), 11)
                               + PackedProp(QByteArray(1, '\0'), 3, Bytes({0xFF, 0, 0x80, 0x7F})));
        QTest::newRow("nested entity") << entity
                + EshBlock(2,
                           NestedProp("Item", EntityBlock("Gun") + EshBlock(2, IntProp("n", 3) + StrProp("t", "x")), 9)
                               + IntProp("after", 1));
        QTest::newRow("nested esh") << entity
                + EshBlock(2,
                           NestedProp("Mode[0]",
                                      EshBlock(2, BoolProp("Enable this mode", true) + IntProp("Spread (Arc)", 15)))
                               + IntProp("after", 1));
        QTest::newRow("esh nested three levels, entity and actor inside")
            << entity
                + EshBlock(
                    1,
                    NestedProp(
                        "a",
                        EshBlock(
                            2,
                            NestedProp(
                                "b", EshBlock(1, NestedProp("c", EntityBlock("in") + EshBlock(1, BoolProp("B", true)))))
                                + Prop("act", 26, 10 + 14, I32(10 + 10) + ActorBlock("0123456789")))));
        QTest::newRow("attribs") << entity
                + EshBlock(2, NestedProp("Attributes", AttribsBlock(Payload788(3))) + IntProp("x", 1));
        QTest::newRow("actor with version 9")
            << entity + EshBlock(2, Prop("act", 4, 5 + 14, I32(5 + 10) + ActorBlock("hello", '9')) + IntProp("x", 1));
        QTest::newRow("nested esh 500 levels deep") << entity + EshBlock(1, NestedEshChain(500));
    }
    void canonicalRoundTrip()
    {
        QFETCH(QByteArray, file);
        QCOMPARE(LoadAndSave(file), file);
    }

    // Files beyond the canonical form whose data the writer keeps: they come
    // back byte for byte too.
    void keptRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("entity with version 5") << EntityBlock("x", '5') + EshBlock(1, IntProp("n", 1));
        QTest::newRow("nested entity with version 5")
            << EntityBlock("x") + EshBlock(1, NestedProp("e", EntityBlock("y", '5') + EshBlock(1, IntProp("n", 1))));
        QTest::newRow("attribs with version 4")
            << EntityBlock("x") + EshBlock(1, NestedProp("a", AttribsBlock(Payload788(1), '4')));
        QTest::newRow("entity followed by attribs") << EntityBlock("x") + AttribsBlock(Payload788(2));
        QTest::newRow("entity followed by actor") << EntityBlock("x") + ActorBlock("", '9');
        // Its property records stand at the top of the tree; written bare,
        // they would not read back at all.
        QTest::newRow("a lone esh block")
            << EshBlock(2, IntProp("A", 42) + NestedProp("m", EshBlock(1, BoolProp("B", true))));
        QTest::newRow("a lone attribs block") << AttribsBlock(Payload788(4));
    }
    void keptRoundTrip()
    {
        QFETCH(QByteArray, file);
        QCOMPARE(LoadAndSave(file), file);
    }

    // What a save makes of files that the reader accepts but that are not
    // canonical.
    void normalising_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        const QByteArray e = EntityBlock("x");
        const QByteArray canonical = e + EshBlock(1, IntProp("A", 42));
        QTest::newRow("fourth header byte")
            << Header("<entity>", '2', 'Z') + I32(1) + "x" + EshBlock(1, IntProp("A", 42)).replace(7, 1, "Q")
            << canonical;
        QTest::newRow("esh version byte") << e + EshBlock(1, IntProp("A", 42), '7') << canonical;
        QTest::newRow("nested headers") << e
                + EshBlock(2,
                           NestedProp("m", Header("<esh>", '0', 'q') + I32(1) + BoolProp("B", true))
                               + NestedProp("a", Header("<attribs>", '3', '!') + Payload788(0)))
                                        << e
                + EshBlock(2,
                           NestedProp("m", EshBlock(1, BoolProp("B", true)))
                               + NestedProp("a", AttribsBlock(Payload788(0))));
        QTest::newRow("size field of a counted string")
            << e + EshBlock(1, Prop("s", 4, 99, I32(3) + "abc")) << e + EshBlock(1, StrProp("s", "abc"));
        QTest::newRow("size and counted length of a nested block")
            << e + EshBlock(1, Prop("m", 4, 1, I32(1) + EshBlock(1, BoolProp("B", true))))
            << e + EshBlock(1, NestedProp("m", EshBlock(1, BoolProp("B", true))));
        QTest::newRow("size field of a code without a value class")
            << e + EshBlock(2, Prop("x", 7, 4, "") + BoolProp("B", true))
            << e + EshBlock(2, Prop("x", 7, 0, "") + BoolProp("B", true));
        QTest::newRow("property with an empty name")
            << e + EshBlock(3, IntProp("a", 1) + IntProp("", 2) + IntProp("c", 3))
            << e + EshBlock(2, IntProp("a", 1) + IntProp("c", 3));
        QTest::newRow("nested property with an empty name")
            << e + EshBlock(1, NestedProp("m", EshBlock(2, IntProp("", 2) + IntProp("c", 3))))
            << e + EshBlock(1, NestedProp("m", EshBlock(1, IntProp("c", 3))));
        QTest::newRow("bytes after an unknown top-level tag")
            << canonical + QByteArray("junk\0\x01\x02\x03", 8) << canonical;
        QTest::newRow("unknown first tag") << QByteArray("<junk>\0rest", 11) << QByteArray();
        QTest::newRow("negative lengths and counts")
            << Header("<entity>", '2') + I32(-4)
                + EshBlock(2, Prop("s", 4, 5, I32(-3) + "Q") + Prop("t", 9, 0, I32(-1) + "R"))
            << EntityBlock("") + EshBlock(2, StrProp("s", "Q") + StrProp("t", "R", 9));
        QTest::newRow("negative esh count") << e + EshBlock(-7, "") << e + EshBlock(0, "");
        // An entity read without a following block gets an empty "<esh>"
        // block, so the saved file loads again with every record.
        QTest::newRow("entity without following block") << e << e + EshBlock(0, "");
        // A nested block with an unknown tag is written as an empty "<esh>".
        QTest::newRow("nested unknown tag")
            << e + EshBlock(2, Prop("u", 4, 12, I32(8) + QByteArray("<what>\0", 7)) + IntProp("n", 1))
            << e + EshBlock(2, NestedProp("u", EshBlock(0, "")) + IntProp("n", 1));
    }
    void normalising()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        const QByteArray saved = LoadAndSave(in);
        QCOMPARE(saved, out);
        // The result is stable: saving it again changes nothing.
        QCOMPARE(LoadAndSave(saved), out);
    }

    // The image rules on trees built in memory.
    void image_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("image");
        const QByteArray e = EntityBlock("abc");
        QTest::newRow("type 3") << 0 << e + EshBlock(1, I32(1) + "A" + Bytes({3, 0, 0, 0, 4, 0, 0, 0, 0x2A, 0, 0, 0}));
        QTest::newRow("type 4 abc and empty") << 1
                                              << e
                + EshBlock(2,
                           I32(1) + "s" + I32(4) + I32(7) + I32(3) + "abc" + I32(1) + "t" + I32(4) + I32(4) + I32(0));
        QTest::newRow("type 5 groups") << 2
                                       << e
                + EshBlock(1, PackedProp("c", 5, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})));
        QTest::newRow("type 7") << 3 << e + EshBlock(1, Prop("x", 7, 0, ""));
        // A value of six bytes: one group of four and a last group of two,
        // each reversed.
        QTest::newRow("short last group") << 4 << e + EshBlock(1, Prop("v", 3, 6, Bytes({4, 3, 2, 1, 6, 5})));
        QTest::newRow("text beginning with <") << 5 << e + EshBlock(1, StrProp("s", "<b>"));
        QTest::newRow("nested esh with one property B")
            << 6 << e + EshBlock(1, I32(1) + "M" + I32(4) + I32(30) + I32(26) + EshBlock(1, BoolProp("B", true)));
        QTest::newRow("actor: nothing after the actor record")
            << 7 << e + EshBlock(1, I32(1) + "M" + I32(4) + I32(3 + 14) + I32(3 + 10) + ActorBlock("xyz", '9'));
        QTest::newRow("present but empty children")
            << 8 << e + EshBlock(1, Prop("m", 4, 16, I32(12) + EshBlock(0, "")));
        QTest::newRow("entity without children") << 9 << e + EshBlock(0, "");
        QTest::newRow("nested entity") << 10
                                       << e
                + EshBlock(1, NestedProp("m", EntityBlock("in") + EshBlock(1, IntProp("n", 1))));
    }
    void image()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, image);
        TKIVArr props;
        switch (which) {
        case 0:
            props.push_back(Rec("A", 3, Bytes({0, 0, 0, 0x2A})));
            break;
        case 1:
            props.push_back(Rec("s", 4, "abc"));
            props.push_back(Rec("t", 4, ""));
            break;
        case 2:
            props.push_back(Rec("c", 5, Bytes({4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9})));
            break;
        case 3:
            props.push_back(Rec("x", 7, ""));
            break;
        case 4:
            props.push_back(Rec("v", 3, Bytes({1, 2, 3, 4, 5, 6})));
            break;
        case 5:
            props.push_back(Rec("s", 4, "<b>"));
            break;
        case 6: {
            TKIVRec &m = props.emplace_back(Rec("M", 4, ""));
            m.Children = std::make_unique<TKIVArr>();
            m.Children->push_back(Rec("B", 1, Bytes({1})));
            break;
        }
        case 7: {
            TKIVRec &m = props.emplace_back(Rec("M", 4, ""));
            m.Children = std::make_unique<TKIVArr>();
            TKIVRec &actor = m.Children->emplace_back(Rec(BlockName("<actor>", '9'), 0, "xyz"));
            actor.Children = std::make_unique<TKIVArr>();
            actor.Children->push_back(Rec("below", 3, BytesFromWord(1)));
            m.Children->push_back(Rec("further", 3, BytesFromWord(2)));
            break;
        }
        case 8:
            props.emplace_back(Rec("m", 4, "")).Children = std::make_unique<TKIVArr>();
            break;
        case 10: {
            TKIVRec &m = props.emplace_back(Rec("m", 4, ""));
            m.Children = std::make_unique<TKIVArr>();
            TKIVRec &in = m.Children->emplace_back(Rec(BlockName("<entity>", '2'), 0, "in"));
            in.Children = std::make_unique<TKIVArr>();
            in.Children->push_back(Rec("n", 3, BytesFromWord(1)));
            break;
        }
        default:
            break;
        }
        TKIVArr tree = EntityWith(std::move(props));
        if (which == 9)
            tree.front().Children.reset();
        QCOMPARE(SerialiseArray(tree), image);
    }

    // Edits of the derived attribute records reach the payload; the block
    // record's own bytes in those slots do not.
    void attribsEdit()
    {
        const QByteArray payload = Payload788(5);
        const QByteArray file = EntityBlock("Dude") + EshBlock(1, NestedProp("Attributes", AttribsBlock(payload)));
        QCOMPARE(LoadAndSave(file), file);
        TKIVRec &block = Tree.at(0).Children->at(0).Children->at(0);
        block.Children->at(7).Value = BytesFromWord(30);  // age
        block.Children->at(0).Value = BytesFromWord(-2);  // strength
        block.Value.replace(4, 4, QByteArray(4, '\x55'));  // ignored: perception comes from its record
        const QByteArray image = SerialiseArray(Tree);

        const qsizetype at = image.indexOf(QByteArray("<attribs>\0"
                                                      "3\0",
                                                      12));
        QVERIFY(at > 8);
        QCOMPARE(image.mid(at - 8, 8), I32(804) + I32(800));
        const QByteArray written = image.mid(at + 12);
        QCOMPARE(written.size(), 788);
        QByteArray expected = payload;
        expected.replace(56, 4, Bytes({0x1E, 0, 0, 0}));
        expected.replace(0, 4, I32(-2));
        QCOMPARE(written, expected);
    }

    // A save streams the image and fills in each length and count once it
    // is known; those whose bytes have already gone to the file are written
    // at their place afterwards, into the new file or, for a file with a
    // second name, into the image built in memory.
    void figuresFilledInAfterTheyWereWritten_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("inPlace");
        QByteArray list;
        for (int i = 0; i < 3000; ++i)
            list += StrProp("s" + QByteArray::number(i), QByteArray(500, char('a' + i % 26)));
        const QByteArray longList = EntityBlock("big") + EshBlock(3000, list);
        QByteArray inner;
        for (int i = 0; i < 40; ++i)
            inner += NestedProp(
                "n" + QByteArray::number(i),
                EshBlock(2, StrProp("t", QByteArray(120000 + i, 'x')) + NestedProp("m", EshBlock(1, IntProp("v", i)))));
        const QByteArray largeNested =
            EntityBlock("big") + EshBlock(2, NestedProp("outer", EshBlock(40, inner)) + IntProp("after", 1));
        for (const bool inPlace : {false, true}) {
            const char *route = inPlace ? "in place" : "new file";
            QTest::addRow("list of 1.5 MB, %s", route) << longList << inPlace;
            // Past the size at which a new file is flushed while it is written.
            QTest::addRow("nested blocks of 4.8 MB, %s", route) << largeNested << inPlace;
        }
    }
    void figuresFilledInAfterTheyWereWritten()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, inPlace);
        const QString path = dir.filePath(QStringLiteral("large.ent"));
        const QString second = dir.filePath(QStringLiteral("large-second-name.ent"));
        QFile::remove(path);
        QFile::remove(second);
        QVERIFY(WriteFileBytes(path, file));
        QVERIFY(!inPlace || ::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        RecordingPlatformUi ui;
        TKIVArr tree;
        QVERIFY(!LoadEntityFile(path, tree).Failed());
        QVERIFY(!SaveEntityFile(tree, path).Report.Failed());
        QVERIFY(ui.Log.isEmpty());
        QVERIFY(ReadFileBytes(path) == file);
        QVERIFY(SerialiseArray(tree) == file);
        if (inPlace)
            QVERIFY(ReadFileBytes(second) == file);
        QFile::remove(second);
    }

    // The size field of a counted string is its length plus 4, computed
    // where it cannot overflow; a length whose field would pass 2^31 - 1
    // has none (cut to 32 bits, the last row would read 7).
    void countedSizeField_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("field");  // -1: none
        QTest::newRow("empty") << qint64(0) << qint64(4);
        QTest::newRow("abc") << qint64(3) << qint64(7);
        QTest::newRow("the longest") << MaxField - 4 << MaxField;
        QTest::newRow("a byte longer") << MaxField - 3 << qint64(-1);
        QTest::newRow("2^31 - 1") << MaxField << qint64(-1);
        QTest::newRow("2^32 + 3") << (qint64(1) << 32) + 3 << qint64(-1);
        QTest::newRow("negative") << qint64(-1) << qint64(-1);
    }
    void countedSizeField()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, field);
        const std::optional<qint32> got = CountedSizeField(length);
        QCOMPARE(got ? qint64(*got) : qint64(-1), field);
    }

    // A record too long for its fields fails the write, which names it;
    // nothing of its bytes is read (they are unreadable), and a save leaves
    // the file as it was.
    void recordTooLarge_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("streamed");  // a streamed write reaches the record
        QTest::newRow("a text a byte too long") << QStringLiteral("text") << true;
        QTest::newRow("a name of 2^31 bytes") << QStringLiteral("name") << true;
        QTest::newRow("an entity payload of 2^31 bytes") << QStringLiteral("payload") << true;
        // The nested block's bytes come before its length is known: only the
        // counting pass, which reads none of them, may meet it.
        QTest::newRow("a nested block too long") << QStringLiteral("nested") << false;
    }
    void recordTooLarge()
    {
        QFETCH(QString, what);
        QFETCH(bool, streamed);
        const Unreadable big(MaxField + 1);
        if (!big.IsValid())
            QSKIP("no 2 GB of address space to reserve");
        TKIVArr tree = EntityWith({});
        TKIVArr &props = *tree[0].Children;
        props.push_back(Rec("A", 3, BytesFromWord(42)));
        const TKIVRec *expected = nullptr;
        if (what == QLatin1String("text")) {
            expected = &props.emplace_back(Rec("S", 4, big.Bytes(MaxField - 3)));
        } else if (what == QLatin1String("name")) {
            TKIVRec &rec = props.emplace_back(Rec("N", 3, BytesFromWord(1)));
            rec.Name = big.Bytes(MaxField + 1);
            expected = &rec;
        } else if (what == QLatin1String("payload")) {
            tree[0].Value = big.Bytes(MaxField + 1);
            expected = &tree[0];
        } else {
            // The text fits its own fields; the block around it does not.
            TKIVRec &holder = props.emplace_back(Rec("M", 4, QByteArray()));
            holder.Children = std::make_unique<TKIVArr>();
            holder.Children->push_back(Rec("T", 4, big.Bytes(MaxField - 20)));
            expected = &holder;
        }

        QCOMPARE(TImage(tree).TooLarge(), expected);
        const TKIVRec *named = nullptr;
        QVERIFY(!SerialiseTree(tree, &named));
        QCOMPARE(named, expected);
        if (!streamed)
            return;
        QBuffer device;
        QVERIFY(device.open(QIODevice::WriteOnly));
        named = nullptr;
        QVERIFY(!WriteImage(tree, device, &named));
        QCOMPARE(named, expected);

        const QString path = dir.filePath(QStringLiteral("too-large.ent"));
        QVERIFY(WriteFileBytes(path, ExampleFile()));
        RecordingPlatformUi ui;
        const TSaveResult saved = SaveEntityFile(tree, path);
        QVERIFY(saved.Report.Failed());
        QCOMPARE(saved.Report.Text, QStringLiteral("Could not write file!"));
        QVERIFY(ui.Log.isEmpty());
        QCOMPARE(ReadFileBytes(path), ExampleFile());
    }

    void saveReplacesAnExistingFile()
    {
        QTemporaryDir own;
        const QString path = own.filePath(QStringLiteral("existing.ent"));
        QVERIFY(WriteFileBytes(path, QByteArray(5000, 'z')));
        TKIVArr tree = EntityWith({});
        tree.front().Children->push_back(Rec("A", 3, BytesFromWord(42)));
        RecordingPlatformUi ui;
        const TSaveResult saved = SaveEntityFile(tree, path);
        QCOMPARE(saved.Outcome, TSaveOutcome::Saved);
        QVERIFY(!saved.Report.Failed());
        QVERIFY(ui.Log.isEmpty());
        QCOMPARE(ReadFileBytes(path), ExampleFile());
        // The save left no temporary file behind.
        QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("existing.ent")});
    }
};

QTEST_GUILESS_MAIN(WriterTest)
#include "tst_writer.moc"
