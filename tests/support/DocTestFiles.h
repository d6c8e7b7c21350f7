// Helpers of the document tests: files on disk and a readable form of a tree.
#pragma once

#include "entity/EntityTree.h"
#include "entity/FileReport.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kivee::test {

// Printable bytes as they are, every other byte as \xHH.
inline QString Escaped(const QByteArray &bytes)
{
    QString out;
    for (char c : bytes) {
        const auto u = quint8(c);
        if (u >= 0x20 && u < 0x7F && u != '\\')
            out += QLatin1Char(char(u));
        else
            out += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

// One line per record: indentation for the depth, the escaped name, the type
// code, the value in hex (or its length when long), and "+" when Children is
// present; the children follow, indented one step more.
inline void DescribeInto(const TKIVArr &arr, int depth, QStringList &out)
{
    for (const TKIVRec &rec : arr) {
        const QString value = rec.Value.size() <= 16 ? QString::fromLatin1(rec.Value.toHex())
                                                     : QStringLiteral("<%1 bytes>").arg(rec.Value.size());
        QString line = QString(depth * 2, QLatin1Char(' ')) + Escaped(rec.Name) + QLatin1Char(' ')
            + QString::number(rec.ValueType) + QLatin1Char(' ') + value;
        if (rec.Children)
            line += QStringLiteral(" +");
        out.append(line);
        if (rec.Children)
            DescribeInto(*rec.Children, depth + 1, out);
    }
}

inline QStringList Describe(const TKIVArr &arr)
{
    QStringList out;
    DescribeInto(arr, 0, out);
    return out;
}

// What the editor would show of a load's or save's report, in the form of
// the recording platform's log: the sound, then the message; nothing after
// success.
inline QStringList Shown(const TFileReport &report)
{
    if (!report.Failed())
        return {};
    static const char *const sounds[] = {"default", "error", "warning"};
    return {QStringLiteral("beep:") + QLatin1String(sounds[int(report.Sound)]),
            QStringLiteral("message:") + report.Text};
}

// A small tree that a test loads into to see what a load leaves of it.
inline void FillWithOldTree(TKIVArr &tree)
{
    tree.clear();
    TKIVRec &root = tree.emplace_back();
    root.Name = BlockName("<entity>", '2');
    root.Value = "old";
    root.ValueType = 77;
    root.Children = std::make_unique<TKIVArr>(1);
    root.Children->front().Name = "Old";
    root.Children->front().ValueType = 3;
    root.Children->front().Value = BytesFromWord(1);
}

}  // namespace kivee::test
