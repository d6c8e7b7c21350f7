// Writes examples/sample.ent: a plasma rifle item, built field by field with
// the test builder. Usage: make_sample OUT
#include "support/EntBuilder.h"

#include <QFile>

#include <cstdio>

using namespace kivee::test;

namespace {

// Stat requirements of the weapon; the rest of the block stays zero.
QByteArray Requirements()
{
    // The block is 788 bytes and starts all zero, so only three 4-byte slots are filled, at
    // offsets 0, 4 and 20; the slots at 8, 12 and 16 and everything after offset 24 stay zero.
    QByteArray payload(788, '\0');
    payload.replace(0, 4, I32(6));  // strength
    payload.replace(4, 4, I32(5));  // perception
    payload.replace(20, 4, I32(4));  // agility
    return payload;
}

// The count 7 passed to EshBlock matches the seven properties joined below, one record each.
QByteArray SingleShotMode()
{
    return EshBlock(
        7,
        BoolProp("Enable this mode", true) + StrProp("Animation Name", "SingleShot") + IntProp("Action Cost (type)", 5)
            + IntProp("Spread (Arc)", 2) + BoolProp("Has Projectile", true)
            + StrProp("Projectile sprite name", "projectiles\\plasmabolt.spr", 8) + IntProp("Ammo Usage", 1));
}

QByteArray SampleEntity()
{
    // Sixteen properties are joined here, and that number is the count given to EshBlock on the
    // return line; a property added or removed here needs that count changed too.
    const QByteArray props = StrProp("Display Name", "Plasma Rifle") + StrProp("Item Type", "Weapon", 9)
        + StrProp("Weapon Item Type", "Rifle", 9) + StrProp("Sprite", "gui\\items\\plasmarifle.spr", 8)
        + IntProp("Magazine capacity", 10) + StrProp("Type of ammo", "Small Energy Cell", 9)
        + IntProp("Minimum Damage", 30) + IntProp("MaximumDamage", 55) + IntProp("ValueBase", 2600)
        + BoolProp("CanBeRemoved", true) + PackedProp("Sound Type", 2, I32(0x0000010C))
        + PackedProp("Color1", 5, Bytes({0x20, 0xA0, 0xFF, 0x00, 0x10, 0x60, 0xC0, 0x00, 0x00, 0x00, 0x00, 0xFF}))
        + PackedProp("ImageRect", 14, I32(0) + I32(0) + I32(64) + I32(32)) + NestedProp("Mode[0]", SingleShotMode())
        + NestedProp("Attributes", AttribsBlock(Requirements())) + StrProp("Impact fx", "sound\\plasmahit.wav", 26);
    // The file is the entity header named "Item", then the block of its sixteen properties.
    return EntityBlock("Item") + EshBlock(16, props);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("Usage: make_sample OUT\n", stderr);
        return 2;
    }
    // decodeName turns the raw argument bytes into a QString path by the local file-name encoding.
    QFile out(QFile::decodeName(argv[1]));
    const QByteArray bytes = SampleEntity();
    // Truncate drops the rest of an older, longer file, so none of its tail stays after the new
    // bytes. A failed open, a short write and a failed flush all give exit code 1, while 2 is kept
    // for a wrong argument count.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
