// Addresses: which records have one, how names are spelt in them, and that
// each address leads back to its record.
#include "entity/ReadFile.h"
#include "operations/Address.h"
#include "support/EntBuilder.h"
#include "values/Win1252.h"

#include <QTest>

#include <functional>

using namespace kivee;
using namespace kivee::test;

// Declaring the enum as a metatype lets resolve_data store TAddressError in a QTest column and
// lets resolve take it back with QFETCH.
Q_DECLARE_METATYPE(kivee::TAddressError)

namespace {

// Every kind of record the editor lists or leaves out: duplicates (two rows
// and a node of one name), names to escape, Windows-1252 text, nested
// entity, "<esh>" and "<attribs>" blocks, a lone nested "<actor>" (no node),
// an empty nested "<esh>", esbin and an empty name (no rows).
QByteArray Fixture()
{
    // The nested entity is an entity block followed by an esh of two rows, one of them a further
    // esh, so it gives addresses two levels down: "Mode[0]/Ammo Usage" and "Mode[0]/Inner/Deep".
    const QByteArray mode = EntityBlock("weapon")
        + EshBlock(2, IntProp("Ammo Usage", 3) + NestedProp("Inner", EshBlock(1, IntProp("Deep", 9))));
    // Fifteen records, matching the count given to EshBlock below: three named "Dup" (two rows and
    // a nested block), two "Twin" blocks, and the unaddressable cases (esbin, empty name, lone
    // actor, empty esh) placed between the listed ones.
    const QByteArray props = IntProp("Magazine capacity", 30) + IntProp("Dup", 1) + StrProp("a/b#c\\d=e", "x")
        + IntProp(QByteArray("x\x01y\xA0\x81", 5), 2) + IntProp("Dup", 2) + StrProp("esbin", "bin", 11)
        + IntProp(QByteArray(), 4) + IntProp("Caf\xE9", 5) + NestedProp("Dup", EshBlock(1, IntProp("inner", 6)))
        + NestedProp("Mode[0]", mode) + NestedProp("Attributes", AttribsBlock(I32(6) + I32(7)))
        + NestedProp("Act", ActorBlock("pay")) + NestedProp("Empty", EshBlock(0, QByteArray()))
        + NestedProp("Twin", EshBlock(1, IntProp("v", 1))) + NestedProp("Twin", EshBlock(1, IntProp("v", 2)));
    // The top level holds the entity block record followed by the esh that owns every record
    // above.
    return EntityBlock("Obj") + EshBlock(15, props);
}

// An address paired with the record that ForEachAddress gave for it; the pointer points into the
// tree that was walked and is only good while that tree lives unchanged.
struct TListed {
    QString Address;
    const TKIVRec *Record;
};

std::vector<TListed> Listed(const TKIVArr &tree)
{
    std::vector<TListed> out;
    // Entries are kept in the order of the callbacks, so listedInFileOrder checks the walk's order
    // itself.
    ForEachAddress(tree, [&](const QString &address, const TKIVRec &rec) { out.push_back({address, &rec}); });
    return out;
}

}  // namespace

class TestAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Parsed once for the whole test case; every test reads this tree and none changes it, so
    // record pointers taken in one test stay valid.
    void initTestCase() { QVERIFY(ParseEntityImage(Fixture(), m_tree)); }
    void listedInFileOrder();
    void everyAddressLeadsBack();
    void resolve_data();
    void resolve();
    void escapes_data();
    void escapes();
    void addressOfNodes_data();
    void addressOfNodes();
    void noAddress();

private:
    TKIVArr m_tree;
};

void TestAddress::listedInFileOrder()
{
    QStringList addresses;
    for (const TListed &l : Listed(m_tree))
        addresses.append(l.Address);
    // Only records with a value get listed: node records such as "Mode[0]" resolve but are absent
    // here, and esbin, the empty name, "Act" and "Empty" yield nothing. Duplicate numbering counts
    // rows and nodes together, so the nested "Dup" is "#3".
    const QStringList expected{
        QStringLiteral("Magazine capacity"),
        QStringLiteral("Dup#1"),
        QStringLiteral("a\\/b\\#c\\\\d\\=e"),
        QStringLiteral("x\\x01y\\xA0\\x81"),
        QStringLiteral("Dup#2"),
        QStringLiteral(u"Caf\u00E9"),
        QStringLiteral("Dup#3/inner"),
        QStringLiteral("Mode[0]/Ammo Usage"),
        QStringLiteral("Mode[0]/Inner/Deep"),
        QStringLiteral("Attributes/strength"),
        QStringLiteral("Attributes/perception"),
        QStringLiteral("Attributes/endurance"),
        QStringLiteral("Attributes/charisma"),
        QStringLiteral("Attributes/intelligence"),
        QStringLiteral("Attributes/agility"),
        QStringLiteral("Attributes/luck"),
        QStringLiteral("Attributes/age"),
        QStringLiteral("Twin#1/v"),
        QStringLiteral("Twin#2/v"),
    };
    QCOMPARE(addresses, expected);
}

