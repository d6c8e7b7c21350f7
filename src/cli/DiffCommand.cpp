// kivee-ent diff: two files compared field by field, by address, as lines
// for people or JSON for tools; the exit status as diff's.
#include "Commands.h"
#include "DiffLines.h"
#include "Inputs.h"
#include "Options.h"
#include "Output.h"

#include "exchange/PatchJson.h"
#include "operations/Diff.h"
#include "operations/ShapeChange.h"
#include "platform/FileNames.h"
#include "values/HelpTable.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

namespace kivee::cli {

namespace {

// Exit codes as diff uses them: 0 for the same trees, 1 for different trees, 2 when a file could
// not be loaded or the report could not be printed.
constexpr int Same = 0;
constexpr int Different = 1;
constexpr int Trouble = 2;

// The type's name, or "type N" for a code that has no name.
QString TypeLabel(qint32 code)
{
    return TypeName(code).value_or(QStringLiteral("type %1").arg(code));
}

// A row's display text as dump --paths prints it.
QString Shown(const TKIVRec *rec)
{
    // A missing record, on the side that lacks the row, shows as empty text.
    return rec ? VisibleText(FormatValue(*rec)) : QString();
}

QString Where(const TDiffEntry &e)
{
    // An empty address is the top level. When B holds the row elsewhere, the line reads like "a/b
    // (in B: a/c)".
    QString where = e.Address.isEmpty() ? QStringLiteral("(top)") : e.Address;
    if (!e.OtherAddress.isEmpty())
        where += QStringLiteral(" (in B: %1)").arg(e.OtherAddress);
    return where;
}

QString Rows(int n)
{
    // "{1 property}" or, for example, "{3 properties}" for a whole block present on one side only.
    return n == 1 ? QStringLiteral("{1 property}") : QStringLiteral("{%1 properties}").arg(n);
}

}  // namespace

QString DiffTextLine(const TDiffEntry &e)
{
    // Prefixes: '-' for rows only in A, '+' for rows only in B, '!' for a block change or
    // reordering. Value and type changes have no prefix, as in "a/b [TYPE]: old -> new".
    switch (e.Kind) {
    case TDiffKind::Changed:
        return QStringLiteral("%1 [%2]: %3 -> %4").arg(Where(e), TypeLabel(e.TypeA), Shown(e.A), Shown(e.B));
    case TDiffKind::TypeChanged:
        return QStringLiteral("%1 [%2 -> %3]: %4 -> %5")
            .arg(Where(e), TypeLabel(e.TypeA), TypeLabel(e.TypeB), Shown(e.A), Shown(e.B));
    case TDiffKind::OnlyInA:
        return QStringLiteral("- %1 [%2] = %3").arg(Where(e), TypeLabel(e.TypeA), Shown(e.A));
    case TDiffKind::OnlyInB:
        return QStringLiteral("+ %1 [%2] = %3").arg(Where(e), TypeLabel(e.TypeB), Shown(e.B));
    case TDiffKind::BlockOnlyInA:
        return QStringLiteral("- %1 %2").arg(Where(e), Rows(e.Properties));
    case TDiffKind::BlockOnlyInB:
        return QStringLiteral("+ %1 %2").arg(Where(e), Rows(e.Properties));
    case TDiffKind::BlockChanged:
    case TDiffKind::Reordered:
        return QStringLiteral("! %1: %2").arg(Where(e), e.Detail);
    }
    // Reached only by a kind outside the enum's values.
    return QString();
}

namespace {

const char *KindName(TDiffKind kind)
{
    // The kind's name as written in the JSON "kind" field, or empty for a value outside the enum.
    switch (kind) {
    case TDiffKind::Changed:
        return "changed";
    case TDiffKind::TypeChanged:
        return "typeChanged";
    case TDiffKind::OnlyInA:
        return "onlyInA";
    case TDiffKind::OnlyInB:
        return "onlyInB";
    case TDiffKind::BlockOnlyInA:
        return "blockOnlyInA";
    case TDiffKind::BlockOnlyInB:
        return "blockOnlyInB";
    case TDiffKind::BlockChanged:
        return "blockChanged";
    case TDiffKind::Reordered:
        return "reordered";
    }
    return "";
}

void AddType(JsonObject &o, const char *typeKey, const char *nameKey, qint32 type)
{
    // The numeric type is always written, and its name only when one is known.
    o.Add(typeKey, qint64(type));
    if (const std::optional<QString> name = TypeName(type))
        o.Add(nameKey, *name);
}

QByteArray JsonEntry(const TDiffEntry &e)
{
    JsonObject o;
    o.Add("kind", QLatin1String(KindName(e.Kind)));
    switch (e.Kind) {
    case TDiffKind::Changed:
        // Value changes take their fields from AddValueChange.
        AddValueChange(o, e);
        break;
    case TDiffKind::TypeChanged:
        o.Add("address", e.Address);
        AddType(o, "oldType", "oldTypeName", e.TypeA);
        AddType(o, "newType", "newTypeName", e.TypeB);
        o.Add("old", e.TextA);
        o.Add("new", e.TextB);
        o.AddHex("oldValue", e.ValueA);
        o.AddHex("newValue", e.ValueB);
        break;
    case TDiffKind::OnlyInA:
    case TDiffKind::OnlyInB: {
        // Rows present on one side only share one layout, reading either A's fields or B's.
        const bool inA = e.Kind == TDiffKind::OnlyInA;
        o.Add("address", e.Address);
        AddType(o, "type", "typeName", inA ? e.TypeA : e.TypeB);
        o.Add("text", inA ? e.TextA : e.TextB);
        o.AddHex("value", inA ? e.ValueA : e.ValueB);
        break;
    }
    case TDiffKind::BlockOnlyInA:
    case TDiffKind::BlockOnlyInB:
        o.Add("address", e.Address);
        o.Add("properties", qint64(e.Properties));
        break;
    case TDiffKind::BlockChanged:
    case TDiffKind::Reordered:
        o.Add("address", e.Address);
        o.Add("detail", e.Detail);
        break;
    }
    if (!e.OtherAddress.isEmpty())
        o.Add("addressInB", e.OtherAddress);
    // Rendered at depth 2, inside the report's differences array.
    return o.Render(2);
}

// Renames and moves, which the rows above show only as a record gone and
// one new, or a level reordered. Adds and removes are those rows already.
std::vector<TShapeChange> RenamesAndMoves(const TKIVArr &a, const TKIVArr &b, const TTreeDiff &diff)
{
    std::vector<TShapeChange> out;
    // Same trees have no shape changes to look for, so the shape pass is skipped.
    if (diff.Same())
        return out;
    // Only renames and moves are kept; added and removed shapes would repeat rows that are already
    // listed.
    for (TShapeChange &c : ShapeChanges(a, b))
        if (c.Kind == TShapeKind::Renamed || c.Kind == TShapeKind::Moved)
            out.push_back(std::move(c));
    return out;
}

QString ShapeLine(const TShapeChange &c)
{
    if (c.Kind == TShapeKind::Renamed)
        return QStringLiteral("~ %1: renamed to %2").arg(c.Address, VisibleText(c.NewName));
    // A move after a sibling names that sibling; a move with no sibling before it goes to the
    // front.
    if (c.After)
        return QStringLiteral("~ %1: moved after %2").arg(c.Address, *c.After);
    return QStringLiteral("~ %1: moved to the front").arg(c.Address);
}

QByteArray JsonReport(const QString &a, const QString &b, const TTreeDiff &diff,
                      const std::vector<TShapeChange> &shapes)
{
    std::vector<QByteArray> entries;
    // Field rows come first, then renames and moves, all in one array.
    entries.reserve(diff.Entries.size() + shapes.size());
    for (const TDiffEntry &e : diff.Entries)
        entries.push_back(JsonEntry(e));
    for (const TShapeChange &c : shapes)
        entries.push_back(ShapeChangeJson(c, false, 2));
    JsonObject top;
    top.Add("format", QStringLiteral("kivee-diff"));
    top.Add("version", qint64(1));
    top.Add("a", a);
    top.Add("b", b);
    // "same" reflects the trees, not the bytes.
    top.Add("same", diff.Same());
    top.AddRaw("differences", JsonArray(entries, 1));
    // The top level is rendered at depth 0 and closed with a newline.
    return top.Render(0) + '\n';
}

QByteArray TextReport(const TTreeDiff &diff, const std::vector<TShapeChange> &shapes)
{
    QByteArray out;
    // No differences give an empty report, which RunDiff then does not print.
    for (const TDiffEntry &e : diff.Entries)
        out += DiffTextLine(e).toUtf8() + '\n';
    for (const TShapeChange &c : shapes)
        out += ShapeLine(c).toUtf8() + '\n';
    return out;
}

// Whether the two files hold the same bytes; none when one cannot be read.
std::optional<bool> SameBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    // If either file cannot be opened there is no answer, and RunDiff then prints no note.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files are compared 1 MiB at a time. Chunks that differ, including one file running short,
    // answer false; both files ending together answers true.
    constexpr qint64 Chunk = 1 << 20;
    for (;;) {
        const QByteArray ca = fa.read(Chunk);
        const QByteArray cb = fb.read(Chunk);
        if (fa.error() != QFileDevice::NoError || fb.error() != QFileDevice::NoError)
            return std::nullopt;
        if (ca != cb)
            return false;
        if (ca.isEmpty())
            return true;
    }
}

}  // namespace

