/*
 * Draws one self-erasing progress line on standard error. Step counts each file and redraws only
 * when enough time has passed. Clear, also called by the destructor, wipes the line only if one is
 * on screen.
 */
#include "Progress.h"

#include <cstdio>

#include <unistd.h>

namespace kivee::cli {

namespace {
constexpr qint64 RedrawMs = 100;
}

ProgressLine::ProgressLine(const QString &verb, qsizetype total)
    : m_verb(verb), m_total(total), m_enabled(total > 1 && ::isatty(STDERR_FILENO) == 1)
{
}

ProgressLine::~ProgressLine()
{
    Clear();
}

void ProgressLine::Step()
{
    ++m_done;
    // The count always advances; the first drawing happens at once, and later ones at most once
    // every 100 ms.
    if (!m_enabled || (m_shown && !m_sinceDrawn.hasExpired(RedrawMs)))
        return;
    m_sinceDrawn.start();
    m_shown = true;
    // "\r" returns to the line's start and "\x1b[K" erases what an older, longer line left after
    // it.
    std::fprintf(stderr, "\r%s %lld of %lld files...\x1b[K", m_verb.toLocal8Bit().constData(),
                 static_cast<long long>(m_done), static_cast<long long>(m_total));
    std::fflush(stderr);
}

void ProgressLine::Clear()
{
    if (!m_shown)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_shown = false;
}

}  // namespace kivee::cli
