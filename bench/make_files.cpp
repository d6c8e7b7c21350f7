// Writes the benchmark's files, all in canonical form (loading and saving one
// gives the same bytes):
//   flat-1k.ent, flat-1m.ent, flat-50m.ent    one entity, properties of every type with a value class
//   nested-1k.ent, nested-1m.ent, nested-50m.ent  "<esh>", "<entity>", "<attribs>" and "<actor>" blocks nested 6 deep
//   tiny-50m.ent                               one entity, one-byte properties with one-letter names
//   small/0000.ent ... small/1999.ent          2,000 files of about 4.5 KB
//   make_files FOLDER
#include "support/EntBuilder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace kivee::test;

namespace {

// Type codes with a value class, in turn.
constexpr int Types[] = {1, 2, 3, 4, 5, 6, 8, 9, 11, 13, 14, 26};

QByteArray Text(int i, int length)
{
    QByteArray t(length, 'a');
    for (int k = 0; k < length; ++k)
        t[k] = char('a' + (i * 7 + k * 13) % 26);
    return t;
}

// Property i, its type chosen by i. Texts average 47 bytes, so a property
// takes about 50 bytes and 50 MB hold about a million.
QByteArray Property(int i)
{
    const int type = Types[i % 12];
    QByteArray name = "Prop" + QByteArray::number(i);
    switch (type) {
    case 1:
        return BoolProp(name, i & 1);
    case 2:
    case 3:
        return IntProp(name, i * 2654435761u, type);
    case 5:
    case 6:
    case 13:
    case 14: {
        const int size = type == 5 ? 12 : type == 6 ? 20 : type == 13 ? 48 : 16;
        QByteArray v(size, '\0');
        for (int k = 0; k < size; ++k)
            v[k] = char(i + k * 31);
        return PackedProp(name, type, v);
    }
    default:
        return StrProp(name, Text(i, 30 + (i * 11) % 35), type);
    }
}

// Properties from `first` on until the records reach `bytes`; returns the count.
int Properties(QByteArray &records, int first, qsizetype bytes)
{
    int n = 0;
    while (records.size() < bytes)
        records += Property(first + n++);
    return n;
}

QByteArray Flat(qsizetype bytes)
{
    QByteArray records;
    records.reserve(bytes + 128);
    const QByteArray head = EntityBlock("BenchFlat");
    const int n = Properties(records, 0, bytes - head.size() - 12);
    return head + EshBlock(n, records);
}

// The smallest records there are: a one-byte value under a one-letter name,
// 14 bytes each, so the tree's own size per record weighs most.
QByteArray Tiny(qsizetype bytes)
{
    QByteArray records;
    records.reserve(bytes + 64);
    const QByteArray head = EntityBlock("BenchTiny");
    int n = 0;
    for (; records.size() + 14 <= bytes - head.size() - 12; ++n)
        records += BoolProp(QByteArray(1, char('a' + n % 26)), n & 1);
    return head + EshBlock(n, records);
}

QByteArray Attribs(int seed)
{
    QByteArray p(788, '\0');
    for (int k = 0; k < p.size(); ++k)
        p[k] = char(seed + k);
    return AttribsBlock(p);
}

// The value of a property at the given depth (1 = the entity's own list): a
// nested block holding a few properties and, further down, the next level.
// The kinds take turns: "<esh>", "<entity>" with its "<esh>", and at the
// bottom "<attribs>" or "<actor>".
QByteArray Level(int depth, int seed)
{
    if (depth == 6)
        return (seed / 2) % 2 ? ActorBlock(Text(seed, 40), '1') : Attribs(seed);
    QByteArray props;
    const int own = 3;
    for (int k = 0; k < own; ++k)
        props += Property(seed * 8 + k);
    props += NestedProp("Level" + QByteArray::number(depth + 1), Level(depth + 1, seed + 1));
    if (depth % 2)
        return EshBlock(own + 1, props);
    return EntityBlock("Sub" + QByteArray::number(depth)) + EshBlock(own + 1, props);
}

QByteArray Nested(qsizetype bytes)
{
    const QByteArray head = EntityBlock("BenchNested");
    QByteArray records;
    records.reserve(bytes + 4096);
    int n = 0;
    // One plain property, then a property holding a chain 6 deep, in turn;
    // where a chain no longer fits, plain properties fill up.
    const qsizetype budget = bytes - head.size() - 12;
    for (;; ++n) {
        QByteArray piece = n % 2 ? NestedProp("Chain" + QByteArray::number(n), Level(1, n)) : Property(n);
        if (records.size() + piece.size() > budget)
            piece = Property(n);
        if (records.size() + piece.size() > budget)
            break;
        records += piece;
    }
    return head + EshBlock(n, records);
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_files FOLDER\n");
        return 2;
    }
    const QString dir = QFile::decodeName(argv[1]);
    QDir().mkpath(dir + QStringLiteral("/small"));
    const std::pair<const char *, qsizetype> sizes[] = {{"1k", 1024}, {"1m", 1 << 20}, {"50m", 50 << 20}};
    for (const auto &[label, bytes] : sizes) {
        Write(dir + QStringLiteral("/flat-%1.ent").arg(QLatin1String(label)), Flat(bytes));
        Write(dir + QStringLiteral("/nested-%1.ent").arg(QLatin1String(label)), Nested(bytes));
    }
    Write(dir + QStringLiteral("/tiny-50m.ent"), Tiny(50 << 20));
    for (int i = 0; i < 2000; ++i)
        Write(dir + QStringLiteral("/small/%1.ent").arg(i, 4, 10, QLatin1Char('0')), i % 2 ? Nested(4500) : Flat(4500));
    std::printf("files written to %s\n", argv[1]);
    return 0;
}
