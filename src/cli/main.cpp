// kivee-ent: check, dump and convert entity files from the command line.
#include "Commands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace kivee::cli {

namespace {

const Command Table[] = {
    {"check", "FILE...", "Load each file; report those that are not valid entity files.", RunCheck},
    {"roundtrip", "IN OUT", "Load IN and save the unchanged tree to OUT.", RunRoundtrip},
    {"dump", "[--json] FILE", "Print the tree of FILE as indented text, or as JSON with --json.", RunDump},
};

void PrintUsage(FILE *to)
{
    QString text = QStringLiteral("Usage: kivee-ent COMMAND [ARGS...]\n"
                                  "       kivee-ent --help | --version\n\nCommands:\n");
    for (const Command &cmd : Table)
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1String(cmd.Name), QLatin1String(cmd.Synopsis), QLatin1String(cmd.Description));
    std::fputs(text.toLocal8Bit().constData(), to);
}

} // namespace

const Command &FindCommand(const char *name)
{
    for (const Command &cmd : Table)
        if (std::strcmp(cmd.Name, name) == 0)
            return cmd;
    std::abort();  // only called with the names above
}

int UsageError(const Command &cmd, const QString &problem)
{
    const QString text = QStringLiteral("kivee-ent %1: %2\nUsage: kivee-ent %1 %3\n")
                             .arg(QLatin1String(cmd.Name), problem, QLatin1String(cmd.Synopsis));
    std::fputs(text.toLocal8Bit().constData(), stderr);
    return 2;
}

} // namespace kivee::cli

int main(int argc, char **argv)
{
    using namespace kivee::cli;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kivee-ent"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0.0"));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        PrintUsage(stderr);
        return 2;
    }
    const QString first = args.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        PrintUsage(stdout);
        return 0;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        std::puts("kivee-ent 1.1.0.0");
        return 0;
    }
    for (const Command &cmd : Table)
        if (first == QLatin1String(cmd.Name)) {
            if (args.contains(QLatin1String("--help"))) {
                std::printf("Usage: kivee-ent %s %s\n%s\n", cmd.Name, cmd.Synopsis, cmd.Description);
                return 0;
            }
            const int status = cmd.Run(args);
            // The tree of a large file takes longer to free than to read, and
            // the process is ending: its memory goes back to the system whole.
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(status);
        }
    std::fprintf(stderr, "kivee-ent: unknown command '%s'\n", first.toLocal8Bit().constData());
    PrintUsage(stderr);
    return 2;
}
