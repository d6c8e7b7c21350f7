// kivee-ent set, run as a process: values typed as text and taken by the edit
// dialog's rules, two phases (nothing written unless everything can be), files
// whose values are already the new ones left alone, and a run killed part-way.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "operations/Address.h"
#include "support/ApplyInChild.h"
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/Mounts.h"
#include "support/TestFiles.h"
#include "support/ValueRuleRows.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// One entity whose list holds `records`.
QByteArray Entity(int count, const QByteArray &records)
{
    return EntityBlock("abc") + EshBlock(count, records);
}

// A file whose one property "prop" has the type and (memory) value given:
// made by the writer, so that every type's value is laid out as the reader
// expects it.
QByteArray OneProperty(int type, const QByteArray &value)
{
    TKIVArr tree;
    if (!ParseEntityImage(Entity(1, IntProp("prop", 0)), tree))
        return {};
    TKIVRec *rec = ResolveAddressForChange(tree, u"prop"_s);
    if (!rec)
        return {};
    rec->ValueType = type;
    rec->Value = value;
    return SerialiseArray(tree);
}

// The record at `address` in the file's tree, or none when it does not load.
std::optional<TKIVRec> RecordIn(const QString &path, const QString &address)
{
    TKIVArr tree;
    if (!ParseEntityImage(ReadFileBytes(path), tree))
        return std::nullopt;
    const TResolvedAddress r = ResolveAddress(tree, address);
    if (!r.Record)
        return std::nullopt;
    // The tree's names and values view its image, which goes with the tree:
    // the copy takes bytes of its own.
    TKIVRec copy;
    copy.Name = QByteArray(r.Record->Name.constData(), r.Record->Name.size());
    copy.ValueType = r.Record->ValueType;
    copy.Value = QByteArray(r.Record->Value.constData(), r.Record->Value.size());
    return copy;
}

// What must not change when a file is left alone: its bytes, inode and
// modification time.
struct FileState {
    QByteArray Bytes;
    ino_t Inode = 0;
    qint64 MtimeNs = 0;
    bool operator==(const FileState &) const = default;
};

