// Block names taken apart: the one reading of tag, 00, version byte, 00 that
// the reader, the writer and the dump share.
#include "entity/EntityTree.h"

#include <QtTest>

using namespace kivee;

// Each accepted name must also rebuild to exactly its input bytes, so parsing and building are
// checked as one round trip.
class BlockNameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives raw bytes, the expected tag as an int, the version byte and whether
    // IsBlockRecordName accepts the bytes.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("name");
        // An int rather than the enum type, so that -1 can mark a row that must be refused.
        QTest::addColumn<int>("tag");  // -1: not a block name
        QTest::addColumn<char>("version");
        QTest::addColumn<bool>("recordName");
        // The explicit length is needed because the literals hold zero bytes, where
        // QByteArray(const char *) would stop.
        const auto n = [](const char *s, int len) { return QByteArray(s, len); };
        const int entity = int(TBlockTag::Entity), esh = int(TBlockTag::Esh), actor = int(TBlockTag::Actor),
                  attribs = int(TBlockTag::Attribs);
        // The literal is split so that "\0" and "2" do not join into the single octal escape
        // "\02"; 11 bytes are the eight of "<entity>", a zero, '2' and a zero.
        QTest::newRow("<entity> 2") << n("<entity>\0"
                                         "2\0",
                                         11)
                                    << entity << '2' << true;
        // "<esh>" parses as a block name, yet it is not a record name, so recordName is false
        // here; 5 + 3 = 8 bytes.
        QTest::newRow("<esh> 1") << n("<esh>\0"
                                      "1\0",
                                      8)
                                 << esh << '1' << false;
        // 7 tag bytes + 3 = 10.
        QTest::newRow("<actor> 9") << n("<actor>\0"
                                        "9\0",
                                        10)
                                   << actor << '9' << true;
        // 9 tag bytes + 3 = 12.
        QTest::newRow("<attribs> 3") << n("<attribs>\0"
                                          "3\0",
                                          12)
                                     << attribs << '3' << true;
        // Any byte is a version, the zero byte and "<" among them.
        QTest::newRow("version 00") << n("<actor>\0\0\0", 10) << actor << '\0' << true;
        // The version is taken by its position after the first zero, so a byte that looks like the
        // start of a tag is still a version.
        QTest::newRow("version <") << n("<entity>\0<\0", 11) << entity << '<' << true;
        // '\xFF' may be a negative char, but the check compares char with char, so its sign does
        // not matter.
        QTest::newRow("version FF") << n("<attribs>\0\xFF\0", 12) << attribs << '\xFF' << true;

        // In refused rows the version '\0' is filler; parse() reads it only when a block is
        // returned.
        QTest::newRow("empty") << QByteArray() << -1 << '\0' << false;
        QTest::newRow("tag alone") << QByteArray("<entity>") << -1 << '\0' << false;
        // Nine bytes: the version and the closing zero are absent.
        QTest::newRow("no version") << n("<entity>\0", 9) << -1 << '\0' << false;
        QTest::newRow("no 00 after the tag") << n("<entity>x2\0", 11) << -1 << '\0' << false;
        // The right length (11), but the last byte must be zero.
        QTest::newRow("fourth byte not 00") << n("<entity>\0"
                                                 "2x",
                                                 11)
                                            << -1 << '\0' << false;
        // The name must end right after the closing zero; one byte more refuses it.
        QTest::newRow("byte after the header") << n("<entity>\0"
                                                    "2\0x",
                                                    12)
                                               << -1 << '\0' << false;
        QTest::newRow("two version bytes") << n("<entity>\0"
                                                "22\0",
                                                12)
                                           << -1 << '\0' << false;
        // The tag must match a whole known tag text; "<entit" is not one.
        QTest::newRow("tag cut short") << n("<entit\0"
                                            "2\0",
                                            9)
                                       << -1 << '\0' << false;
        QTest::newRow("tag with a byte more") << n("<entityx\0"
                                                   "2\0",
                                                   11)
                                              << -1 << '\0' << false;
        QTest::newRow("unknown tag") << n("<item>\0"
                                          "1\0",
                                          9)
                                     << -1 << '\0' << false;
        // Tags are matched case for case.
        QTest::newRow("tag in other case") << n("<ENTITY>\0"
                                                "2\0",
                                                11)
                                           << -1 << '\0' << false;
        // The first zero ends the tag, which leaves "<ent", and that is no known tag.
        QTest::newRow("zero byte inside") << n("<ent\0ty>\0"
                                               "2\0",
                                               11)
                                          << -1 << '\0' << false;
        // An empty tag before the zero is refused.
        QTest::newRow("three bytes") << n("\0"
                                          "2\0",
                                          3)
                                     << -1 << '\0' << false;
        // An ordinary property name containing '<' is not a block name.
        QTest::newRow("property name") << QByteArray("a<b") << -1 << '\0' << false;
    }
    void parse()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, tag);
        QFETCH(char, version);
        QFETCH(bool, recordName);
        const std::optional<TBlockName> block = ParseBlockName(name);
        // A value must be returned exactly for the rows whose tag is not -1.
        QCOMPARE(block.has_value(), tag >= 0);
        if (block) {
            QCOMPARE(int(block->Tag), tag);
            QCOMPARE(block->Version, version);
            // The name is built back from its parts.
            QCOMPARE(BlockName(BlockTagText(block->Tag), block->Version), name);
        }
        // Checked on every row, refused ones included, where it must be false.
        QCOMPARE(IsBlockRecordName(name), recordName);
    }

    // ParseBlockTag takes the tag text alone, without the zero byte that follows it in a name.
    void tags_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("tag");
        QTest::newRow("<entity>") << QByteArray("<entity>") << int(TBlockTag::Entity);
        QTest::newRow("<esh>") << QByteArray("<esh>") << int(TBlockTag::Esh);
        QTest::newRow("<actor>") << QByteArray("<actor>") << int(TBlockTag::Actor);
        QTest::newRow("<attribs>") << QByteArray("<attribs>") << int(TBlockTag::Attribs);
        // The trailing zero makes the text longer than any tag, so the match must be on the whole
        // text.
        QTest::newRow("with its zero byte") << QByteArray("<esh>\0", 6) << -1;
        QTest::newRow("prefix") << QByteArray("<es") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void tags()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, tag);
        const std::optional<TBlockTag> parsed = ParseBlockTag(text);
        // An empty optional is mapped to -1 so that it can be compared with the column.
        QCOMPARE(parsed ? int(*parsed) : -1, tag);
        // Every tag that parses turns back into the very bytes it came from.
        if (parsed)
            QCOMPARE(BlockTagText(*parsed).toByteArray(), text);
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(BlockNameTest)
#include "tst_blockname.moc"
