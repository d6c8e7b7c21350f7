// Message boxes, system sounds, file and colour dialogs, in the shape the program's
// code calls them. The program installs the implementation at start: Qt
// dialog boxes in the editor, standard error in kivee-ent, a recorder in tests.
#pragma once

#include <QString>
#include <QStringList>

namespace kivee {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbDefaultNo = 16,  // not a button: No is the default, for questions whose safe answer is No
};
using TMsgDlgButtons = unsigned;

// Modal results, as the buttons answer them.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The system sounds: MB_OK (default), MB_ICONHAND (error), MB_ICONEXCLAMATION (warning).
enum class TBeep { Default, Error, Warning };

struct TFileDialog {
    QString Title;  // empty: the platform's default title
    QString Filter;  // "description|pattern", as the program's dialogs give it
    QString DefaultExt;  // without the dot
    QString FileName;  // preset name (full path) / the chosen one afterwards
    bool OverwritePrompt = false;
};

// A colour to choose, as red, green and blue from 0 to 255: the one the
// dialog shows first, and afterwards the one chosen.
struct TColourDialog {
    QString Title;  // empty: the platform's default title
    int Red = 0;
    int Green = 0;
    int Blue = 0;
};

// What a message about a file tells beyond its fixed text: which file, and
// the system's reason (strerror) when the system gave one. A box shows it as
// its detail; a line of text adds it to the message.
struct TMessageDetail {
    QString File;
    QString Reason;
    // The file could not be opened or read at all: the reason says the whole
    // of what happened, where a fixed text about the file's bytes would not.
    bool Unreadable = false;
};

// The system's text for an errno value (strerror); empty for 0.
QString SystemReason(int error);

// The detail as one line: "FILE: REASON", "FILE", "REASON" or empty.
QString DetailText(const TMessageDetail &detail);

class PlatformUi {
public:
    virtual ~PlatformUi() = default;
    // The caption follows the kind: "Warning", "Error", "Information", "Confirm".
    virtual int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons,
                           const TMessageDetail &detail) = 0;
    virtual void MessageBeep(TBeep kind) = 0;
    // Return false when the user cancels; otherwise dlg.FileName holds the choice.
    virtual bool OpenDialog(TFileDialog &dlg) = 0;
    virtual bool SaveDialog(TFileDialog &dlg) = 0;
    // Return false when the user cancels (or there is no dialog to show);
    // otherwise dlg holds the chosen colour.
    virtual bool ColourDialog(TColourDialog &) { return false; }
};

// Installs the implementation; the caller keeps ownership. Passing nullptr
// restores the default one, which writes messages to standard error.
void SetPlatformUi(PlatformUi *ui);
PlatformUi &Platform();

// Shorthands the program's code calls.
int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const TMessageDetail &detail = {});
void MessageBeep(TBeep kind);

// The caption of a message box of the given kind.
QString MessageCaption(TMsgDlgType type);

// A message as one line of text: "FILE: message (reason)"; a file that could
// not be opened gives "FILE: reason". The file name is escaped
// (EscapedFileName); without a file the line is the message alone.
QString MessageLine(const QString &file, const QString &msg, const TMessageDetail &detail);

// Writes every message to standard error as one line, "FILE: message
// (reason)", and answers with the box's first button; sounds and dialogs do
// nothing. FILE is the Prefix, else the detail's file; a file that could not
// be opened gives "FILE: reason". File names are escaped (EscapedFileName).
class StderrPlatformUi : public PlatformUi {
public:
    QString Prefix;
    int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const TMessageDetail &detail) override;
    void MessageBeep(TBeep) override { }
    bool OpenDialog(TFileDialog &) override { return false; }
    bool SaveDialog(TFileDialog &) override { return false; }
};

}  // namespace kivee
