#include "Inputs.h"

#include "CommandReporting.h"

#include "document/ReadFile.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kivee::cli {

namespace {

void ReportInput(const QString &input, const char *problem)
{
    std::fprintf(stderr, "%s: %s\n", input.toLocal8Bit().constData(), problem);
}

} // namespace

EntityFiles ExpandInputs(const QStringList &inputs)
{
    EntityFiles result;
    for (const QString &input : inputs) {
        const QFileInfo info(input);
        if (!info.exists() && !info.isSymLink()) {
            ReportInput(input, "no such file or folder");
            result.Failed = true;
        } else if (!info.isDir()) {
            result.Files.append(input);
        } else if (!info.isReadable() || !info.isExecutable()) {
            ReportInput(input, "the folder cannot be read");
            result.Failed = true;
        } else {
            QStringList found;
            QDirIterator it(input, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(QLatin1String(".ent"), Qt::CaseInsensitive))
                    found.append(path);
            }
            std::sort(found.begin(), found.end());
            result.Files += found;
        }
    }
    return result;
}

std::optional<TKIVArr> LoadTree(const QString &file, CommandReporting &reporting, TOpenFor openFor)
{
    reporting.SetFile(file);
    LoadEntityFile(file, TEmptyTree::Accept, openFor);
    if (IOFailed)
        return std::nullopt;
    TKIVArr tree;
    tree.swap(EntityData);
    return tree;
}

bool LoadTwoTrees(const QStringList &files, TKIVArr &a, TKIVArr &b)
{
    CommandReporting reporting;
    std::optional<TKIVArr> first = LoadTree(files.at(0), reporting, TOpenFor::Reading);
    std::optional<TKIVArr> second = LoadTree(files.at(1), reporting, TOpenFor::Reading);
    if (!first || !second)
        return false;
    a = std::move(*first);
    b = std::move(*second);
    return true;
}

} // namespace kivee::cli
