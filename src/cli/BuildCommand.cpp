// kivee-ent build: an entity file from the JSON that dump --json prints,
// hand edits included (exchange/TreeJson.h), saved as the editor saves.
#include "CommandReporting.h"
#include "Commands.h"
#include "Inputs.h"
#include "Options.h"

#include "entity/WriteFile.h"
#include "exchange/TreeJson.h"
#include "files/FileReplace.h"
#include "files/WholeInput.h"
#include "operations/Address.h"

#include <cerrno>

namespace kivee::cli {

namespace {

// Why a record cannot be written: named by (the start of) its name.
QString TooLargeText(const TKIVRec &rec)
{
    constexpr qsizetype Shown = 60;
    QString name = EscapeAddressStep(rec.Name.left(Shown));
    if (rec.Name.size() > Shown)
        name += QStringLiteral("...");
    return QStringLiteral("\"%1\": its name, value or nested block is too long for the 32-bit lengths of an "
                          "entity file")
        .arg(name);
}

}  // namespace

int RunBuild(const QStringList &args)
{
    const Command &cmd = FindCommand("build");
    QCommandLineParser parser;
    const QCommandLineOption baseOption(QStringLiteral("base"), QString(), QStringLiteral("ORIGINAL"));
    const QCommandLineOption lossyOption(QStringLiteral("lossy"));
    parser.addOption(baseOption);
    parser.addOption(lossyOption);
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return UsageError(cmd, QStringLiteral("expected FILE.json and OUT.ent"));
    const QString &jsonFile = files.at(0);
    const QString &outFile = files.at(1);

    const CommandReporting reporting;
    // The trees outlive the command: the process ends right after it, and
    // freeing a large tree record by record costs more than reading it.
    static std::optional<TKIVArr> base;
    if (parser.isSet(baseOption)) {
        base = LoadTree(parser.value(baseOption), reporting, TOpenFor::Reading);
        if (!base)
            return 1;
    }

    // Read whole, a file or a stream alike ("-": standard input).
    const TWholeInput json = ReadWholeInput(jsonFile);
    if (!json.Error.isEmpty()) {
        reporting.Print(jsonFile, QStringLiteral("Could not read the file!"), {jsonFile, json.Error, false});
        return 1;
    }
    static TJsonImport imported;
    // A record the written file would not hold is refused; with --lossy (the
    // dump of a file whose own save leaves such records out) each is named
    // and left out of OUT alike.
    const bool lossy = parser.isSet(lossyOption);
    imported =
        ImportJson(json.Bytes, base ? &*base : nullptr, lossy ? TDroppedRecords::Listed : TDroppedRecords::Refused);
    if (!imported.Ok) {
        reporting.Print(jsonFile,
                        imported.RefusedDropped
                            ? imported.Error + QStringLiteral(" (--lossy builds the file without it)")
                            : imported.Error);
        return 1;
    }
    for (const QString &dropped : imported.Dropped)
        reporting.Print(jsonFile, dropped);

    const TKIVRec *tooLarge = nullptr;
    // A failed save leaves the errno of the call that failed.
    errno = 0;
    if (!ReplaceFileContents(outFile,
                             [&tooLarge](QIODevice &to) { return WriteImage(imported.Tree, to, &tooLarge); })) {
        if (tooLarge) {
            reporting.Print(jsonFile, TooLargeText(*tooLarge));
        } else {
            reporting.Print(outFile, QStringLiteral("Could not write file!"), {outFile, SystemReason(errno), false});
        }
        return 1;
    }
    return 0;
}

}  // namespace kivee::cli
