// Writes the fuzzer's seed corpus into the folder given as argument: regular
// files with every block kind, nesting and type code, and a few of the odd
// shapes the reader accepts.
#include "support/EntBuilder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace kivee::test;

namespace {

QString OutDir;
int Written = 0;

void Seed(const char *name, const QByteArray &bytes)
{
    QFile f(OutDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".ent"));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write seed %s\n", name);
        std::exit(1);
    }
    ++Written;
}

QByteArray File(const QByteArray &records, qint32 count)
{
    return EntityBlock("payload") + EshBlock(count, records);
}

// One property of every type code, canonical size fields.
QByteArray EveryType()
{
    QByteArray r;
    int n = 0;
    r += BoolProp("b", true); ++n;
    r += IntProp("hex", 0x0A0B0C0D, 2); ++n;
    r += IntProp("int", -5, 3); ++n;
    r += StrProp("s4", "text"); ++n;
    r += PackedProp("v5", 5, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})); ++n;
    r += PackedProp("v6", 6, QByteArray(20, '\x11')); ++n;
    r += Prop("none7", 7, 0, QByteArray()); ++n;
    r += StrProp("s8", "eight", 8); ++n;
    r += StrProp("s9", "nine", 9); ++n;
    r += Prop("none10", 10, 0, QByteArray()); ++n;
    r += StrProp("s11", "eleven", 11); ++n;
    r += Prop("none12", 12, 0, QByteArray()); ++n;
    r += PackedProp("v13", 13, QByteArray(48, '\x22')); ++n;
    r += PackedProp("v14", 14, QByteArray(16, '\x33')); ++n;
    r += StrProp("s26", "twentysix", 26); ++n;
    r += Prop("none0", 0, 0, QByteArray()); ++n;
    r += Prop("neg", -1, 0, QByteArray()); ++n;
    r += StrProp("empty", QByteArray()); ++n;
    return File(r, n);
}

QByteArray NestedEsh(int depth)
{
    QByteArray inner = EshBlock(1, IntProp("leaf", depth));
    for (int d = 0; d < depth; ++d)
        inner = EshBlock(2, NestedProp("level", inner) + BoolProp("flag", d & 1));
    return inner;
}

QByteArray NestedEntity()
{
    const QByteArray nested = EntityBlock("inner") + EshBlock(2, IntProp("x", 1) + StrProp("y", "why"));
    return nested;
}

QByteArray AttribsPayload()
{
    QByteArray p;
    for (int i = 0; i < 197; ++i)
        p += I32(i * 3 + 1);
    return p.left(788);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    OutDir = QFile::decodeName(argv[1]);
    QDir().mkpath(OutDir);

    Seed("example", ExampleFile());
    Seed("empty_entity", EntityBlock(QByteArray()) + EshBlock(0, QByteArray()));
    Seed("every_type", EveryType());
    for (int d = 1; d <= 6; d += 5) {
        char name[32];
        std::snprintf(name, sizeof name, "nested_esh_%d", d);
        Seed(name, File(NestedProp("deep", NestedEsh(d)), 1));
    }
    Seed("nested_entity", File(NestedProp("ent", NestedEntity(), 8) + IntProp("after", 7), 2));
    Seed("nested_actor", File(NestedProp("actor", ActorBlock("0123456789abcdef", '9'), 9) + BoolProp("z", false), 2));
    Seed("nested_attribs", File(NestedProp("attr", AttribsBlock(AttribsPayload()), 26) + IntProp("q", 3), 2));
    // All four block kinds inside each other.
    const QByteArray mixed = EshBlock(3, NestedProp("e", NestedEntity())
                                             + NestedProp("a", ActorBlock("actorpayload"), 11)
                                             + NestedProp("t", AttribsBlock(AttribsPayload())));
    Seed("mixed", File(NestedProp("m", mixed) + StrProp("tail", "end"), 2));

    // Shapes the reader accepts beyond the regular form.
    Seed("odd_headers", Header("<entity>", '7', 'x') + I32(1) + "p" + EshBlock(1, IntProp("A", 1), '5'));
    Seed("unknown_top", QByteArray("<what>\0rest", 11));
    Seed("unknown_nested", File(NestedProp("u", QByteArray("<odd>\0", 6)) + IntProp("B", 2), 2));
    Seed("entity_only", EntityBlock("lonely"));
    Seed("negative_counts", EntityBlock("n") + EshBlock(-3, QByteArray()));
    Seed("negative_length", File(Prop("neg", 4, 0, I32(-2) + "x") + IntProp("C", 1), 2));
    Seed("size_mismatch", File(Prop("wrong", 4, 99, I32(3) + "abc"), 1));
    Seed("empty_name", File(IntProp(QByteArray(), 1) + IntProp("named", 2), 2));
    Seed("following_actor", File(IntProp("A", 1), 1) + ActorBlock("x"));
    Seed("truncated", ExampleFile().left(40));
    std::printf("%d seeds written to %s\n", Written, argv[1]);
    return 0;
}
