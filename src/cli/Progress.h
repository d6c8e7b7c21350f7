// A progress line for long runs over many files: on standard error, only
// when it is a terminal, redrawn at most ten times a second and wiped at the
// end, so piped or redirected output never sees it.
#pragma once

#include "platform/Dialogs.h"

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

// While installed, wipes the progress line before a message of the document
// layer goes to standard error, so that the line is wiped only when it must be.
class ClearingProgress : public PlatformUi {
public:
    explicit ClearingProgress(ProgressLine &progress) : m_progress(progress), m_next(Platform()) { SetPlatformUi(this); }
    ~ClearingProgress() override { SetPlatformUi(&m_next); }
    ClearingProgress(const ClearingProgress &) = delete;
    ClearingProgress &operator=(const ClearingProgress &) = delete;

    int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons,
                   const TMessageDetail &detail) override
    {
        m_progress.Clear();
        return m_next.MessageDlg(msg, type, buttons, detail);
    }
    void MessageBeep(TBeep kind) override { m_next.MessageBeep(kind); }
    bool OpenDialog(TFileDialog &dlg) override { return m_next.OpenDialog(dlg); }
    bool SaveDialog(TFileDialog &dlg) override { return m_next.SaveDialog(dlg); }

private:
    ProgressLine &m_progress;
    PlatformUi &m_next;
};

} // namespace kivee::cli
