// kivee-ent patch make: the values that differ from A to B and the records
// added, removed, renamed and moved, as a patch that patch apply makes in
// other files.
#include "Commands.h"
#include "Inputs.h"
#include "Options.h"
#include "Output.h"

#include "exchange/PatchJson.h"
#include "operations/Diff.h"
#include "operations/ShapeChange.h"

#include <cstdio>

namespace kivee::cli {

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
    size_t left = 0;
    for (const TDiffEntry &e : diff.Entries) {
        if (e.Kind == TDiffKind::Changed) {
            JsonObject change;
            AddValueChange(change, e);
            changes.push_back(change.Render(2));
        } else if (e.Kind == TDiffKind::TypeChanged || e.Kind == TDiffKind::BlockChanged) {
            ++left;
        }
    }
    if (!diff.Same())
        for (const TShapeChange &shape : ShapeChanges(a, b))
            changes.push_back(ShapeChangeJson(shape, true, 2));
    JsonObject patch;
    patch.Add("format", QStringLiteral("kivee-patch"));
    patch.Add("version", qint64(PatchVersion));
    patch.AddRaw("changes", JsonArray(changes, 1));
    if (const int status = PrintToStdout(patch.Render(0) + '\n'))
        return status;

    // A patch holds values and records; say what it leaves out (a type
    // changed, a block's header), so that nobody takes it for the whole
    // difference.
    if (left != 0)
        std::fprintf(stderr,
                     "kivee-ent patch make: %zu %s not a changed value or record and not in the patch "
                     "(kivee-ent diff lists %s)\n",
                     left, left == 1 ? "difference is" : "differences are", left == 1 ? "it" : "them");
    return 0;
}

}  // namespace kivee::cli
