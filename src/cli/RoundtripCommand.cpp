// kivee-ent roundtrip: load a file and save the unchanged tree elsewhere.
#include "CommandReporting.h"
#include "Commands.h"

#include "entity/ReadFile.h"
#include "entity/WriteFile.h"

namespace kivee::cli {

int RunRoundtrip(const QStringList &args)
{
    // Takes exactly IN and OUT and parses no options, so even "--help" counts as one of the two
    // words.
    if (args.size() != 2)
        return UsageError(FindCommand("roundtrip"), QStringLiteral("expected IN and OUT"));
    const CommandReporting reporting;
    TKIVArr tree;
    // When the load fails, nothing is saved and OUT is left untouched.
    if (const TFileReport report = LoadEntityFile(args.at(0), tree, TEmptyTree::Refuse, TOpenFor::Reading);
        report.Failed()) {
        reporting.Print(args.at(0), report);
        // Both load and save failures exit with 1; only a usage error gives 2.
        return 1;
    }
    if (const TSaveResult saved = SaveEntityFile(tree, args.at(1)); saved.Report.Failed()) {
        reporting.Print(args.at(1), saved.Report);
        return 1;
    }
    return 0;
}

}  // namespace kivee::cli
