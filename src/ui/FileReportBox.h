// How the editor shows what a load or a save reported.
#pragma once

#include "entity/FileReport.h"

namespace kivee {

// The report's sound, then an error box with its text and detail; nothing
// for a report of success.
void ShowFileReport(const TFileReport &report);

}  // namespace kivee
