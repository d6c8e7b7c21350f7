// The platform layer of the editor: Qt message boxes, sounds and file dialogs.
#pragma once

#include "platform/Dialogs.h"

#include <QString>

namespace kivee {

class QtPlatformUi : public PlatformUi {
public:
    // The detail, when there is one, is the box's informative text. A box
    // fits its screen: a message or detail too long for it is shortened
    // (BoxText) and shown whole under Show Details.
    int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const TMessageDetail &detail) override;
    void MessageBeep(TBeep kind) override;
    bool OpenDialog(TFileDialog &dlg) override;
    bool SaveDialog(TFileDialog &dlg) override;
    bool ColourDialog(TColourDialog &dlg) override;
};

// "description|pattern" as a Qt name filter. The pattern is offered in
// lower and upper case as well, so "*.ENT" also lists "a.ent" where the
// file dialog matches case-sensitively; a pattern already in the
// description ("Entity files (*.ent) ") is not repeated.
QString QtNameFilter(const QString &filter);

// `text` shortened to about `lines` lines of `lineLength` characters (a line
// of the text may wrap into three, or into half the lines where that is
// more): in a line too long, an address loses its
// middle steps ("A/B/C/…/X/Y/Z", fewer steps kept where these do not fit),
// and what is still too long its middle characters ("…"); lines past the
// room give way to one "…". A text that fits is returned as it is.
QString BoxText(const QString &text, qsizetype lineLength, qsizetype lines);

}  // namespace kivee
