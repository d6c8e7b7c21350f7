// kivee-ent check: load each file, and with --strict compare a save with it.
#include "CommandReporting.h"
#include "Commands.h"
#include "Options.h"

#include "entity/ImageCheck.h"
#include "entity/ReadFile.h"
#include "platform/FileNames.h"

#include <cstdio>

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

} // namespace

int RunCheck(const QStringList &args)
{
    const Command &cmd = FindCommand("check");
    QCommandLineParser parser;
    const QCommandLineOption strictOption(QStringLiteral("strict"));
    parser.addOption(strictOption);
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const bool strict = parser.isSet(strictOption);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return UsageError(cmd, QStringLiteral("no file given"));
    const CommandReporting reporting;
    int status = 0;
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

} // namespace kivee::cli