int RunDiff(const QStringList &args)
{
    const Command &cmd = FindCommand("diff");
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    parser.addOption(jsonOption);
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return UsageError(cmd, QStringLiteral("expected two files, A and B"));

    TKIVArr a;
    TKIVArr b;
    // If either tree fails to load, the command exits with 2 before any comparison.
    if (!LoadTwoTrees(files, a, b))
        return Trouble;

    const TTreeDiff diff = DiffTrees(a, b);
    const std::vector<TShapeChange> shapes = RenamesAndMoves(a, b, diff);
    const QByteArray report =
        parser.isSet(jsonOption) ? JsonReport(files[0], files[1], diff, shapes) : TextReport(diff, shapes);
    // An empty text report prints nothing, while a JSON report always prints.
    if (!report.isEmpty() && PrintToStdout(report) != 0)
        return Trouble;
    // Different trees exit with 1 after the report, as diff does.
    if (!diff.Same())
        return Different;
    // When the trees are the same, a note goes to standard error if the bytes are known to differ.
    // No answer does not compare equal to false, so an unreadable file gives no note. The exit
    // code stays 0.
    if (SameBytes(files[0], files[1]) == false)
        std::fprintf(stderr,
                     "kivee-ent diff: %s and %s hold the same tree; their bytes differ only where the reader "
                     "normalises them (saving either gives the same file)\n",
                     EscapedFileName(files[0]).toUtf8().constData(), EscapedFileName(files[1]).toUtf8().constData());
    return Same;
}

}  // namespace kivee::cli
