// The platform layer of the editor: Qt message boxes, sounds and file dialogs.
#pragma once

#include "platform/Dialogs.h"

#include <QString>

namespace kivee {

class QtPlatformUi : public PlatformUi {
public:
    // The detail, when there is one, is the box's informative text.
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

}  // namespace kivee
