// kivee-ent set: one or more values changed in many files, in two phases.
#include "ChangeSet.h"
#include "Commands.h"
#include "Options.h"

namespace kivee::cli {

namespace {

// ADDRESS=TEXT split at the first "=" that no "\" escapes; the address
// keeps its escapes, which the address reader takes.
std::optional<ValueChange> ChangeFromArgument(const QString &arg)
{
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == u'\\') {
            ++i;
        } else if (arg[i] == u'=') {
            ValueChange change;
            change.Address = arg.left(i);
            change.NewText = arg.mid(i + 1);
            return change;
        }
    }
    return std::nullopt;
}

}  // namespace

int RunSet(const QStringList &args)
{
    const Command &cmd = FindCommand("set");
    QCommandLineParser parser;
    const QCommandLineOption changeOption(QStringLiteral("e"), QString(), QStringLiteral("ADDRESS=TEXT"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    parser.addOption(changeOption);
    parser.addOption(dryRunOption);
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    std::vector<ValueChange> changes;
    for (const QString &arg : parser.values(changeOption)) {
        std::optional<ValueChange> change = ChangeFromArgument(arg);
        if (!change)
            return UsageError(cmd, QStringLiteral("\"%1\" is not ADDRESS=TEXT").arg(arg));
        changes.push_back(*change);
    }
    if (changes.empty())
        return UsageError(cmd, QStringLiteral("no change given (-e ADDRESS=TEXT)"));
    if (parser.positionalArguments().isEmpty())
        return UsageError(cmd, QStringLiteral("no file or folder given"));
    ChangeOptions options;
    options.Command = "set";
    options.DryRun = parser.isSet(dryRunOption);
    return ApplyChanges(parser.positionalArguments(), changes, options);
}

}  // namespace kivee::cli
