/*
 * Prints a file's message on standard error, clearing the progress line first and flushing so the
 * line appears at once.
 */
#include "CommandReporting.h"

#include "Progress.h"

#include <cstdio>

namespace kivee::cli {

void CommandReporting::Print(const QString &file, const QString &text, const TMessageDetail &detail) const
{
    if (m_progress)
        m_progress->Clear();
    const QByteArray line = MessageLine(file, text, detail).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

}  // namespace kivee::cli
