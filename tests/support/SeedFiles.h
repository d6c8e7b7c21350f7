// The fuzzer's seed inputs, made field by field: regular files with every
// block kind, nesting and type code, and a few of the odd shapes the reader
// accepts. fuzz_make_seeds writes them out; tests go through them directly.
#pragma once

#include "support/EntBuilder.h"

#include <QByteArray>
#include <QList>

#include <utility>

namespace kivee::test {

namespace seed_detail {

// An "<entity>" block with the payload "payload", then an "<esh>" block. The count is written as
// given and not checked against the records, so callers pass the true number except where a seed
// needs a wrong one.
inline QByteArray File(const QByteArray &records, qint32 count)
{
    return EntityBlock("payload") + EshBlock(count, records);
}

// One property of every type code, canonical size fields.
inline QByteArray EveryType()
{
    // n goes up after each record, so the count that File writes always matches: 18 records here.
    QByteArray r;
    int n = 0;
    r += BoolProp("b", true);
    ++n;
    r += IntProp("hex", 0x0A0B0C0D, 2);
    ++n;
    r += IntProp("int", -5, 3);
    ++n;
    r += StrProp("s4", "text");
    ++n;
    // The packed sizes, 12, 20, 48 and 16 bytes for codes 5, 6, 13 and 14, are the ones the value
    // rules in ValueRuleRows use for those codes.
    r += PackedProp("v5", 5, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    ++n;
    r += PackedProp("v6", 6, QByteArray(20, '\x11'));
    ++n;
    r += Prop("none7", 7, 0, QByteArray());
    ++n;
    r += StrProp("s8", "eight", 8);
    ++n;
    r += StrProp("s9", "nine", 9);
    ++n;
    r += Prop("none10", 10, 0, QByteArray());
    ++n;
    r += StrProp("s11", "eleven", 11);
    ++n;
    r += Prop("none12", 12, 0, QByteArray());
    ++n;
    r += PackedProp("v13", 13, QByteArray(48, '\x22'));
    ++n;
    r += PackedProp("v14", 14, QByteArray(16, '\x33'));
    ++n;
    r += StrProp("s26", "twentysix", 26);
    ++n;
    // Codes 0 and -1 appear with a size field of 0 and no value bytes.
    r += Prop("none0", 0, 0, QByteArray());
    ++n;
    r += Prop("neg", -1, 0, QByteArray());
    ++n;
    // Empty text still gives a size field of 4, because the value field holds its own int32 length
    // of 0.
    r += StrProp("empty", QByteArray());
    ++n;
    return File(r, n);
}

// The result is `depth` wrappers around one leaf block whose value is depth. Each wrapper has a
// count of 2, for its nested "level" string and a "flag" that alternates false, true. For example,
// depth 1 is esh(2: level = esh(1: leaf = 1), flag = false).
inline QByteArray NestedEsh(int depth)
{
    QByteArray inner = EshBlock(1, IntProp("leaf", depth));
    for (int d = 0; d < depth; ++d)
        inner = EshBlock(2, NestedProp("level", inner) + BoolProp("flag", d & 1));
    return inner;
}

inline QByteArray NestedEntity()
{
    const QByteArray nested = EntityBlock("inner") + EshBlock(2, IntProp("x", 1) + StrProp("y", "why"));
    return nested;
}

// 197 int32 values are exactly 788 bytes (1, 4, 7 … 589), so left(788) keeps them all and
// AttribsBlock adds no padding.
inline QByteArray AttribsPayload()
{
    QByteArray p;
    for (int i = 0; i < 197; ++i)
        p += I32(i * 3 + 1);
    return p.left(788);
}

}  // namespace seed_detail

// Each seed's name (without ".ent") and bytes.
inline QList<std::pair<QByteArray, QByteArray>> SeedFiles()
{
    using namespace seed_detail;
    QList<std::pair<QByteArray, QByteArray>> seeds;
    // Seeds keep the order of the add calls.
    const auto add = [&seeds](const char *name, const QByteArray &bytes) { seeds.append({QByteArray(name), bytes}); };
    add("example", ExampleFile());
    add("empty_entity", EntityBlock(QByteArray()) + EshBlock(0, QByteArray()));
    add("every_type", EveryType());
    add("nested_esh_1", File(NestedProp("deep", NestedEsh(1)), 1));
    add("nested_esh_6", File(NestedProp("deep", NestedEsh(6)), 1));
    // A plain record follows each nested one, so a seed shows whether reading goes on correctly
    // after a nested block.
    add("nested_entity", File(NestedProp("ent", NestedEntity(), 8) + IntProp("after", 7), 2));
    add("nested_actor", File(NestedProp("actor", ActorBlock("0123456789abcdef", '9'), 9) + BoolProp("z", false), 2));
    add("nested_attribs", File(NestedProp("attr", AttribsBlock(AttribsPayload()), 26) + IntProp("q", 3), 2));
    // All four block kinds inside each other.
    const QByteArray mixed = EshBlock(3,
                                      NestedProp("e", NestedEntity()) + NestedProp("a", ActorBlock("actorpayload"), 11)
                                          + NestedProp("t", AttribsBlock(AttribsPayload())));
    add("mixed", File(NestedProp("m", mixed) + StrProp("tail", "end"), 2));

    // Shapes the reader accepts beyond the regular form.
    add("odd_headers", Header("<entity>", '7', 'x') + I32(1) + "p" + EshBlock(1, IntProp("A", 1), '5'));
    // The length is given, so the zero byte and "rest" are kept; a plain char pointer would end
    // the bytes at the zero.
    add("unknown_top", QByteArray("<what>\0rest", 11));
    add("unknown_nested", File(NestedProp("u", QByteArray("<odd>\0", 6)) + IntProp("B", 2), 2));
    add("entity_only", EntityBlock("lonely"));
    add("negative_counts", EntityBlock("n") + EshBlock(-3, QByteArray()));
    // The size field says 0, while the value field holds a counted string of length -2 followed by
    // one byte.
    add("negative_length", File(Prop("neg", 4, 0, I32(-2) + "x") + IntProp("C", 1), 2));
    // The size field says 99, but the value field is 7 bytes: the 4-byte length plus "abc".
    add("size_mismatch", File(Prop("wrong", 4, 99, I32(3) + "abc"), 1));
    add("empty_name", File(IntProp(QByteArray(), 1) + IntProp("named", 2), 2));
    add("following_actor", File(IntProp("A", 1), 1) + ActorBlock("x"));
    // ExampleFile is 47 bytes. Its property's size field takes bytes 39 to 42, so the first 40
    // bytes end one byte into that field.
    add("truncated", ExampleFile().left(40));
    return seeds;
}

}  // namespace kivee::test
