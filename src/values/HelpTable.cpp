/*
 * Builds, once and on first use, a table of property help rows (name and description) and answers
 * lookups by name, plus a lookup of type names by code. The rows are the 61 LeadingRows, then the
 * seven stats, then a tagged row for each of the 17 skills, then a skill-point row for each skill,
 * then four colour rows: 106 in all. BuildRows assembles them in that order, Rows keeps the result
 * in a function-local static, and Index maps each name to its first row for FindHelpText. TypeName
 * keeps a QString for each named TypeTable entry.
 */
#include "HelpTable.h"

#include "entity/TypeCodes.h"

#include <QHash>

#include <array>
#include <vector>

namespace kivee {

namespace {

// One hand-written row; both pointers are string literals, and BuildRows copies them into
// QByteArrays.
struct FixedRow {
    const char *Name;
    const char *Description;
};

// Rows 0 to 60, in order.
constexpr FixedRow LeadingRows[] = {
    {"<entity>", "Describes an object, which can be an item, a critter, a character, a weapon etc"},
    {"<esh>", "Contains an array of properties"},
    {"<actor>", ""},
    {"<attribs>", "Stores character attributes in compact format"},
    {"Binary", "Indicates that the data is stored in compact (binary) format in the esbin record"},
    {"Attributes", "The character's base attributes: stats, skills, traits and the values that go with them."},
    {"Current Attributes",
     "The character's attributes as they are at the moment. They can differ from the base "
     "Attributes while temporary effects are active."},
    {"Stats",
     "The seven primary stats of the character: strength, perception, endurance, charisma, "
     "intelligence, agility and luck."},
    {"Skills",
     "The character's skills. For each skill there is a tagged flag (the name with \"tg\" in "
     "front) and the number of points added to it."},
    {"OTraits",
     "The optional traits of the character, the ones chosen when the character is created. "
     "Each trait brings an advantage together with a drawback."},
    {"Traits", "The traits the character has. Compare OTraits, the optional traits chosen at creation."},
    {"esbin", "Stores binary data"},
    {"ImageRect",
     "The four coordinates define 2 points - the corners of the rectangle which will contain the "
     "object image on the screen."},
    {"Display Name", "The name under which the game shows this object to the player."},
    {"Item Type",
     "The category of the item, for example weapon, ammunition or armor. The game uses it to "
     "decide how the item can be used."},
    {"Weapon Item Type", "For a weapon: the kind of weapon it is, chosen from a pre-defined list."},
    {"Magazine capacity", "The number of rounds the weapon holds when it is fully loaded."},
    {"Sound Type", "Selects the set of sounds that the game plays for this object, for example when a weapon fires."},
    {"Type of ammo", "The kind of ammunition the weapon takes. Only ammunition of this kind can be loaded into it."},
    {"Minimum Damage", "Defines minimum damage for this weapon before damage modifiers."},
    {"MaximumDamage", "Yes, it's written together. Defines maximum damage for this weapon before damage modifiers."},
    {"Projectile sprite name",
     "The sprite drawn for the projectile while it flies, for a weapon whose mode has a projectile."},
    {"EntPath", "The path of an entity (.ent) file that this object refers to."},
    {"Sprite", "The path of the sprite (.spr) file with the pictures used to draw this object."},
    {"Mode[#]", "Block property, contains properties for each firing mode, beginning with #=0."},
    {"Enable this mode", "Whether this firing mode can be used (TRUE) or not (FALSE)."},
    {"Animation Name", "The name of the animation the character plays when attacking in this mode."},
    {"Spread (Arc)", "How widely the shots of this mode spread around the line of aim, given as an arc."},
    {"Action Cost (type)", "Selects how many action points an attack in this mode costs."},
    {"Has Projectile",
     "Whether this mode fires a projectile that is drawn flying to the target (TRUE) or not (FALSE)."},
    {"Light FX", "The light effect shown when this mode is used."},
    {"Ammo Usage", "The number of rounds that one attack in this mode uses: one for a single shot, more for a burst."},
    {"levSincePerk",
     "The number of levels the character has gained since the last perk. A new perk is offered "
     "after a set number of levels."},
    {"age", "The character's age in years."},
    {"experience", "The character's experience points. Enough of them raise the character's level."},
    {"sex", "The character's sex."},
    {"Human", "Whether the character is a human (TRUE) or not (FALSE)."},
    {"Perks", "The perks the character has gained."},
    {"goneUpLevel", "Marks that the character has gone up a level."},
    {"hitPoints", "The character's current hit points. When they fall to zero the character dies."},
    {"Intensity string (a-z)",
     "The brightness of the light, written as a string of letters from a (darkest) to z (brightest)."},
    {"Color1", "Color of the light, in CMYK"},
    {"Use Arc", "Whether the arc given in Arc (degrees) applies (TRUE) or not (FALSE)."},
    {"Arc (degrees)", "The width of an arc, in degrees. It applies only when Use Arc is TRUE."},
    {"Impact fx", "The effect shown where a shot or a blow hits."},
    {"Stand Height", "The height of the object when it stands upright."},
    {"Default Base Damage Type",
     "The type of damage this object deals, unless something else sets it: for example normal, "
     "energy, fire, gas or explosive. Armor defends against each type with its own threshold and "
     "resistance."},
    {"CanBeRemoved", "Whether this object can be removed (TRUE) or not (FALSE)."},
    {"ValueBase", "The base price of the item in trade, before barter modifies it."},
    {"Effect", "The effect that this object applies."},
    {"armorClass", "Armor class: the higher it is, the harder the wearer is to hit."},
    {"normalThresh",
     "Damage threshold against normal damage: the points taken off every hit of that type before "
     "the resistance applies."},
    {"energyThresh",
     "Damage threshold against energy damage: the points taken off every hit of that type before "
     "the resistance applies."},
    {"fireThresh",
     "Damage threshold against fire damage: the points taken off every hit of that type before "
     "the resistance applies."},
    {"gasThresh",
     "Damage threshold against gas damage: the points taken off every hit of that type before "
     "the resistance applies."},
    {"explodeThresh",
     "Damage threshold against explosive damage: the points taken off every hit of that type "
     "before the resistance applies."},
    {"normalResist",
     "Damage resistance against normal damage, in percent: the share of the damage left after the "
     "threshold that is ignored."},
    {"energyResist",
     "Damage resistance against energy damage, in percent: the share of the damage left after the "
     "threshold that is ignored."},
    {"fireResist",
     "Damage resistance against fire damage, in percent: the share of the damage left after the "
     "threshold that is ignored."},
    {"gasResist",
     "Damage resistance against gas damage, in percent: the share of the damage left after the "
     "threshold that is ignored."},
    {"explodeResist",
     "Damage resistance against explosive damage, in percent: the share of the damage left after "
     "the threshold that is ignored."},
};
// Generated rows start at index 61, so adding a row here also needs HelpTableSize raised by one,
// or the size assertion in BuildRows fails.
static_assert(std::size(LeadingRows) == 61);

// Rows 61 to 67, in this order, all with the same description.
constexpr const char *StatNames[] = {"strength",     "perception", "endurance", "charisma",
                                     "intelligence", "agility",    "luck"};

struct Skill {
    const char *Name;  // the skill row's name; the tagged row puts "tg" in front
    const char *Words;  // how its help texts call it
};
// BuildRows walks this list twice, so each skill gives two rows: {"smallGuns", "Small Guns"} gives
// "tgsmallGuns" with "Tagged Small Guns skill." among rows 68 to 84, and "smallGuns" with the
// skill-point text among rows 85 to 101.
constexpr Skill Skills[] = {
    {"lockpick", "Lockpick"},
    {"steal", "Steal"},
    {"science", "Science"},
    {"unarmed", "Unarmed"},
    {"throwing", "Throwing"},
    {"outdoorsman", "Outdoorsman"},
    {"meleeWeapons", "Melee"},
    {"sneak", "Sneak"},
    {"traps", "Traps"},
    {"smallGuns", "Small Guns"},
    {"energyWeapons", "Energy Weapons"},
    {"bigGuns", "Big Guns"},
    {"firstAid", "First Aid"},
    {"doctor", "Doctor"},
    {"gambling", "Gambling"},
    {"repair", "Repair"},
    {"barter", "Barter"},
};
// Seventeen skills times two rows, plus 61 fixed, 7 stat and 4 colour rows, make 106.
static_assert(std::size(Skills) == 17);

// Rows 102 to 105; each description is the name followed by " color", e.g. "Team color".
constexpr const char *ColourNames[] = {"Base", "Team", "Skin", "Hair"};

std::vector<THelpRow> BuildRows()
{
    std::vector<THelpRow> rows;
    // Reserving the final count up front means the vector does not reallocate while rows are
    // appended.
    rows.reserve(HelpTableSize);
    for (const FixedRow &r : LeadingRows)
        rows.push_back({QByteArray(r.Name), QByteArray(r.Description)});
    for (const char *stat : StatNames)
        rows.push_back({QByteArray(stat), QByteArrayLiteral("A stat property. Self-explanatory.")});
    for (const Skill &s : Skills)
        rows.push_back({"tg" + QByteArray(s.Name), "Tagged " + QByteArray(s.Words) + " skill."});
    for (const Skill &s : Skills)
        rows.push_back(
            {QByteArray(s.Name),
             "The number of skill points added to " + QByteArray(s.Words) + " skill after all other modifiers."});
    for (const char *colour : ColourNames)
        rows.push_back({QByteArray(colour), QByteArray(colour) + " color"});
    // Q_ASSERT compiles to nothing when QT_NO_DEBUG is defined, so this count check runs in debug
    // builds only.
    Q_ASSERT(rows.size() == size_t(HelpTableSize));
    return rows;
}

const std::vector<THelpRow> &Rows()
{
    // A function-local static is initialised once, on the first call, even if several threads call
    // at the same moment; the vector is never changed afterwards, so the pointer HelpTable returns
    // stays valid for the rest of the program.
    static const std::vector<THelpRow> rows = BuildRows();
    return rows;
}

// Name -> index of the first row with that name. Built once; a lookup on every
// selection then costs one hash instead of up to 106 comparisons.
const QHash<QByteArray, int> &Index()
{
    static const QHash<QByteArray, int> index = [] {
        QHash<QByteArray, int> h;
        const std::vector<THelpRow> &rows = Rows();
        // Reserving space for every row keeps the hash from rehashing during the build.
        h.reserve(qsizetype(rows.size()));
        // insert would overwrite an earlier entry, so the contains test makes a repeated name keep
        // its earliest row.
        for (int i = 0; i < int(rows.size()); ++i)
            if (!h.contains(rows[size_t(i)].Name))
                h.insert(rows[size_t(i)].Name, i);
        return h;
    }();
    return index;
}

}  // namespace

const THelpRow *HelpTable()
{
    // Points at the first of HelpTableSize contiguous rows; a caller must index below that count.
    return Rows().data();
}

QByteArray FindHelpText(const QByteArray &name)
{
    const QHash<QByteArray, int> &index = Index();
    const auto it = index.constFind(name);
    // An unknown name gives an empty QByteArray, the same result as a known row whose description
    // is empty, such as "<actor>".
    return it == index.cend() ? QByteArray() : Rows()[size_t(*it)].Description;
}

std::optional<QString> TypeName(qint32 code)
{
    // Made once, so that a name handed out is shared, not converted per call.
    static const auto names = [] {
        // An entry with no Name stays a default, empty QString.
        std::array<QString, TypeTable.size()> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (TypeTable[i].Name)
                out[i] = QString::fromLatin1(TypeTable[i].Name);
        return out;
    }();
    // names is indexed by code directly, so a code that passes this check must lie within
    // TypeTable's size.
    if (!FactsOf(code).Name)
        return std::nullopt;
    // The returned QString shares the cached data through implicit sharing instead of converting
    // the Latin-1 name again.
    return names[std::size_t(code)];
}

}  // namespace kivee
