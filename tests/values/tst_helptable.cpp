/*
 * Tests the help-text lookup FindHelpText, the row table returned by HelpTable, and TypeName,
 * which maps a value-type code to an optional display name. lookup_data feeds name and
 * expected-help pairs to lookup. tableInvariants walks every row against a fixed ordered list of
 * names. skillRowsFollowTheirRule checks the two runs of skill rows against one wording rule.
 * typeName_data covers codes 0 to 27 plus out-of-range integers. Lookups match exact bytes, so
 * case, blanks and embedded zero bytes all miss, and a miss compares equal to an empty QByteArray.
 */
#include "values/HelpTable.h"

#include <QSet>
#include <QTest>

using namespace kivee;

class TestHelpTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookup_data();
    void lookup();
    void tableInvariants();
    void skillRowsFollowTheirRule();
    void typeName_data();
    void typeName();
};

// Each pair shows the match is exact: "strength" hits, while "Strength" and "STRENGTH" miss.
// "Minimum Damage" matches only with its space, and "MaximumDamage" only without one. "<actor>" is
// in the table, but its description is empty, so a hit on it looks the same as a miss.
void TestHelpTable::lookup_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("help");
    const QByteArray stat("A stat property. Self-explanatory.");
    const QByteArray minDamage("Defines minimum damage for this weapon before damage modifiers.");
    const QByteArray maxDamage(
        "Yes, it's written together. Defines maximum damage for this weapon before damage modifiers.");
    const QByteArray mode("Block property, contains properties for each firing mode, beginning with #=0.");

    QTest::newRow("stat") << QByteArray("strength") << stat;
    QTest::newRow("stat, capital first") << QByteArray("Strength") << QByteArray();
    QTest::newRow("stat, all capitals") << QByteArray("STRENGTH") << QByteArray();
    QTest::newRow("last stat") << QByteArray("luck") << stat;
    QTest::newRow("Minimum Damage") << QByteArray("Minimum Damage") << minDamage;
    QTest::newRow("MinimumDamage") << QByteArray("MinimumDamage") << QByteArray();
    QTest::newRow("MaximumDamage") << QByteArray("MaximumDamage") << maxDamage;
    QTest::newRow("Maximum Damage") << QByteArray("Maximum Damage") << QByteArray();
    QTest::newRow("Mode[#]") << QByteArray("Mode[#]") << mode;
    QTest::newRow("Mode[0]") << QByteArray("Mode[0]") << QByteArray();
    QTest::newRow("<actor> has an empty row") << QByteArray("<actor>") << QByteArray();
    QTest::newRow("<entity>, no full stop")
        << QByteArray("<entity>")
        << QByteArray("Describes an object, which can be an item, a critter, a character, a weapon etc");
    QTest::newRow("<attribs>") << QByteArray("<attribs>")
                               << QByteArray("Stores character attributes in compact format");
    // Block records carry tag, 00, version, 00: never the bare tag's row.
    QTest::newRow("entity block name") << QByteArray("<entity>\0"
                                                     "2\0",
                                                     11)
                                       << QByteArray();
    // The explicit length of 6 keeps the trailing zero byte, so this name is one byte longer than
    // "<esh>" and must not match it.
    QTest::newRow("esh with a zero") << QByteArray("<esh>\0", 6) << QByteArray();
    // A zero byte inside the tag also makes a distinct nine-byte name, which must not be cut at
    // the zero.
    QTest::newRow("tag, zero, rest") << QByteArray("<e\0ntity>", 9) << QByteArray();
    QTest::newRow("Hair, last row") << QByteArray("Hair") << QByteArray("Hair color");
    QTest::newRow("Base, first colour") << QByteArray("Base") << QByteArray("Base color");
    QTest::newRow("tgmeleeWeapons") << QByteArray("tgmeleeWeapons") << QByteArray("Tagged Melee skill.");
    QTest::newRow("meleeWeapons") << QByteArray(
        "meleeWeapons") << QByteArray("The number of skill points added to Melee skill after all other modifiers.");
    QTest::newRow("tgbarter") << QByteArray("tgbarter") << QByteArray("Tagged Barter skill.");
    QTest::newRow("smallGuns") << QByteArray(
        "smallGuns") << QByteArray("The number of skill points added to Small Guns skill after all other modifiers.");
    // An empty name finds nothing, not even the "<actor>" row whose description is empty.
    QTest::newRow("empty name") << QByteArray() << QByteArray();
    QTest::newRow("trailing blank") << QByteArray("luck ") << QByteArray();
    QTest::newRow("leading blank") << QByteArray(" luck") << QByteArray();
    QTest::newRow("prefix of a name") << QByteArray("Displa") << QByteArray();
    // Length 5 keeps the zero byte after "luck", so the stat row must not be found.
    QTest::newRow("name plus zero") << QByteArray("luck\0", 5) << QByteArray();
    QTest::newRow("esbin") << QByteArray("esbin") << QByteArray("Stores binary data");
    QTest::newRow("Color1") << QByteArray("Color1") << QByteArray("Color of the light, in CMYK");
}

