// kivee-ent check: load each file, and with --strict compare a save with it.
#include "CommandReporting.h"
#include "Commands.h"
#include "Inputs.h"
#include "Options.h"

#include "entity/ImageCheck.h"
#include "entity/ReadFile.h"
#include "platform/FileNames.h"

#include <QFile>

#include <cstdio>

#include <sys/stat.h>

namespace kivee::cli {

namespace {

// With --strict: false, after a message, when saving the loaded tree would
// not give back the file as it is.
bool SavesBack(const QString &file, const TKIVArr &tree)
{
    const std::optional<TImageDifference> diff = CompareSavedImage(file, tree);
    const QByteArray name = EscapedFileName(file).toUtf8();
    if (!diff) {
        std::fprintf(stderr, "%s: could not read the file again to compare it with a save\n", name.constData());
        return false;
    }
    if (diff->ChangedBytes == 0)
        return true;
    std::fprintf(stderr, "%s: saving would change %lld %s\n", name.constData(),
                 static_cast<long long>(diff->ChangedBytes), diff->ChangedBytes == 1 ? "byte" : "bytes");
    return false;
}

// The files to check: each folder given gives every file below it whose name
// ends in ".ent", as find lists them; any other argument is a file, given to
// the loader as it is. `failed` counts the folders that could not be listed
// and the files in them whose names could not be named.
QStringList FilesToCheck(const QStringList &args, int &failed)
{
    QStringList files;
    for (const QString &arg : args) {
        struct stat st { };
        if (::stat(QFile::encodeName(arg).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            files.append(arg);
            continue;
        }
        const EntityFiles found = ExpandInputs({arg});
        files.append(found.Files);
        failed += found.Failed;
    }
    return files;
}

}  // namespace

int RunCheck(const QStringList &args)
{
    const Command &cmd = FindCommand("check");
    QCommandLineParser parser;
    const QCommandLineOption strictOption(QStringLiteral("strict"));
    parser.addOption(strictOption);
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const bool strict = parser.isSet(strictOption);
    const QStringList given = parser.positionalArguments();
    if (given.isEmpty())
        return UsageError(cmd, QStringLiteral("no file given"));
    int failed = 0;
    const QStringList files = FilesToCheck(given, failed);
    const CommandReporting reporting;
    int status = failed > 0 ? 1 : 0;
    for (const QString &file : files) {
        TKIVArr tree;
        const TFileReport report = LoadEntityFile(file, tree);
        if (report.Failed())
            reporting.Print(file, report);
        if (report.Failed() || (strict && !SavesBack(file, tree)))
            status = 1;
    }
    return status;
}

}  // namespace kivee::cli
