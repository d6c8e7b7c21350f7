// kivee-ent patch: "make" writes a patch of two files' changed values,
// "apply" makes a patch's changes in many files, in two phases.
#include "ChangeSet.h"
#include "Commands.h"
#include "Options.h"

#include "exchange/PatchJson.h"
#include "files/WholeInput.h"
#include "platform/FileNames.h"

#include <cstdio>

namespace kivee::cli {

namespace {

void PatchProblem(const QString &patch, const QString &problem)
{
    std::fprintf(stderr, "%s: %s\n", EscapedFileName(patch).toUtf8().constData(), problem.toUtf8().constData());
}

// The changes of a patch file; none after a message when it cannot be read.
std::optional<std::vector<ValueChange>> ReadPatch(const QString &path)
{
    // Read whole, a file or a stream alike.
    TWholeInput patch = ReadWholeInput(path);
    if (!patch.Error.isEmpty()) {
        PatchProblem(path, patch.Error);
        return std::nullopt;
    }
    // Room for the JSON reader to read past the end, so that it needs no copy.
    patch.Bytes.reserve(patch.Bytes.size() + 64);
    PatchRead read = ReadPatchJson(patch.Bytes);
    patch.Bytes.clear();
    if (!read.Changes)
        PatchProblem(path, read.Problem);
    return std::move(read.Changes);
}

int RunPatchApply(const Command &cmd, const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption forceOption(QStringLiteral("force"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    parser.addOption(forceOption);
    parser.addOption(dryRunOption);
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return UsageError(cmd, QStringLiteral("apply needs a patch and at least one file or folder"));
    const std::optional<std::vector<ValueChange>> changes = ReadPatch(positional.front());
    if (!changes)
        return 1;
    ChangeOptions options;
    options.Command = "patch apply";
    options.Patch = true;
    options.Force = parser.isSet(forceOption);
    options.DryRun = parser.isSet(dryRunOption);
    return ApplyChanges(positional.mid(1), *changes, options);
}

}  // namespace

int RunPatch(const QStringList &args)
{
    const Command &cmd = FindCommand("patch");
    const QString sub = args.value(0);
    if (sub == QLatin1String("make"))
        return RunPatchMake(args.mid(1));
    if (sub == QLatin1String("apply"))
        return RunPatchApply(cmd, args.mid(1));
    return UsageError(
        cmd, sub.isEmpty() ? QStringLiteral("make or apply?") : QStringLiteral("unknown patch command '%1'").arg(sub));
}

}  // namespace kivee::cli
