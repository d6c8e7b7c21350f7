/*
 * Shared option parsing for the commands, so each one gets the same modes and the same usage
 * error.
 */
#include "Options.h"

namespace kivee::cli {

std::optional<int> ParseOptions(const Command &cmd, QCommandLineParser &parser, const QStringList &args)
{
    // Single-dash words are read as grouped short options, so "-ab" means "-a -b".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Options are still read after the first file, unless "--" comes before them.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // The parser takes the program's name first.
    if (!parser.parse(QStringList(QStringLiteral("kivee-ent")) + args))
        return UsageError(cmd, parser.errorText());
    return std::nullopt;
}

}  // namespace kivee::cli
