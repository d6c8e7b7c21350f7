// What a load or a save tells its caller to report. The document layer never
// shows it: the editor puts it in a message box with its sound, kivee-ent
// prints it.
#pragma once

#include "platform/Dialogs.h"

#include <QString>

namespace kivee {

struct TFileReport {
    // Empty after success; otherwise the message ("Not a valid entity
    // file!", "Could not write file!", ...).
    QString Text;
    // The file and, where the system gave one, its reason.
    TMessageDetail Detail;
    // The sound that goes with the message.
    TBeep Sound = TBeep::Error;

    bool Failed() const { return !Text.isEmpty(); }
};

}  // namespace kivee