// FindHelpText's result is compared by content, so a miss only needs to give an empty array, not a
// null one.
void TestHelpTable::lookup()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, help);
    QCOMPARE(FindHelpText(name), help);
}

// The rows in their order, and what must hold over all of them: unique
// names, only "<actor>" without a description, printable ASCII, and every
// row found again by its own name.
void TestHelpTable::tableInvariants()
{
    // The returned pointer is read as a plain array of HelpTableSize rows in table order.
    const THelpRow *rows = HelpTable();
    // The array is sized by HelpTableSize. More initializers than that fail to compile, while
    // fewer leave null pointers that become empty names and fail the comparison below. The list
    // holds 106 names, ending with the four colour rows.
    const char *expectedNames[HelpTableSize] = {
        "<entity>",
        "<esh>",
        "<actor>",
        "<attribs>",
        "Binary",
        "Attributes",
        "Current Attributes",
        "Stats",
        "Skills",
        "OTraits",
        "Traits",
        "esbin",
        "ImageRect",
        "Display Name",
        "Item Type",
        "Weapon Item Type",
        "Magazine capacity",
        "Sound Type",
        "Type of ammo",
        "Minimum Damage",
        "MaximumDamage",
        "Projectile sprite name",
        "EntPath",
        "Sprite",
        "Mode[#]",
        "Enable this mode",
        "Animation Name",
        "Spread (Arc)",
        "Action Cost (type)",
        "Has Projectile",
        "Light FX",
        "Ammo Usage",
        "levSincePerk",
        "age",
        "experience",
        "sex",
        "Human",
        "Perks",
        "goneUpLevel",
        "hitPoints",
        "Intensity string (a-z)",
        "Color1",
        "Use Arc",
        "Arc (degrees)",
        "Impact fx",
        "Stand Height",
        "Default Base Damage Type",
        "CanBeRemoved",
        "ValueBase",
        "Effect",
        "armorClass",
        "normalThresh",
        "energyThresh",
        "fireThresh",
        "gasThresh",
        "explodeThresh",
        "normalResist",
        "energyResist",
        "fireResist",
        "gasResist",
        "explodeResist",
        "strength",
        "perception",
        "endurance",
        "charisma",
        "intelligence",
        "agility",
        "luck",
        "tglockpick",
        "tgsteal",
        "tgscience",
        "tgunarmed",
        "tgthrowing",
        "tgoutdoorsman",
        "tgmeleeWeapons",
        "tgsneak",
        "tgtraps",
        "tgsmallGuns",
        "tgenergyWeapons",
        "tgbigGuns",
        "tgfirstAid",
        "tgdoctor",
        "tggambling",
        "tgrepair",
        "tgbarter",
        "lockpick",
        "steal",
        "science",
        "unarmed",
        "throwing",
        "outdoorsman",
        "meleeWeapons",
        "sneak",
        "traps",
        "smallGuns",
        "energyWeapons",
        "bigGuns",
        "firstAid",
        "doctor",
        "gambling",
        "repair",
        "barter",
        "Base",
        "Team",
        "Skin",
        "Hair",
    };
    // Duplicates are refused because a lookup by a repeated name could return only one of the
    // rows' descriptions.
    QSet<QByteArray> seen;
    for (int i = 0; i < HelpTableSize; ++i) {
        const THelpRow &row = rows[i];
        QCOMPARE(row.Name, QByteArray(expectedNames[i]));
        QVERIFY2(!seen.contains(row.Name), row.Name.constData());
        seen.insert(row.Name);
        // Index 2 is "<actor>", the one row allowed, and required, to have no description.
        QCOMPARE(row.Description.isEmpty(), i == 2);
        // Both name and description must be printable ASCII. A byte of 0x80 or above fails whether
        // char is signed (it goes negative and is below 0x20) or unsigned (it is not below 0x7F).
        for (const QByteArray &text : {row.Name, row.Description})
            for (char c : text)
                QVERIFY2(c >= 0x20 && c < 0x7F, row.Name.constData());
        // With names unique, looking up a row's own name must give back exactly that row's
        // description.
        QCOMPARE(FindHelpText(row.Name), row.Description);
        // Written descriptions are sentences; the given ones may end without a stop.
        if (i >= 5 && i <= 60 && i != 11 && i != 12 && i != 19 && i != 20 && i != 24 && i != 41)
            QVERIFY2(row.Description.endsWith('.'), row.Name.constData());
    }
}