FileState StateOf(const QString &path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {ReadFileBytes(path), st.st_ino, qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Moves the modification time into the past, so that a rewrite shows even
// within the clock's resolution.
bool MakeOld(const QString &path)
{
    const timeval times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

// The row's entries as the text a user types after "=", or none where the
// command line cannot say them: a list left unchosen, or an entry with blanks
// around it (blanks around separators are dropped).
std::optional<QString> TypedText(const ValueRuleRow &row)
{
    const bool plain = std::all_of(row.Entry.begin(), row.Entry.end(), [](const QString &e) {
        return e == e.trimmed() && !e.contains(u',') && !e.contains(u';');
    });
    if (row.Field == u"list"_s) {
        if (row.Entry.value(0) == u"0"_s)
            return u"TRUE"_s;
        if (row.Entry.value(0) == u"1"_s)
            return u"FALSE"_s;
        return std::nullopt;
    }
    if (row.Field == u"corners"_s)
        return plain ? std::optional(row.Entry.join(u", "_s)) : std::nullopt;
    if (row.Field == u"colours"_s)
        return plain ? std::optional(row.Entry.join(u","_s)) : std::nullopt;
    return row.Entry.value(0);
}

QString Path(const QTemporaryDir &dir, const QString &name)
{
    return dir.filePath(name);
}

QByteArray Path8(const QString &path)
{
    return QFile::encodeName(path);
}

ino_t InodeOf(const QString &path)
{
    struct stat st { };
    return ::stat(Path8(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Many files of about 4.5 KB in `folder`, each holding "Value" = 1.
QStringList ManyFiles(const QString &folder, int count)
{
    QStringList names;
    const QByteArray bytes =
        EntityBlock("abc") + EshBlock(2, IntProp("Value", 1) + StrProp("Pad", QByteArray(4400, 'p')));
    for (int i = 0; i < count; ++i) {
        names.append(folder + u"/%1.ent"_s.arg(i, 4, 10, QLatin1Char('0')));
        if (!WriteFileBytes(names.last(), bytes))
            return {};
    }
    return names;
}

}  // namespace

class TestSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row of the dialog's rules, typed on the command line: stored as
    // the dialog stores it, or refused with the dialog's message naming file,
    // address and text, the file untouched.
    void everyTypeFromText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("message");
        for (const ValueRuleRow &r : ValueRuleRows()) {
            // A value no file can hold (a string beginning with "<" reads
            // back as a nested block) has no row here.
            TKIVArr tree;
            const TResolvedAddress rec = ParseEntityImage(OneProperty(r.Type, r.Value), tree)
                ? ResolveAddress(tree, u"prop"_s)
                : TResolvedAddress{};
            if (!rec.Record || rec.Record->Value != r.Value || rec.Record->Children)
                continue;
            if (const std::optional<QString> text = TypedText(r))
                QTest::newRow(r.Name.constData()) << r.Type << r.Value << *text << r.Outcome << r.Stored << r.Message;
        }
    }
    void everyTypeFromText()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = Path(dir, u"one.ent"_s);
        const QByteArray before = OneProperty(type, value);
        QVERIFY(!before.isEmpty());
        QVERIFY(WriteFileBytes(file, before));
        QVERIFY(MakeOld(file));
        const FileState old = StateOf(file);

        const KiveeEntResult r = RunKiveeEnt({u"set"_s, u"-e"_s, u"prop="_s + text, file});
        if (outcome == u"store"_s) {
            QCOMPARE(r.Code, 0);
            const std::optional<TKIVRec> rec = RecordIn(file, u"prop"_s);
            QVERIFY(rec);
            QCOMPARE(rec->Value, stored);
            // The same bytes: no rewrite at all.
            if (stored == value)
                QVERIFY(StateOf(file) == old);
            return;
        }
        // "keep" rows are values the dialog never replaces: on the command
        // line a refusal, as a change asked for cannot be made.
        QCOMPARE(r.Code, 1);
        QVERIFY(StateOf(file) == old);
        const QString err = QString::fromUtf8(r.Err);
        const QString line = u"%1: prop: \"%2\": %3"_s.arg(file, text, message);
        QVERIFY2(err.startsWith(line), qPrintable(err));
        QVERIFY2(err.section(u'\n', 0, 0).size() > line.size() || !message.isEmpty(), qPrintable(err));
    }

    // The display text of a value (what dump, get and patches print) reads
    // back as that value, for every type the dialog edits.
    void displayTextReadsBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("1 TRUE") << 1 << Hex("01");
        QTest::newRow("2") << 2 << Hex("8A1B2C3D");
        QTest::newRow("3 negative") << 3 << Hex("80000001");
        QTest::newRow("4 control bytes") << 4 << QByteArray("a\0\x1F\x7F\x80 b", 7);
        QTest::newRow("5") << 5
                           << Hex("00FF107F"
                                  "80010203"
                                  "FEFDFCFB");
        QTest::newRow("6") << 6 << Counting(20, 0xF0);
        QTest::newRow("13") << 13 << Counting(48, 0x35);
        QTest::newRow("14") << 14
                            << Hex("80000000"
                                   "7FFFFFFF"
                                   "00000000"
                                   "FFFFFFFE");
        QTest::newRow("26") << 26 << QByteArray("sound\\x.wav");
    }
    void displayTextReadsBack()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        TKIVRec rec;
        rec.ValueType = type;
        rec.Value = value;
        const QString text = VisibleText(FormatValue(rec));
        QTemporaryDir dir;
        const QString file = Path(dir, u"one.ent"_s);
        // Another value of the type, so that the set changes it.
        QVERIFY(WriteFileBytes(
            file, OneProperty(type, type == 4 || type == 26 ? QByteArray("old") : QByteArray(value.size(), '\x11'))));
        const KiveeEntResult r = RunKiveeEnt({u"set"_s, u"-e"_s, u"prop="_s + text, file});
        QVERIFY2(r.Code == 0, r.Err.constData());
        const std::optional<TKIVRec> got = RecordIn(file, u"prop"_s);
        QVERIFY(got);
        QCOMPARE(got->Value, value);
    }

    // Phase one finds a problem in one file: no file is written, and every
    // problem of every file is listed.
    void oneBadFileWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("problem");  // a piece of the bad file's line
        QTest::newRow("address missing") << Entity(1, IntProp("Other", 1)) << u"Count"_s;
        QTest::newRow("not an entity file") << QByteArray("not an entity") << u"Not a valid entity file!"_s;
        QTest::newRow("text refused by the type") << Entity(1, IntProp("Count", 1, 2)) << MaskMessage;
        QTest::newRow("ambiguous address") << Entity(2, IntProp("Count", 1) + IntProp("Count", 2)) << u"#2"_s;
        QTest::newRow("nested block") << Entity(1, NestedProp("Count", EshBlock(0, QByteArray()))) << u"nested"_s;
    }
    void oneBadFileWritesNothing()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(Path(dir, u"sub"_s)));
        const QStringList names{u"a.ent"_s, u"sub/b.ENT"_s, u"sub/c.ent"_s, u"z.ent"_s};
        for (const QString &name : names) {
            const QByteArray bytes = name == u"sub/b.ENT"_s ? bad
                : name == u"z.ent"_s                        ? Entity(1, BoolProp("Count", true))
                                                            : Entity(1, IntProp("Count", 1));
            QVERIFY(WriteFileBytes(Path(dir, name), bytes));
            QVERIFY(MakeOld(Path(dir, name)));
        }
        QList<FileState> before;
        for (const QString &name : names)
            before.append(StateOf(Path(dir, name)));

        // z.ent cannot take "1.5" as its Boolean either.
        const KiveeEntResult r = RunKiveeEnt({u"set"_s, u"-e"_s, u"Count=1.5"_s, dir.path()});
        QCOMPARE(r.Code, 1);
        QVERIFY(r.Out.isEmpty());
        for (qsizetype i = 0; i < names.size(); ++i)
            QVERIFY2(StateOf(Path(dir, names[i])) == before[i], qPrintable(names[i]));
        const QString err = QString::fromUtf8(r.Err);
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
        // Every file with a problem: a.ent and c.ent cannot take 1.5 either.
        for (const QString &name : {u"a.ent"_s, u"sub/c.ent"_s, u"z.ent"_s})
            QVERIFY2(lines.filter(Path(dir, name) + u": Count: \"1.5\": "_s).size() == 1, qPrintable(err));
        QVERIFY2(lines.filter(Path(dir, u"sub/b.ENT"_s)).filter(problem).size() == 1, qPrintable(err));
        QVERIFY2(lines.last().contains(u"nothing written"_s), qPrintable(err));
    }

    // A file that already holds the new values is not written: bytes, inode
    // and time stay; the summary counts it.
    void unchangedFilesNotRewritten()
    {
        QTemporaryDir dir;
        const QString same = Path(dir, u"same.ent"_s), other = Path(dir, u"other.ent"_s);
        QVERIFY(WriteFileBytes(same, Entity(2, IntProp("A", 42) + StrProp("S", "x"))));
        QVERIFY(WriteFileBytes(other, Entity(2, IntProp("A", 1) + StrProp("S", "x"))));
        QVERIFY(MakeOld(same) && MakeOld(other));
        const FileState sameBefore = StateOf(same), otherBefore = StateOf(other);

        const KiveeEntResult r = RunKiveeEnt({u"set"_s, u"-e"_s, u"A=$2A"_s, u"-e"_s, u"S=x"_s, same, other});
        QVERIFY2(r.Code == 0, r.Err.constData());
        QCOMPARE(r.Out, QByteArray("1 file changed, 1 unchanged, 0 failed\n"));
        QVERIFY(StateOf(same) == sameBefore);
        QCOMPARE(ReadFileBytes(other), Entity(2, IntProp("A", 42) + StrProp("S", "x")));
        QVERIFY(StateOf(other).MtimeNs != otherBefore.MtimeNs);
    }

    // --dry-run prints each change and writes nothing.
    void dryRun()
    {
        QTemporaryDir dir;
        const QString a = Path(dir, u"a.ent"_s), b = Path(dir, u"b.ent"_s);
        QVERIFY(WriteFileBytes(a, Entity(2, IntProp("A", 1) + StrProp("S", "old"))));
        QVERIFY(WriteFileBytes(b, Entity(2, IntProp("A", 7) + StrProp("S", "old"))));
        QVERIFY(MakeOld(a) && MakeOld(b));
        const FileState aBefore = StateOf(a), bBefore = StateOf(b);
        const KiveeEntResult r =
            RunKiveeEnt({u"set"_s, u"--dry-run"_s, u"-e"_s, u"A=7"_s, u"-e"_s, u"S=caf\u00E9"_s, dir.path()});
        QVERIFY2(r.Code == 0, r.Err.constData());
        QCOMPARE(QString::fromUtf8(r.Out),
                 u"%1: A: 1 -> 7\n%1: S: old -> caf\u00E9\n%2: S: old -> caf\u00E9\n"_s.arg(a, b));
        QVERIFY(StateOf(a) == aBefore);
        QVERIFY(StateOf(b) == bBefore);
    }

    // ADDRESS=TEXT splits at the first "=" no "\" escapes.
    void escapedEquals_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("code");
        QTest::addColumn<qint32>("plain");  // "a" afterwards
        QTest::addColumn<qint32>("equals");  // "a=b" afterwards
        QTest::newRow("escaped") << u"a\\=b=5"_s << 0 << 1 << 5;
        QTest::newRow("first = splits") << u"a=b=5"_s << 1 << 1 << 2;
        QTest::newRow("text with =") << u"a\\=b==5"_s << 1 << 1 << 2;
        QTest::newRow("no =") << u"a\\=b"_s << 2 << 1 << 2;
    }
    void escapedEquals()
    {
        QFETCH(QString, arg);
        QFETCH(int, code);
        QFETCH(qint32, plain);
        QFETCH(qint32, equals);
        QTemporaryDir dir;
        const QString file = Path(dir, u"eq.ent"_s);
        QVERIFY(WriteFileBytes(file, Entity(2, IntProp("a", 1) + IntProp("a=b", 2))));
        const KiveeEntResult r = RunKiveeEnt({u"set"_s, u"-e"_s, arg, file});
        QCOMPARE(r.Code, code);
        QCOMPARE(ReadFileBytes(file), Entity(2, IntProp("a", plain) + IntProp("a=b", equals)));
    }

    // The line every command prints, ADDRESS [TYPE] = TEXT, and the forms
    // without the type: one blank each side of a spaced "=" belongs to
    // neither part; "ADDRESS=TEXT" keeps its parts as they stand; a [TYPE]
    // must be the record's.
    void lineForms_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("err");  // what standard error begins with after "FILE: "
        QTest::addColumn<qint32>("damage");  // "Minimum Damage" afterwards
        QTest::addColumn<qint32>("tail");  // "Tail "
        QTest::addColumn<qint32>("odd");  // "Odd [Integer]"
        QTest::addColumn<QByteArray>("label");  // "Label"
        QTest::newRow("spaced =") << u"Minimum Damage = 31"_s << QString() << 31 << 1 << 5 << QByteArray("x");
        QTest::newRow("as printed") << u"Minimum Damage [Integer] = 31"_s << QString() << 31 << 1 << 5
                                    << QByteArray("x");
        QTest::newRow("type by number") << u"Minimum Damage [type 3] = 31"_s << QString() << 31 << 1 << 5
                                        << QByteArray("x");
        QTest::newRow("ADDRESS=TEXT") << u"Minimum Damage=31"_s << QString() << 31 << 1 << 5 << QByteArray("x");
        QTest::newRow("unspaced: the bracket is the name's")
            << u"Minimum Damage [Integer]=31"_s << u"Minimum Damage [Integer]: no property 'Minimum Damage [Integer]'"_s
            << 30 << 1 << 5 << QByteArray("x");
        QTest::newRow("wrong type") << u"Minimum Damage [Boolean] = TRUE"_s
                                    << u"Minimum Damage: the property has type Integer, the line is for type "
                                       "Boolean\n"_s
                                    << 30 << 1 << 5 << QByteArray("x");
        QTest::newRow("name ending in a blank")
            << u"Tail  [Integer] = 2"_s << QString() << 30 << 2 << 5 << QByteArray("x");
        QTest::newRow("name ending in a blank, no type")
            << u"Tail  = 2"_s << QString() << 30 << 2 << 5 << QByteArray("x");
        QTest::newRow("name ending like a type, printed")
            << u"Odd [Integer] [Integer] = 6"_s << QString() << 30 << 1 << 6 << QByteArray("x");
        QTest::newRow("name ending like a type, no type")
            << u"Odd [Integer] = 6"_s << QString() << 30 << 1 << 6 << QByteArray("x");
        QTest::newRow("one blank each side")
            << u"Label [Custom string] =  two  "_s << QString() << 30 << 1 << 5 << QByteArray(" two  ");
        QTest::newRow("empty text, end of line")
            << u"Label [Custom string] ="_s << QString() << 30 << 1 << 5 << QByteArray();
        QTest::newRow("text as it stands") << u"Label= y "_s << QString() << 30 << 1 << 5 << QByteArray(" y ");
    }
    void lineForms()
    {
        QFETCH(QString, arg);
        QFETCH(QString, err);
        QFETCH(qint32, damage);
        QFETCH(qint32, tail);
        QFETCH(qint32, odd);
        QFETCH(QByteArray, label);
        const auto file = [](qint32 d, qint32 t, qint32 o, const QByteArray &l) {
            return Entity(4,
                          IntProp("Minimum Damage", d) + IntProp("Tail ", t) + IntProp("Odd [Integer]", o)
                              + StrProp("Label", l));
        };
        QTemporaryDir dir;
        const QString path = Path(dir, u"lines.ent"_s);
        QVERIFY(WriteFileBytes(path, file(30, 1, 5, "x")));
        const KiveeEntResult r = RunKiveeEnt({u"set"_s, u"-e"_s, arg, path});
        QCOMPARE(r.Code, err.isEmpty() ? 0 : 1);
        if (!err.isEmpty())
            QVERIFY2(r.Err.startsWith(Path8(path) + ": " + err.toUtf8()), r.Err.constData());
        QCOMPARE(ReadFileBytes(path), file(damage, tail, odd, label));
    }

    // However a file is reached, it is read and changed once: named twice,
    // or beside another name of it; one over a megabyte is changed as a small
    // one is; a FIFO named like an entity file fails, without a wait on it,
    // and nothing is written.
    void everyWayToReachAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("named and in its folder")
            << u"twice"_s << 0 << QByteArray("1 file changed, 0 unchanged, 0 failed\n");
        QTest::newRow("symbolic link beside it")
            << u"symlink"_s << 0 << QByteArray("1 file changed, 0 unchanged, 0 failed\n");
        QTest::newRow("hard link beside it")
            << u"hardlink"_s << 0 << QByteArray("1 file changed, 0 unchanged, 0 failed\n");
        QTest::newRow("over a megabyte") << u"big"_s << 0 << QByteArray("2 files changed, 0 unchanged, 0 failed\n");
        QTest::newRow("FIFO") << u"fifo"_s << 1 << QByteArray();
    }
    void everyWayToReachAFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QTemporaryDir dir;
        const QString a = Path(dir, u"a.ent"_s), b = Path(dir, u"b.ent"_s);
        const QByteArray oldA = Entity(1, IntProp("A", 1)), newA = Entity(1, IntProp("A", 2));
        const QByteArray pad(1536 * 1024, 'p');
        QVERIFY(WriteFileBytes(a, oldA));
        QStringList args{u"set"_s, u"-e"_s, u"A=2"_s, dir.path()};
        if (kind == u"twice"_s)
            args.append(a);
        else if (kind == u"symlink"_s)
            QVERIFY(QFile::link(u"a.ent"_s, b));
        else if (kind == u"hardlink"_s)
            QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()), 0);
        else if (kind == u"big"_s)
            QVERIFY(WriteFileBytes(b, Entity(2, StrProp("Pad", pad) + IntProp("A", 1))));
        else if (kind == u"fifo"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(b).constData(), 0600), 0);

        const KiveeEntResult r = RunKiveeEnt(args);
        QCOMPARE(r.Code, code);
        QCOMPARE(r.Out, out);
        QCOMPARE(ReadFileBytes(a), code == 0 ? newA : oldA);
        if (kind == u"symlink"_s)
            QVERIFY(QFileInfo(b).isSymLink());
        if (kind == u"hardlink"_s)
            QCOMPARE(ReadFileBytes(b), newA);
        if (kind == u"big"_s)
            QCOMPARE(ReadFileBytes(b), Entity(2, StrProp("Pad", pad) + IntProp("A", 2)));
        if (kind == u"fifo"_s)
            QVERIFY2(r.Err.contains(QFile::encodeName(b) + ": Not a valid entity file!"), r.Err.constData());
    }

    // Another program changes a file between the read and the save (the
    // hook runs then): that file is left alone and named, the other one is
    // changed. A symbolic link is never followed to a file that was not read:
    // the secret file of a root-only folder keeps its bytes. A link named on
    // the command line was followed once, when it was read.
    void changedBetweenPhases_data()
    {
        QTest::addColumn<QString>("race");
        QTest::addColumn<int>("code");
        QTest::newRow("swapped for a symbolic link") << u"symlink"_s << 1;
        QTest::newRow("replaced by another program's save") << u"rename"_s << 1;
        QTest::newRow("written in place, same size") << u"in place"_s << 1;
        QTest::newRow("removed") << u"removed"_s << 1;
        QTest::newRow("its folder swapped for a symbolic link") << u"folder"_s << 1;
        QTest::newRow("link given as the argument, pointed elsewhere") << u"argument link"_s << 0;
    }
    void changedBetweenPhases()
    {
        QFETCH(QString, race);
        QFETCH(int, code);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(Path(dir, u"sub"_s)) && QDir().mkpath(Path(dir, u"secret"_s)));
        QCOMPARE(::chmod(Path8(Path(dir, u"secret"_s)).constData(), 0700), 0);
        const QString a = Path(dir, u"sub/a.ent"_s), b = Path(dir, u"b.ent"_s);
        const QString secret = Path(dir, u"secret/a.ent"_s), link = Path(dir, u"link.ent"_s);
        const QByteArray old = Entity(1, IntProp("A", 1)), changed = Entity(1, IntProp("A", 2));
        const QByteArray theirs = Entity(1, IntProp("A", 7));  // the same size as the old
        const QByteArray secretBytes("root:x:0:0:root:/root:/bin/sh\n");
        QVERIFY(WriteFileBytes(a, old) && WriteFileBytes(b, old) && WriteFileBytes(secret, secretBytes));
        QCOMPARE(::chmod(Path8(secret).constData(), 0640), 0);
        QVERIFY(QFile::link(a, link));

        const auto between = [&] {
            if (race == u"symlink"_s) {
                QFile::remove(a);
                QFile::link(secret, a);
            } else if (race == u"rename"_s) {
                WriteFileBytes(a + u".new"_s, theirs);
                ::rename(Path8(a + u".new"_s).constData(), Path8(a).constData());
            } else if (race == u"in place"_s) {
                QFile f(a);
                if (f.open(QIODevice::ReadWrite))
                    f.write(theirs);
            } else if (race == u"removed"_s) {
                QFile::remove(a);
            } else if (race == u"folder"_s) {
                ::rename(Path8(Path(dir, u"sub"_s)).constData(), Path8(Path(dir, u"sub-old"_s)).constData());
                QFile::link(Path(dir, u"secret"_s), Path(dir, u"sub"_s));
            } else if (race == u"argument link"_s) {
                QFile::remove(link);
                QFile::link(secret, link);
            }
        };
        cli::ValueChange change;
        change.Address = u"A"_s;
        change.NewText = u"2"_s;
        const QString first = race == u"argument link"_s ? link : a;
        const KiveeEntResult r = ApplyInChild({first, b}, {change}, {}, between);

        QCOMPARE(r.Code, code);
        QCOMPARE(ReadFileBytes(b), changed);
        QCOMPARE(ReadFileBytes(secret), secretBytes);
        if (code == 0) {
            QCOMPARE(r.Out, QByteArray("2 files changed, 0 unchanged, 0 failed\n"));
            QCOMPARE(ReadFileBytes(a), changed);
            QVERIFY(QFileInfo(link).isSymLink());
            return;
        }
        QCOMPARE(r.Out, QByteArray("1 file changed, 0 unchanged, 1 left alone, 0 failed\n"));
        QVERIFY2(r.Err.contains(Path8(a) + ": changed since it was read; left alone\n"), r.Err.constData());
        if (race == u"symlink"_s)
            QVERIFY(QFileInfo(a).isSymLink());
        else if (race == u"removed"_s)
            QVERIFY(!QFileInfo::exists(a));
        else if (race == u"folder"_s)
            QCOMPARE(ReadFileBytes(Path(dir, u"sub-old/a.ent"_s)), old);
        else
            QCOMPARE(ReadFileBytes(a), theirs);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(u".kivee-"_s), QStringList());
    }

    // The disk fills while the new files are written: no file is replaced,
    // every temporary goes again, and the message says nothing was changed.
    void fullDiskChangesNothing()
    {
        QTemporaryDir dir;
        // 200 files of two pages each fill 1,600 KB; room for half of their new copies.
        TmpfsMount mount(Path(dir, u"small"_s), 2400 * 1024);
        if (!mount.Mounted)
            QSKIP(qPrintable(u"cannot mount a small tmpfs: "_s + QString::fromLocal8Bit(std::strerror(errno))));
        const QStringList names = ManyFiles(mount.Path, 200);
        QCOMPARE(names.size(), 200);
        QList<FileState> before;
        for (const QString &name : names)
            before.append(StateOf(name));

        const KiveeEntResult r = RunKiveeEnt({u"set"_s, u"-e"_s, u"Value=2"_s, mount.Path});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains("nothing was changed"), r.Err.constData());
        QVERIFY2(r.Err.contains(": Could not write file! (No space left on device)\n"), r.Err.constData());
        for (qsizetype i = 0; i < names.size(); ++i)
            QVERIFY2(StateOf(names[i]) == before[i], qPrintable(names[i]));
        QCOMPARE(QDir(mount.Path).entryList(QDir::Files | QDir::Hidden).size(), 200);
    }

    // With few descriptors allowed (64, soft and hard) every file still takes
    // the rename route (it becomes a new file), in one folder or each in a
    // folder of its own.
    void fewDescriptors_data()
    {
        QTest::addColumn<bool>("folderEach");
        QTest::newRow("one folder") << false;
        QTest::newRow("a folder for each file") << true;
    }
    void fewDescriptors()
    {
        QFETCH(bool, folderEach);
        QTemporaryDir dir;
        QStringList names;
        for (int i = 0; i < 300; ++i) {
            const QString folder = folderEach ? Path(dir, u"%1"_s.arg(i)) : dir.path();
            QVERIFY(QDir().mkpath(folder));
            const QString name = folder + u"/%1.ent"_s.arg(i);
            QVERIFY(WriteFileBytes(name, Entity(1, IntProp("Value", 1))));
            names.append(name);
        }
        QList<ino_t> before;
        for (const QString &name : names)
            before.append(InodeOf(name));
        const KiveeEntResult r = RunKiveeEntBytes({"set", "-e", "Value=2", Path8(dir.path())}, [] {
            const rlimit tight{64, 64};
            ::setrlimit(RLIMIT_NOFILE, &tight);
        });
        QVERIFY2(r.Code == 0, r.Err.constData());
        QCOMPARE(r.Out, QByteArray("300 files changed, 0 unchanged, 0 failed\n"));
        int inPlace = 0;
        for (qsizetype i = 0; i < names.size(); ++i) {
            inPlace += InodeOf(names[i]) == before[i] ? 1 : 0;
            QCOMPARE(ReadFileBytes(names[i]), Entity(1, IntProp("Value", 2)));
        }
        QCOMPARE(inPlace, 0);
    }

    // Killed at random moments while setting a value in 2,000 files: each
    // file is always its old bytes or its new ones, whole.
    void killedWhileSetting()
    {
        QTemporaryDir dir;
        const QString folder = Path(dir, u"many"_s);
        QVERIFY(QDir().mkpath(folder));
        // Two kinds of file in turn, each about 4.5 KB.
        QByteArray padding(4400, 'p');
        const QByteArray oldA = Entity(2, IntProp("Value", 1) + StrProp("Pad", padding));
        const QByteArray oldB = Entity(3, StrProp("Pad", padding + "b") + IntProp("Value", -5) + BoolProp("X", true));
        const QByteArray newA = Entity(2, IntProp("Value", 99) + StrProp("Pad", padding));
        const QByteArray newB = Entity(3, StrProp("Pad", padding + "b") + IntProp("Value", 99) + BoolProp("X", true));
        const int count = 2000;
        const auto name = [&](int i) { return folder + u"/%1.ent"_s.arg(i, 4, 10, QLatin1Char('0')); };
        const auto reset = [&] {
            for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(folder + u'/' + n);
            for (int i = 0; i < count; ++i)
                QVERIFY(WriteFileBytes(name(i), i % 2 ? oldB : oldA));
        };
        const QStringList args{u"set"_s, u"-e"_s, u"Value=99"_s, folder};

        reset();
        QElapsedTimer timer;
        timer.start();
        const KiveeEntResult full = RunKiveeEnt(args);
        const qint64 fullMs = std::max<qint64>(timer.elapsed(), 1);
        QVERIFY2(full.Code == 0, full.Err.constData());
        for (int i = 0; i < count; ++i)
            QVERIFY(ReadFileBytes(name(i)) == (i % 2 ? newB : newA));

        int allOld = 0, allNew = 0, mixedRuns = 0, leftovers = 0;
        QRandomGenerator random(20250111);
        for (int round = 0; round < 8; ++round) {
            reset();
            const qint64 delayUs = qint64(random.bounded(fullMs * 1100));
            QProcess p;
            p.start(QStringLiteral(KIVEE_ENT_PATH), args);
            QVERIFY(p.waitForStarted());
            ::usleep(useconds_t(delayUs));
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished());
            int olds = 0, news = 0;
            for (int i = 0; i < count; ++i) {
                const QByteArray now = ReadFileBytes(name(i));
                const bool isOld = now == (i % 2 ? oldB : oldA), isNew = now == (i % 2 ? newB : newA);
                QVERIFY2(
                    isOld || isNew,
                    qPrintable(u"round %1 after %2 us: %3 holds %4 bytes"_s.arg(round).arg(delayUs).arg(name(i)).arg(
                        now.size())));
                (isOld ? olds : news) += 1;
            }
            (olds == count ? allOld : news == count ? allNew : mixedRuns) += 1;
            // A temporary is left only when the kill fell between naming a
            // complete one and renaming it: it then holds a whole new file.
            for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                if (n.endsWith(u".ent"_s))
                    continue;
                ++leftovers;
                const QByteArray bytes = ReadFileBytes(folder + u'/' + n);
                QVERIFY2(bytes == newA || bytes == newB, qPrintable(n));
            }
        }
        qInfo("2,000 files set in %lld ms; after 8 kills: all old %d, all new %d, part renamed %d, temporaries left %d",
              fullMs, allOld, allNew, mixedRuns, leftovers);
    }
};

QTEST_GUILESS_MAIN(TestSet)
#include "tst_set.moc"
