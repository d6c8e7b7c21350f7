// kivee-ent dump: the loaded tree on standard output, as text, JSON or one
// addressed line per property.
#include "CommandReporting.h"
#include "Commands.h"
#include "Dump.h"
#include "Output.h"

#include "document/ReadFile.h"

#include <cerrno>
#include <cstdio>

namespace kivee::cli {

int RunDump(const QStringList &args)
{
    const Command &cmd = FindCommand("dump");
    bool json = false;
    bool paths = false;
    QStringList files;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--json"))
            json = true;
        else if (arg == QLatin1String("--paths"))
            paths = true;
        else if (arg.startsWith(QLatin1String("--")))
            return UsageError(cmd, QStringLiteral("unknown option '%1'").arg(arg));
        else
            files.append(arg);
    }
    if (json && paths)
        return UsageError(cmd, QStringLiteral("--json and --paths exclude each other"));
    if (files.size() != 1)
        return UsageError(cmd, files.isEmpty() ? QStringLiteral("no file given")
                                               : QStringLiteral("expected one FILE"));

    CommandReporting reporting;
    reporting.SetFile(files.front());
    LoadEntityFile(files.front());
    if (IOFailed)
        return 1;
    if (!(paths ? WritePathDump(stdout, EntityData) : WriteDump(stdout, EntityData, json)))
        return OutputError(cmd.Name, errno);
    return 0;
}

} // namespace kivee::cli