void TestAddress::everyAddressLeadsBack()
{
    const std::vector<TListed> listed = Listed(m_tree);
    QVERIFY(!listed.empty());
    for (const TListed &l : listed) {
        const TResolvedAddress r = ResolveAddress(m_tree, l.Address);
        // On failure the address and the resolver's own message are printed together.
        QVERIFY2(r.Error == TAddressError::None, qPrintable(l.Address + QLatin1String(": ") + r.Message));
        // Pointer identity is checked, since the duplicates share names and a name match alone
        // would not prove the right one was found.
        QVERIFY2(r.Record == l.Record, qPrintable(l.Address));
        // And the record gives its address back.
        QCOMPARE(AddressOf(m_tree, *l.Record), l.Address);
    }
    // Values tell the twins apart: the addresses do not merely resolve, they
    // resolve to the record of their own place.
    QCOMPARE(ResolveAddress(m_tree, QStringLiteral("Twin#2/v")).Record->Value, QByteArray::fromHex("00000002"));
    // The second I32 given to the attribs block, 7, is what "perception" holds, stored as four
    // big-endian bytes.
    QCOMPARE(ResolveAddress(m_tree, QStringLiteral("Attributes/perception")).Record->Value,
             QByteArray::fromHex("00000007"));
}

void TestAddress::resolve_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<TAddressError>("error");
    // On success this is the expected record name; on failure it is text the error message must
    // contain.
    QTest::addColumn<QString>("found");  // the record's name, or a part of the message

    const auto E = TAddressError::None;
    // Hex escapes are read in either case, though EscapeAddressStep writes upper case.
    QTest::newRow("hex escape in lower case")
        << QStringLiteral("x\\x01y\\xa0\\x81") << E << QStringLiteral(u"x\u0001y\u00A0\u0081");
    // A node record resolves by its own address even though ForEachAddress does not list it.
    QTest::newRow("node itself") << QStringLiteral("Mode[0]") << E << QStringLiteral("Mode[0]");
    // An unescaped '=' is accepted on reading, while escapes writes it as "\=".
    QTest::newRow("equals unescaped") << QStringLiteral("a\\/b\\#c\\\\d=e") << E << QStringLiteral("a/b#c\\d=e");

    const auto M = TAddressError::Missing;
    QTest::newRow("missing") << QStringLiteral("Nope") << M << QStringLiteral("'Nope' at the top");
    QTest::newRow("missing below") << QStringLiteral("Mode[0]/Nope") << M << QStringLiteral("in 'Mode[0]'");
    // Names are matched case by case; no folding is done.
    QTest::newRow("case differs") << QStringLiteral("magazine capacity") << M << QStringLiteral("nothing named");
    // The message states how many of that name exist, here 3.
    QTest::newRow("index too high") << QStringLiteral("Dup#4") << M << QStringLiteral("only 3");
    // "Dup#1" is a plain row, so no step may follow it.
    QTest::newRow("through a row") << QStringLiteral("Dup#1/inner") << M << QStringLiteral("holds no nested block");
    QTest::newRow("lone actor") << QStringLiteral("Act") << M << QStringLiteral("nothing named 'Act'");
    QTest::newRow("esbin") << QStringLiteral("esbin") << M << QStringLiteral("nothing named");
    // The nested entity's block record is not a step of its own; the failure is reported as
    // missing inside "Mode[0]".
    QTest::newRow("block name is no step")
        << QStringLiteral("Mode[0]/<entity>\\x002\\x00/Ammo Usage") << M << QStringLiteral("in 'Mode[0]'");
    QTest::newRow("not Windows-1252") << QStringLiteral(u"Caf\u0107") << M << QStringLiteral("nothing named");
    QTest::newRow("unescaped slash") << QStringLiteral("a/b") << M << QStringLiteral("nothing named 'a'");

    const auto A = TAddressError::Ambiguous;
    // The message lists every numbered form, so the user can pick one.
    QTest::newRow("ambiguous") << QStringLiteral("Dup") << A << QStringLiteral("Dup#1, Dup#2, Dup#3");
    QTest::newRow("ambiguous below") << QStringLiteral("Twin/v") << A << QStringLiteral("Twin#1, Twin#2");

    const auto B = TAddressError::Malformed;
    QTest::newRow("empty") << QString() << B << QStringLiteral("empty");
    QTest::newRow("unknown escape") << QStringLiteral("a\\qb") << B << QStringLiteral("'\\qb'");
    QTest::newRow("trailing backslash") << QStringLiteral("Dup\\") << B << QStringLiteral("bad escape");
    QTest::newRow("short hex") << QStringLiteral("x\\x1") << B << QStringLiteral("bad escape");
    QTest::newRow("bad hex") << QStringLiteral("x\\xg1") << B << QStringLiteral("bad escape");
    // After '#' there must be a whole number of at least 1 and nothing else in the step.
    QTest::newRow("hash zero") << QStringLiteral("Dup#0") << B << QStringLiteral("'#'");
    QTest::newRow("hash no number") << QStringLiteral("Dup#") << B << QStringLiteral("'#'");
    QTest::newRow("hash then text") << QStringLiteral("Dup#1x") << B << QStringLiteral("'#'");
}

