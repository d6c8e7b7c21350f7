// Standard output of kivee-ent, and the message when it cannot be written.
#pragma once

#include <QByteArray>

namespace kivee::cli {

// Writes text to standard output; 0 when all of it got there, otherwise
// the message of OutputError and 1.
int PrintToStdout(const QByteArray &text);
// Reports that standard output could not be written, for `command` (null:
// the program itself); returns 1.
int OutputError(const char *command, int error);

}  // namespace kivee::cli