// The 17 tagged rows sit at indexes 68 to 84 and the plain skill rows at 85 to 101, both in the
// order of words. For example, k = 6 pairs rows[74] "tgmeleeWeapons" with rows[91] "meleeWeapons"
// and the word "Melee".
void TestHelpTable::skillRowsFollowTheirRule()
{
    const THelpRow *rows = HelpTable();
    const char *words[17] = {"Lockpick",  "Steal",  "Science",  "Unarmed",    "Throwing",       "Outdoorsman",
                             "Melee",     "Sneak",  "Traps",    "Small Guns", "Energy Weapons", "Big Guns",
                             "First Aid", "Doctor", "Gambling", "Repair",     "Barter"};
    for (int k = 0; k < 17; ++k) {
        const THelpRow &tagged = rows[68 + k];
        const THelpRow &skill = rows[85 + k];
        // The tagged name is the plain skill name with "tg" put in front, byte for byte.
        QCOMPARE(tagged.Name, "tg" + skill.Name);
        QCOMPARE(tagged.Description, "Tagged " + QByteArray(words[k]) + " skill.");
        QCOMPARE(skill.Description,
                 "The number of skill points added to " + QByteArray(words[k]) + " skill after all other modifiers.");
    }
}

// Codes 0 to 27 each get a row. A null QString means TypeName must return no value, while
// "Unknown" is a real returned string, for codes 2, 6, 7, 10, 12, 13 and 15. Codes 0, 16 to 25 and
// 27 have no name.
void TestHelpTable::typeName_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");  // null: no type name
    const QString unknown = QStringLiteral("Unknown");
    // A default-constructed QString is null, which is what typeName tests with isNull to expect an
    // empty optional.
    const QString none;
    const QString names[28] = {
        none,
        QStringLiteral("Boolean"),
        unknown,
        QStringLiteral("Integer"),
        QStringLiteral("Custom string"),
        QStringLiteral("Color"),
        unknown,
        unknown,
        QStringLiteral("Path to sprite"),
        QStringLiteral("Pre-defined string"),
        unknown,
        QStringLiteral("esbin"),
        unknown,
        unknown,
        QStringLiteral("ImageRect"),
        unknown,
        none,
        none,
        none,
        none,
        none,
        none,
        none,
        none,
        none,
        none,
        QStringLiteral("Path to wav file"),
        none,
    };
    for (int code = 0; code < 28; ++code)
        QTest::addRow("code %d", code) << code << names[code];
    // Negative codes and both int extremes must give no name rather than index out of range.
    QTest::newRow("-1") << -1 << none;
    QTest::newRow("min") << int(INT_MIN) << none;
    QTest::newRow("max") << int(INT_MAX) << none;
    // If the code were cut to a byte, 257 would become 1 and return "Boolean", so an empty result
    // shows the full int is checked.
    QTest::newRow("256+1") << 257 << none;  // no truncation to a byte
}

void TestHelpTable::typeName()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    const std::optional<QString> got = TypeName(code);
    // Presence of a value must match whether the expected name is non-null. Only then are the
    // texts compared.
    QCOMPARE(got.has_value(), !name.isNull());
    if (got)
        QCOMPARE(*got, name);
}

// No application object is built; the table and type names are used without one.
QTEST_APPLESS_MAIN(TestHelpTable)
#include "tst_helptable.moc"
