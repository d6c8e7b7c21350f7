// While a command runs, the document layer's messages go to standard error as
// "file: message", the file being the one the command is at.
#pragma once

#include "platform/Dialogs.h"

namespace kivee::cli {

// Installs itself for its lifetime and puts back what was installed before,
// on every way out of the command, a thrown bad_alloc included.
class CommandReporting {
public:
    CommandReporting() : m_previous(&Platform()) { SetPlatformUi(&m_ui); }
    ~CommandReporting() { SetPlatformUi(m_previous); }
    CommandReporting(const CommandReporting &) = delete;
    CommandReporting &operator=(const CommandReporting &) = delete;

    // The file the next messages are about.
    void SetFile(const QString &file) { m_ui.Prefix = file; }

private:
    StderrPlatformUi m_ui;
    PlatformUi *m_previous;
};

} // namespace kivee::cli
