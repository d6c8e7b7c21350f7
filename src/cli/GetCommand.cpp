// kivee-ent get: the values at some addresses of one file, each as the path
// dump's line, so that the output can be fed back to the commands that read it.
#include "CommandReporting.h"
#include "Commands.h"
#include "Inputs.h"
#include "Options.h"
#include "Output.h"

#include "exchange/DumpText.h"
#include "operations/Address.h"
#include "platform/FileNames.h"

#include <QFile>
#include <QSet>

#include <cstdio>

namespace kivee::cli {

namespace {

// The records below `node`, at any depth.
void CollectBelow(const TKIVRec &node, QSet<const TKIVRec *> &below)
{
    if (!node.Children)
        return;
    for (const TKIVRec &rec : *node.Children) {
        below.insert(&rec);
        CollectBelow(rec, below);
    }
}

// The lines of what `address` names: a property's own line, or for a
// property that holds a nested block the lines of every property listed
// below it. Addresses are the canonical ones the path dump prints, whatever
// spelling found the record.
QByteArray LinesOf(const TKIVArr &tree, const TKIVRec &found, PathLines::Value value)
{
    QSet<const TKIVRec *> wanted{&found};
    CollectBelow(found, wanted);
    PathLines lines;
    QByteArray out;
    ForEachAddress(tree, [&](const QString &address, const TKIVRec &rec) {
        if (wanted.contains(&rec)) {
            lines.Append(out, address, rec, value);
            out += '\n';
        }
    });
    return out;
}

}  // namespace

int RunGet(const QStringList &args)
{
    const Command &cmd = FindCommand("get");
    QCommandLineParser parser;
    const QCommandLineOption rawOption(QStringLiteral("raw"));
    parser.addOption(rawOption);
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const QStringList words = parser.positionalArguments();
    if (words.size() < 2)
        return UsageError(cmd, words.isEmpty() ? QStringLiteral("no file given") : QStringLiteral("no address given"));
    const QString &file = words.front();
    const PathLines::Value value = parser.isSet(rawOption) ? PathLines::Hex : PathLines::Text;

    const std::optional<TKIVArr> tree = LoadTree(file, CommandReporting(), TOpenFor::Reading);
    if (!tree)
        return 1;
    int status = 0;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const TResolvedAddress found = ResolveAddress(*tree, words.at(i));
        if (!found.Record) {
            std::fprintf(stderr, "%s: %s\n", EscapedFileName(file).toUtf8().constData(),
                         found.Message.toUtf8().constData());
            status = 1;
            continue;
        }
        if (PrintToStdout(LinesOf(*tree, *found.Record, value)) != 0)
            return 1;
    }
    return status;
}

}  // namespace kivee::cli
