// kivee-ent patch: "make" writes a patch of two files' changed values,
// "apply" makes a patch's changes in many files, in two phases.
#include "ChangeSet.h"
#include "Commands.h"
#include "Options.h"

#include "platform/FileNames.h"
#include "platform/WholeInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace kivee::cli {

namespace {

void PatchProblem(const QString &patch, const QString &problem)
{
    std::fprintf(stderr, "%s: %s\n", EscapedFileName(patch).toUtf8().constData(), problem.toUtf8().constData());
}

std::optional<QByteArray> HexField(const QJsonObject &change, const char *key, QString &problem)
{
    const QJsonValue v = change.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const QByteArray hex = v.toString().toLatin1();
    const auto decoded = QByteArray::fromHex(hex);
    if (!v.isString() || hex.size() % 2 != 0 || decoded.toHex() != hex.toLower())
        problem = QStringLiteral("\"%1\" is not a hex string").arg(QLatin1String(key));
    return decoded;
}

// The changes of a patch file; none after a message when it cannot be read.
std::optional<std::vector<ValueChange>> ReadPatch(const QString &path)
{
    // Read whole, a file or a stream alike.
    const TWholeInput patch = ReadWholeInput(path);
    if (!patch.Error.isEmpty()) {
        PatchProblem(path, patch.Error);
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(patch.Bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        PatchProblem(path, QStringLiteral("not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset));
        return std::nullopt;
    }
    const QJsonObject top = doc.object();
    if (top.value(QLatin1String("format")).toString() != QLatin1String("kivee-patch")) {
        PatchProblem(path, QStringLiteral("not a kivee patch (\"format\" is not \"kivee-patch\")"));
        return std::nullopt;
    }
    if (top.value(QLatin1String("version")) != QJsonValue(1)) {
        PatchProblem(path, QStringLiteral("patch version %1 is not known; this kivee-ent reads version 1")
                               .arg(top.value(QLatin1String("version")).toVariant().toString()));
        return std::nullopt;
    }
    if (!top.value(QLatin1String("changes")).isArray()) {
        PatchProblem(path, QStringLiteral("\"changes\" is not a list"));
        return std::nullopt;
    }
    std::vector<ValueChange> changes;
    const QJsonArray list = top.value(QLatin1String("changes")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject c = list.at(i).toObject();
        ValueChange change;
        QString problem;
        const QJsonValue address = c.value(QLatin1String("address"));
        const QJsonValue type = c.value(QLatin1String("type"));
        const QJsonValue oldText = c.value(QLatin1String("old"));
        const QJsonValue newText = c.value(QLatin1String("new"));
        change.Address = address.toString();
        change.OldValue = HexField(c, "oldValue", problem);
        change.NewValue = HexField(c, "newValue", problem);
        if (oldText.isString())
            change.OldText = oldText.toString();
        change.NewText = newText.toString();
        if (type.isDouble())
            change.Type = type.toInt();
        if (!list.at(i).isObject() || !address.isString())
            problem = QStringLiteral("no \"address\"");
        else if (!type.isUndefined() && (!type.isDouble() || type.toDouble() != type.toInt()))
            problem = QStringLiteral("\"type\" is not a type code");
        else if (!change.NewValue && !newText.isString())
            problem = QStringLiteral("neither \"newValue\" nor \"new\"");
        if (!problem.isEmpty()) {
            PatchProblem(path, QStringLiteral("change %1: %2").arg(i + 1).arg(problem));
            return std::nullopt;
        }
        changes.push_back(change);
    }
    return changes;
}

int RunPatchApply(const Command &cmd, const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption forceOption(QStringLiteral("force"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    parser.addOption(forceOption);
    parser.addOption(dryRunOption);
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return UsageError(cmd, QStringLiteral("apply needs a patch and at least one file or folder"));
    const std::optional<std::vector<ValueChange>> changes = ReadPatch(positional.front());
    if (!changes)
        return 1;
    ChangeOptions options;
    options.Command = "patch apply";
    options.Patch = true;
    options.Force = parser.isSet(forceOption);
    options.DryRun = parser.isSet(dryRunOption);
    return ApplyChanges(positional.mid(1), *changes, options);
}

} // namespace

int RunPatch(const QStringList &args)
{
    const Command &cmd = FindCommand("patch");
    const QString sub = args.value(0);
    if (sub == QLatin1String("make"))
        return RunPatchMake(args.mid(1));
    if (sub == QLatin1String("apply"))
        return RunPatchApply(cmd, args.mid(1));
    return UsageError(cmd, sub.isEmpty() ? QStringLiteral("make or apply?")
                                         : QStringLiteral("unknown patch command '%1'").arg(sub));
}

} // namespace kivee::cli
