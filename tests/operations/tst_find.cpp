// Find across the tree: what is searched (names and the values as listed),
// case, file order across and into nested blocks, and the steps between matches.
#include "entity/ReadFile.h"
#include "operations/Address.h"
#include "operations/Find.h"
#include "support/EntBuilder.h"
#include "values/Win1252.h"

#include <QHash>
#include <QTest>

using namespace kivee;
using namespace kivee::test;

// Registers TFindStep so it can serve as a QTest data column in steps_data.
Q_DECLARE_METATYPE(kivee::TFindStep)

namespace {

// Matches of "damage" sit before, inside (two levels deep) and after a nested
// block, the last one a node's name; non-matches sit before the first, between
// two and after the last. An unlisted esbin record is not searched.
QByteArray Fixture()
{
    // An upper-case string two levels down: inside Inner, inside the Mode[0] entity.
    const QByteArray inner = EshBlock(1, StrProp("Deep", "DAMAGE"));
    const QByteArray mode = EntityBlock("weapon")
        + EshBlock(3, IntProp("damage bonus", 2) + IntProp("Speed", 4) + NestedProp("Inner", inner));
    // Eleven top-level properties, matching the count in the EshBlock below. The "Ctl" name is
    // built with an explicit length of 4, so its trailing control byte is kept.
    const QByteArray props = IntProp("Count", 1) + IntProp("Minimum Damage", 7) + NestedProp("Mode[0]", mode)
        + StrProp("Name", "Damage Dealer") + IntProp("Maximum Damage", 12) + StrProp("esbin", "hidden words", 11)
        + NestedProp("Damage Block", EshBlock(1, IntProp("Other", 0)))
        + PackedProp("Colour", 2, Bytes({0x3D, 0x2C, 0x1B, 0x0A})) + IntProp(QByteArray("Ctl\x01", 4), 5)
        + NestedProp("Attributes", AttribsBlock(I32(6) + I32(7))) + IntProp("Weight", 3);
    return EntityBlock("Obj") + EshBlock(11, props);
}

// Maps each match to the address that ForEachAddress gives its row. Records the walk does not
// reach fall back to the node rule below.
QStringList Addresses(const TKIVArr &tree, const TFindResult &result)
{
    QHash<const TKIVRec *, QString> addresses;
    // Keys are record pointers, so the matches must point into this same tree.
    ForEachAddress(tree, [&](const QString &address, const TKIVRec &rec) { addresses.insert(&rec, address); });
    QStringList out;
    // A node has no row address: its own, and the root node none at all.
    for (const TKIVRec *match : result.Matches)
        out.append(addresses.value(match, IsAddressNode(*match) ? AddressOf(tree, *match) : QStringLiteral("<root>")));
    return out;
}

}  // namespace

class TestFind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fixture is parsed once into m_tree, and every test then resolves and searches that same
    // tree.
    void initTestCase() { QVERIFY(ParseEntityImage(Fixture(), m_tree)); }
    void matches_data();
    void matches();
    void matcherAgreesWithShownText();
    void steps_data();
    void steps();
    void nothingToStepTo();
    void rowAddressAsTheWalkGivesIt_data();
    void rowAddressAsTheWalkGivesIt();

private:
    TKIVArr m_tree;
};

