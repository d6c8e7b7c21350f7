// kivee-ent dump: the loaded tree on standard output, as text, JSON or one
// addressed line per property.
#include "CommandReporting.h"
#include "Commands.h"
#include "Options.h"
#include "Output.h"

#include "entity/ReadFile.h"
#include "exchange/DumpText.h"
#include "exchange/TreeJson.h"

#include <cerrno>
#include <cstdio>

namespace kivee::cli {

// Exit status is 0 on success and 1 when the file fails to load. A bad option or argument count
// returns the usage error's code, and a failed write returns the output error's code.
int RunDump(const QStringList &args)
{
    const Command &cmd = FindCommand("dump");
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption prettyOption(QStringLiteral("pretty"));
    const QCommandLineOption pathsOption(QStringLiteral("paths"));
    parser.addOptions({jsonOption, prettyOption, pathsOption});
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const bool json = parser.isSet(jsonOption);
    const bool pretty = parser.isSet(prettyOption);
    const bool paths = parser.isSet(pathsOption);
    const QStringList files = parser.positionalArguments();
    // Option combinations are checked before any file is read, so a bad call never loads a file.
    if (json && paths)
        return UsageError(cmd, QStringLiteral("--json and --paths exclude each other"));
    if (pretty && !json)
        return UsageError(cmd, QStringLiteral("--pretty needs --json"));
    if (files.size() != 1)
        return UsageError(cmd, files.isEmpty() ? QStringLiteral("no file given") : QStringLiteral("expected one FILE"));

    TKIVArr tree;
    // A load failure is printed with the file's name.
    if (const TFileReport report = LoadEntityFile(files.front(), tree, TEmptyTree::Refuse, TOpenFor::Reading);
        report.Failed()) {
        CommandReporting().Print(files.front(), report);
        return 1;
    }
    // The layout matters only on the JSON path.
    const TJsonLayout layout = pretty ? TJsonLayout::Pretty : TJsonLayout::Compact;
    // --paths is tried first, then --json, and plain text otherwise. errno is read right after the
    // failed write, before anything else can change it.
    if (!(paths ? WritePathDump(stdout, tree)
                : (json ? WriteTreeJson(stdout, tree, layout) : WriteTextDump(stdout, tree))))
        return OutputError(cmd.Name, errno);
    return 0;
}

}  // namespace kivee::cli
