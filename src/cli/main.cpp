// kivee-ent: check, dump and convert entity files from the command line.
#include "Commands.h"

#include "platform/Dialogs.h"
#include "platform/FileNames.h"
#include "platform/StandardStreams.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kivee::cli {

namespace {

const Command Table[] = {
    {"check", "[--strict] FILE...",
     "Load each file; report those that are not valid entity files.\n"
     "--strict: also those that saving would not give back byte for byte.",
     RunCheck},
    {"roundtrip", "IN OUT", "Load IN and save the unchanged tree to OUT.", RunRoundtrip},
    {"dump", "[--json] FILE", "Print the tree of FILE as indented text, or as JSON with --json.", RunDump},
};

QByteArray UsageText()
{
    QString text = QStringLiteral("Usage: kivee-ent COMMAND [ARGS...]\n"
                                  "       kivee-ent --help | --version\n\nCommands:\n");
    for (const Command &cmd : Table)
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1String(cmd.Name), QLatin1String(cmd.Synopsis),
                         QString::fromLatin1(cmd.Description).replace(u'\n', QLatin1String("\n      ")));
    return text.toLocal8Bit();
}

// The arguments after the command's name as text. Names that would not
// come back to the same bytes are refused, each with a message.
std::optional<QStringList> ArgumentTexts(int argc, char **argv)
{
    QStringList args;
    bool refused = false;
    for (int i = 2; i < argc; ++i) {
        if (std::optional<QString> arg = FileNameFromArgument(argv[i])) {
            args.append(*arg);
        } else {
            const QString name = EscapedFileName(QByteArray(argv[i]));
            std::fprintf(stderr, "kivee-ent: %s: the file name is not valid UTF-8; rename the file\n",
                         name.toLocal8Bit().constData());
            refused = true;
        }
    }
    if (refused)
        return std::nullopt;
    return args;
}

int RunCommand(const Command &cmd, const QStringList &args)
{
    try {
        return cmd.Run(args);
    } catch (const std::bad_alloc &) {
        SetPlatformUi(nullptr);  // the command's own went with its frame
        std::fputs("kivee-ent: not enough memory\n", stderr);
        return 1;
    }
}

int Run(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(UsageText().constData(), stderr);
        return 2;
    }
    const QByteArray first(argv[1]);
    if (first == "--help" || first == "-h")
        return PrintToStdout(UsageText());
    if (first == "--version" || first == "-v")
        return PrintToStdout("kivee-ent 1.1.0.0\n");
    for (const Command &cmd : Table) {
        if (first != cmd.Name)
            continue;
        const std::optional<QStringList> args = ArgumentTexts(argc, argv);
        if (!args)
            return 1;
        if (args->contains(QLatin1String("--help")))
            return PrintToStdout(QStringLiteral("Usage: kivee-ent %1 %2\n%3\n")
                                     .arg(QLatin1String(cmd.Name), QLatin1String(cmd.Synopsis),
                                          QLatin1String(cmd.Description))
                                     .toLocal8Bit());
        return RunCommand(cmd, *args);
    }
    std::fprintf(stderr, "kivee-ent: unknown command '%s'\n", EscapedFileName(first).toLocal8Bit().constData());
    std::fputs(UsageText().constData(), stderr);
    return 2;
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
    kivee::KeepStandardStreams();
    // Past a file size limit a write then fails like one to a full disk and
    // the save reports it, instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kivee-ent"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0.0"));

    const int status = kivee::cli::Run(argc, argv);
    // The tree of a large file takes longer to free than to read, and the
    // process is ending: its memory goes back to the system whole.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