// Each row gives the search text, its case mode and the addresses of the matches in file order.
void TestFind::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("expected");

    // Six matches: the nested rows fall between Minimum Damage and Name, the Damage Block node
    // comes last, and the esbin text is not searched.
    QTest::newRow("names and values, any case, in file order")
        << QStringLiteral("damage") << false
        << QStringList{QStringLiteral("Minimum Damage"),     QStringLiteral("Mode[0]/damage bonus"),
                       QStringLiteral("Mode[0]/Inner/Deep"), QStringLiteral("Name"),
                       QStringLiteral("Maximum Damage"),     QStringLiteral("Damage Block")};
    // Case-sensitive "Damage" drops "damage bonus" and the upper-case Deep value.
    QTest::newRow("case kept") << QStringLiteral("Damage") << true
                               << QStringList{QStringLiteral("Minimum Damage"), QStringLiteral("Name"),
                                              QStringLiteral("Maximum Damage"), QStringLiteral("Damage Block")};
    QTest::newRow("case kept, nested value")
        << QStringLiteral("DAMAGE") << true << QStringList{QStringLiteral("Mode[0]/Inner/Deep")};
    // Numbers are matched as their shown text, so "12" finds only Maximum Damage.
    QTest::newRow("a number as shown") << QStringLiteral("12") << false
                                       << QStringList{QStringLiteral("Maximum Damage")};
    // Packed values are found by their hex pairs as listed, not by raw bytes.
    QTest::newRow("hex pairs with their blank")
        << QStringLiteral("1b 2c") << false << QStringList{QStringLiteral("Colour")};
    // Case-sensitive, the lower-case pairs do not match, so the listed pairs are not written in
    // lower case.
    QTest::newRow("hex pairs, case kept") << QStringLiteral("1b 2c") << true << QStringList{};
    // The name's control byte is matched through its visible symbol. Its address, though, spells
    // it as an escape.
    QTest::newRow("control byte as its symbol")
        << QStringLiteral(u"l\u2401") << false << QStringList{QStringLiteral("Ctl\\x01")};
    QTest::newRow("derived attribute records")
        << QStringLiteral("STRENGTH") << false << QStringList{QStringLiteral("Attributes/strength")};
    // "7" finds both a plain value and the value of a derived attribute record.
    QTest::newRow("a value of a derived record")
        << QStringLiteral("7") << false
        << QStringList{QStringLiteral("Minimum Damage"), QStringLiteral("Attributes/perception")};
    QTest::newRow("unlisted esbin value") << QStringLiteral("hidden") << false << QStringList{};
    QTest::newRow("a node's name") << QStringLiteral("Block") << false << QStringList{QStringLiteral("Damage Block")};
    // The node's shown name is searched, and the node precedes its rows in the results.
    QTest::newRow("a node's name as shown, before its rows")
        << QStringLiteral("mode[") << false << QStringList{QStringLiteral("Mode[0]")};
    QTest::newRow("a nested node's name")
        << QStringLiteral("INNER") << false << QStringList{QStringLiteral("Mode[0]/Inner")};
    QTest::newRow("the root node by its block's name")
        << QStringLiteral("Obj") << false << QStringList{QStringLiteral("<root>")};
    // Only the root's entity block name is searched, as the Obj row shows. The nested "weapon" is
    // not.
    QTest::newRow("a nested entity's block name is not shown") << QStringLiteral("weapon") << false << QStringList{};
    // Empty text matches nothing instead of matching everything.
    QTest::newRow("empty text") << QString() << false << QStringList{};
}

void TestFind::matches()
{
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, expected);
    const TFindResult result = FindProperties(m_tree, text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QCOMPARE(Addresses(m_tree, result), expected);
}

// The matcher answers as the shown text does: every byte against every
// character a byte is shown as, in either case, alone and inside other text.
void TestFind::matcherAgreesWithShownText()
{
    // Every byte value from 0 to 255, once each.
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString shown = VisibleText(all);
    QStringList needles;
    // Each shown character becomes three needles: as it is, upper-cased and lower-cased.
    for (QChar c : shown)
        needles << QString(c) << QString(c).toUpper() << QString(c).toLower();
    // Extra needles include text whose case forms change length, as STRASSE against straße, plus
    // control symbols and a character outside the 16-bit range.
    needles << QStringLiteral(u"\u00c9t\u00c9") << QStringLiteral(u"STRASSE") << QStringLiteral(u"stra\u00dfe")
            << QStringLiteral(u"\u0153UVRE") << QStringLiteral(u"\u2400\u2401") << QStringLiteral(u"\U0001F600");
    // Haystacks: all bytes, a mixed string with high bytes, a NUL and a control byte built with an
    // explicit length of 15, and an empty array.
    const QList<QByteArray> hays{all,
                                 QByteArray("\xC9T\xE9 \x9C"
                                            "uvre stra\xDF"
                                            "e \x00\x01",
                                            15),
                                 QByteArray()};
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const QString &needle : needles) {
            const TTextMatcher matcher(needle, cs);
            for (int b = 0; b < 256; ++b) {
                // Each byte is placed between ASCII text, so a match must also agree when the
                // needle is not the whole haystack.
                const QByteArray hay = "ab" + QByteArray(1, char(b)) + "cd";
                if (matcher.In(hay) != VisibleText(hay).contains(needle, cs))
                    QFAIL(qPrintable(QStringLiteral("byte %1, text %2, case %3").arg(b).arg(needle).arg(int(cs))));
            }
            for (const QByteArray &hay : hays)
                QCOMPARE(matcher.In(hay), VisibleText(hay).contains(needle, cs));
        }
    }
}

// Each table row gives the index, among the six "damage" matches, that Here, Next and Previous
// reach from its anchor.
void TestFind::steps_data()
{
    QTest::addColumn<QString>("anchor");  // an address, or none
    QTest::addColumn<TFindStep>("step");
    QTest::addColumn<int>("expected");  // among the six matches of "damage"

    const struct {
        const char *Name;
        const char *Anchor;
        // For example, anchor Mode[0]/Speed lies between match 1 and match 2, so Here and Next
        // give 2 and Previous gives 1. From Weight, past the end, Here and Next wrap to 0.
        int Here, Next, Previous;
    } rows[] = {
        {"no anchor", "", 0, 0, 5},
        {"before the first", "Count", 0, 0, 5},
        {"on the first", "Minimum Damage", 0, 1, 5},
        {"on a node, before its rows", "Mode[0]", 1, 1, 0},
        {"between, in a nested block", "Mode[0]/Speed", 2, 2, 1},
        {"on one, nested deeper", "Mode[0]/Inner/Deep", 2, 3, 1},
        {"on the last row", "Maximum Damage", 4, 5, 3},
        {"on the last, a node", "Damage Block", 5, 0, 4},
        {"after the last", "Weight", 0, 0, 5},
    };
    for (const auto &r : rows) {
        QTest::addRow("%s, here", r.Name) << QString::fromLatin1(r.Anchor) << TFindStep::Here << r.Here;
        QTest::addRow("%s, next", r.Name) << QString::fromLatin1(r.Anchor) << TFindStep::Next << r.Next;
        QTest::addRow("%s, previous", r.Name) << QString::fromLatin1(r.Anchor) << TFindStep::Previous << r.Previous;
    }
}

