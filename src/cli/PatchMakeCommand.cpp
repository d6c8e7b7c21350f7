// kivee-ent patch make: the values that differ from A to B, as a patch that
// patch apply makes in other files.
#include "Commands.h"
#include "Inputs.h"
#include "Options.h"
#include "Output.h"

#include "exchange/PatchJson.h"
#include "operations/Diff.h"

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
    std::vector<QByteArray> changes;
    for (const TDiffEntry &e : diff.Entries) {
        if (e.Kind != TDiffKind::Changed)
            continue;
        JsonObject change;
        AddValueChange(change, e);
        changes.push_back(change.Render(2));
    }
    JsonObject patch;
    patch.Add("format", QStringLiteral("kivee-patch"));
    patch.Add("version", qint64(1));
    patch.AddRaw("changes", JsonArray(changes, 1));
    if (const int status = PrintToStdout(patch.Render(0) + '\n'))
        return status;

    // A patch holds values only; say what it leaves out, so that nobody takes
    // it for the whole difference.
    const size_t left = diff.Entries.size() - changes.size();
    if (left != 0)
        std::fprintf(stderr,
                     "kivee-ent patch make: %zu %s not a changed value of the same type and not in the patch "
                     "(kivee-ent diff lists %s)\n",
                     left, left == 1 ? "difference is" : "differences are", left == 1 ? "it" : "them");
    return 0;
}

}  // namespace kivee::cli