void TestAddress::resolve()
{
    QFETCH(QString, address);
    QFETCH(TAddressError, error);
    QFETCH(QString, found);
    const TResolvedAddress r = ResolveAddress(m_tree, address);
    QCOMPARE(r.Error, error);
    if (error == TAddressError::None) {
        QVERIFY(r.Record);
        QVERIFY(r.Message.isEmpty());
        // Record names are Windows-1252 bytes, so they are converted before comparing with the
        // expected QString.
        QCOMPARE(FromWin1252(r.Record->Name), found);
    } else {
        QVERIFY(!r.Record);
        QVERIFY2(r.Message.contains(found), qPrintable(r.Message));
    }
}

void TestAddress::escapes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("step");
    QTest::newRow("plain") << QByteArray("Ammo Usage") << QStringLiteral("Ammo Usage");
    // Each of the four address specials gets a backslash before it.
    QTest::newRow("specials") << QByteArray("/#\\=") << QStringLiteral("\\/\\#\\\\\\=");
    // Zero and control bytes become "\x" with two upper-case hex digits.
    QTest::newRow("zero and controls") << QByteArray("a\0\x1F\x7F", 4) << QStringLiteral("a\\x00\\x1F\\x7F");
    QTest::newRow("1252 letters") << QByteArray("\x80\xE9\xFF") << QStringLiteral(u"\u20AC\u00E9\u00FF");
    // These bytes have a Windows-1252 meaning but are written as hex, since they would not show in
    // an address.
    QTest::newRow("invisible 1252") << QByteArray("\x8D\xA0\xAD") << QStringLiteral("\\x8D\\xA0\\xAD");
}

void TestAddress::escapes()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, step);
    QCOMPARE(EscapeAddressStep(name), step);

    // Read back, the step names the record of that name.
    TKIVArr tree;
    // Each escaped step is read back against a one-record tree holding exactly that name, so
    // escaping and resolving must agree byte for byte.
    QVERIFY(ParseEntityImage(EntityBlock("o") + EshBlock(1, IntProp(name, 1)), tree));
    const TResolvedAddress r = ResolveAddress(tree, step);
    QVERIFY2(r.Record, qPrintable(r.Message));
    QCOMPARE(r.Record->Name, name);
}

// The records behind the tree's nodes have addresses too.
void TestAddress::addressOfNodes_data()
{
    QTest::addColumn<QString>("address");
    // "Dup#3" resolves to the nested block; AddressOf must give the numbered form back, not a bare
    // "Dup".
    QTest::newRow("the third Dup, a node") << QStringLiteral("Dup#3");
    QTest::newRow("a nested entity") << QStringLiteral("Mode[0]");
    QTest::newRow("an esh inside it") << QStringLiteral("Mode[0]/Inner");
    QTest::newRow("the second twin") << QStringLiteral("Twin#2");
    // An esh with no records still has an address for itself, though nothing below it is listed.
    QTest::newRow("an empty nested block") << QStringLiteral("Empty");
}

void TestAddress::addressOfNodes()
{
    QFETCH(QString, address);
    const TKIVRec *rec = ResolveAddress(m_tree, address).Record;
    QVERIFY(rec);
    QCOMPARE(AddressOf(m_tree, *rec), address);
}

// A block record, an esbin record and a record of another tree have none.
void TestAddress::noAddress()
{
    // The first top-level record is the entity block record, which has no address.
    QCOMPARE(AddressOf(m_tree, m_tree.front()), QString());
    const TKIVRec *esbin = nullptr;
    // A std::function is used because the lambda calls itself to descend into Children.
    const std::function<void(const TKIVArr &)> find = [&](const TKIVArr &level) {
        for (const TKIVRec &rec : level) {
            if (rec.Name == "esbin")
                esbin = &rec;
            if (rec.Children)
                find(*rec.Children);
        }
    };
    find(m_tree);
    QVERIFY(esbin);
    QCOMPARE(AddressOf(m_tree, *esbin), QString());
    TKIVArr copy;
    QVERIFY(ParseEntityImage(Fixture(), copy));
    // A record from an equal but separate parse gets no address, so AddressOf goes by the record's
    // identity in m_tree, not by its content.
    QCOMPARE(AddressOf(m_tree, *ResolveAddress(copy, QStringLiteral("Dup#2")).Record), QString());
}

QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