void TestFind::steps()
{
    QFETCH(QString, anchor);
    QFETCH(TFindStep, step);
    QFETCH(int, expected);
    // An empty anchor means no record, and the search then steps from the start.
    const TKIVRec *anchorRec = anchor.isEmpty() ? nullptr : ResolveAddress(m_tree, anchor).Record;
    // A non-empty anchor must resolve, or the row would silently test the no-anchor case.
    QVERIFY(anchor.isEmpty() || anchorRec);
    const TFindResult result = FindProperties(m_tree, QStringLiteral("damage"), Qt::CaseInsensitive, anchorRec);
    // The anchor must not change which records match, only where stepping starts.
    QCOMPARE(result.Matches.size(), size_t(6));
    QCOMPARE(StepMatch(result, step), expected);
}

void TestFind::nothingToStepTo()
{
    const TKIVRec *deep = ResolveAddress(m_tree, QStringLiteral("Mode[0]/Inner/Deep")).Record;
    QVERIFY(deep);
    // The only match steps onto itself either way.
    const TFindResult one = FindProperties(m_tree, QStringLiteral("DAMAGE"), Qt::CaseSensitive, deep);
    QCOMPARE(StepMatch(one, TFindStep::Next), 0);
    QCOMPARE(StepMatch(one, TFindStep::Previous), 0);
    // With no matches, every step returns -1 rather than an index.
    const TFindResult none = FindProperties(m_tree, QStringLiteral("nowhere"), Qt::CaseInsensitive, deep);
    QVERIFY(none.Matches.empty());
    for (TFindStep step : {TFindStep::Here, TFindStep::Next, TFindStep::Previous})
        QCOMPARE(StepMatch(none, step), -1);
}

void TestFind::rowAddressAsTheWalkGivesIt_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("node");
    QTest::newRow("nested, derived, packed, esbin") << Fixture() << QStringLiteral("Mode[0]");
    // Namesakes among rows, among nodes and between a row and a node, at the
    // top and below; names that need escapes; a nested entity's own level.
    const QByteArray dup = IntProp("Dup", 1) + IntProp("Node", 2) + IntProp("Dup", 3);
    // Seven top-level properties: rows and nodes named Dup and Node, an esbin, and a nested entity
    // with rows named a/b#1. The last needs escapes in its address.
    const QByteArray props = IntProp("Dup", 1) + NestedProp("Node", EshBlock(3, dup)) + StrProp("esbin", "x", 11)
        + NestedProp("Node", EntityBlock("Inner") + EshBlock(2, IntProp("a/b#1", 4) + IntProp("a/b#1", 5)))
        + IntProp("Dup", 6) + IntProp(QByteArray("=\\\x01", 4), 7) + IntProp("Node", 8);
    // Node#2 is the second record named Node at the top level, which is the nested entity block.
    QTest::newRow("namesakes and escapes") << EntityBlock("Obj") + EshBlock(7, props) << QStringLiteral("Node#2");
}

// Every row's address, made alone, is the one the walk over all rows gives.
void TestFind::rowAddressAsTheWalkGivesIt()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, node);
    TKIVArr tree;
    QVERIFY(ParseEntityImage(file, tree));
    QStringList walked, alone;
    // For each row the walk reaches, both the walk's address and the one RowAddress builds for
    // that record alone are collected.
    ForEachAddress(tree, [&](const QString &address, const TKIVRec &rec) {
        walked.append(address);
        alone.append(RowAddress(tree, rec));
    });
    // At least five rows, so that agreement between the two lists is not vacuous.
    QVERIFY(walked.size() >= 5);
    QCOMPARE(alone, walked);
    // Neither a node nor a record of another tree is a row here.
    const TKIVRec *nodeRec = ResolveAddress(tree, node).Record;
    // The named address must resolve to a node, a record holding children.
    QVERIFY(nodeRec && nodeRec->Children);
    QCOMPARE(RowAddress(tree, *nodeRec), QString());
    // A record of m_tree, a different tree, gives an empty address here.
    QCOMPARE(RowAddress(tree, m_tree.front().Children->front()), QString());
}

QTEST_GUILESS_MAIN(TestFind)
#include "tst_find.moc"
