// A progress line for long runs over many files: on standard error, only
// when it is a terminal, redrawn at most ten times a second and wiped at the
// end, so piped or redirected output never sees it.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace kivee::cli {

class ProgressLine {
public:
    // `verb` says what is done to the files ("Reading", "Saving").
    ProgressLine(const QString &verb, qsizetype total);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // The next file is being worked on.
    void Step();
    // Wipes the line before other text goes to standard error.
    void Clear();

private:
    QString m_verb;
    qsizetype m_total;
    qsizetype m_done = 0;
    bool m_enabled;
    bool m_shown = false;
    QElapsedTimer m_sinceDrawn;
};

}  // namespace kivee::cli
