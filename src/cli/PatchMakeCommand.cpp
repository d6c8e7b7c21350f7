// kivee-ent patch make: the values that differ from A to B and the records
// added, removed, renamed and moved, as a patch that patch apply makes in
// other files. Every patch is checked before it is printed: read back and made
// in A as patch apply makes it, it must give B's bytes.
#include "ChangeSet.h"
#include "Commands.h"
#include "DiffLines.h"
#include "Inputs.h"
#include "Options.h"
#include "Output.h"

#include "entity/WriteFile.h"
#include "exchange/PatchJson.h"
#include "operations/Diff.h"
#include "operations/ShapeChange.h"
#include "operations/TreeEdit.h"
#include "platform/FileNames.h"

#include <cstdio>

namespace kivee::cli {

namespace {

// What keeps `patch` from turning `a` into `b` when patch apply makes it:
// the patch unread, a change that cannot be made, or the differences left
// (as diff names them). Empty when it gives B's bytes.
QStringList PatchShortfall(const QByteArray &patch, const TKIVArr &a, const TKIVArr &b)
{
    const PatchRead read = ReadPatchJson(patch);
    if (!read.Changes)
        return {QStringLiteral("patch apply cannot read it: ") + read.Problem};
    TKIVArr made = SharedCopy(a);
    QStringList problems = ApplyPatchInMemory(made, *read.Changes);
    if (!problems.isEmpty())
        return problems;
    const std::optional<QByteArray> image = SerialiseTree(made);
    const std::optional<QByteArray> wanted = SerialiseTree(b);
    if (image && wanted && *image == *wanted)
        return {};
    for (const TDiffEntry &e : DiffTrees(made, b).Entries)
        problems.append(DiffTextLine(e));
    if (problems.isEmpty())
        problems.append(QStringLiteral("bytes that no record shows"));
    return problems;
}

}  // namespace

int RunPatchMake(const QStringList &args)
{
    const Command &cmd = FindCommand("patch");
    QCommandLineParser parser;
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return UsageError(cmd, QStringLiteral("make needs two files, A and B"));

    TKIVArr a;
    TKIVArr b;
    if (!LoadTwoTrees(files, a, b))
        return 1;

    const TTreeDiff diff = DiffTrees(a, b);
    // Values first, at A's addresses; then the shapes, each at the addresses
    // the changes before it leave.
    std::vector<QByteArray> changes;
    for (const TDiffEntry &e : diff.Entries) {
        if (e.Kind == TDiffKind::Changed) {
            JsonObject change;
            AddValueChange(change, e);
            changes.push_back(change.Render(2));
        }
    }
    if (!diff.Same())
        for (const TShapeChange &shape : ShapeChanges(a, b))
            changes.push_back(ShapeChangeJson(shape, true, 2));
    JsonObject patch;
    patch.Add("format", QStringLiteral("kivee-patch"));
    patch.Add("version", qint64(PatchVersion));
    patch.AddRaw("changes", JsonArray(changes, 1));
    const QByteArray json = patch.Render(0) + '\n';

    // A patch holds values and records; what it cannot carry (a type
    // changed, a block's header, records no address names) would make it
    // give another file than B. Such a patch is not written at all.
    if (const QStringList shortfall = PatchShortfall(json, a, b); !shortfall.isEmpty()) {
        std::fprintf(stderr,
                     "kivee-ent patch make: no patch written: made in %s, it would not give %s; it cannot carry:\n",
                     EscapedFileName(files[0]).toUtf8().constData(), EscapedFileName(files[1]).toUtf8().constData());
        for (const QString &line : shortfall)
            std::fprintf(stderr, "  %s\n", line.toUtf8().constData());
        return 1;
    }
    return PrintToStdout(json);
}

}  // namespace kivee::cli
