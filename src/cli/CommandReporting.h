// What a command says about one of its files: a line on standard error,
// "FILE: message (reason)", after wiping the progress line if one is shown.
#pragma once

#include "entity/FileReport.h"
#include "platform/Dialogs.h"

namespace kivee::cli {

class ProgressLine;

class CommandReporting {
public:
    explicit CommandReporting(ProgressLine *progress = nullptr) : m_progress(progress) { }

    void Print(const QString &file, const QString &text, const TMessageDetail &detail = {}) const;
    // A failed load's or save's report.
    void Print(const QString &file, const TFileReport &report) const { Print(file, report.Text, report.Detail); }

private:
    ProgressLine *m_progress;
};

}  // namespace kivee::cli
