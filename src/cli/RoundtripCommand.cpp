// kivee-ent roundtrip: load a file and save the unchanged tree elsewhere.
#include "CommandReporting.h"
#include "Commands.h"

#include "document/ReadFile.h"
#include "document/WriteFile.h"

namespace kivee::cli {

int RunRoundtrip(const QStringList &args)
{
    if (args.size() != 2)
        return UsageError(FindCommand("roundtrip"), QStringLiteral("expected IN and OUT"));
    CommandReporting reporting;
    reporting.SetFile(args.at(0));
    LoadEntityFile(args.at(0), TEmptyTree::Accept, TOpenFor::Reading);
    if (IOFailed)
        return 1;
    reporting.SetFile(args.at(1));
    SaveEntityFile(args.at(1));
    return IOFailed ? 1 : 0;
}

} // namespace kivee::cli
