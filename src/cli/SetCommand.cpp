// kivee-ent set: one or more values changed in many files, in two phases.
#include "ChangeSet.h"
#include "Commands.h"
#include "Options.h"

#include "operations/ChangeLine.h"

namespace kivee::cli {

int RunSet(const QStringList &args)
{
    const Command &cmd = FindCommand("set");
    QCommandLineParser parser;
    // -e may be given many times; parser.values keeps them in command-line order, and the changes
    // are made in that order.
    const QCommandLineOption changeOption(QStringLiteral("e"), QString(), QStringLiteral("ADDRESS=TEXT"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    parser.addOption(changeOption);
    parser.addOption(dryRunOption);
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    std::vector<ValueChange> changes;
    for (const QString &arg : parser.values(changeOption)) {
        const std::optional<TChangeLine> line = ReadChangeLine(arg);
        // The first word that is not ADDRESS=TEXT ends the command with a usage error, before any
        // file is read.
        if (!line)
            return UsageError(cmd, QStringLiteral("\"%1\" is not ADDRESS=TEXT").arg(arg));
        ValueChange change;
        change.Address = line->Address;
        change.NewText = line->Text;
        // The type read from the line travels with the change, so ApplyChanges can use it when it
        // reads the text.
        change.LineType = line->Type;
        changes.push_back(change);
    }
    // No change is checked before no file, so "set FILE" names the missing -e.
    if (changes.empty())
        return UsageError(cmd, QStringLiteral("no change given (-e ADDRESS=TEXT)"));
    if (parser.positionalArguments().isEmpty())
        return UsageError(cmd, QStringLiteral("no file or folder given"));
    ChangeOptions options;
    options.Command = "set";
    options.DryRun = parser.isSet(dryRunOption);
    // The files or folders are handed over as given, and ApplyChanges' result is the exit code.
    return ApplyChanges(parser.positionalArguments(), changes, options);
}

}  // namespace kivee::cli
