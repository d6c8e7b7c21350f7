// The commands of kivee-ent. Each takes the arguments after its name and
// returns the exit code: 0 done, 1 a file failed, 2 a usage error.
#pragma once

#include "document/common.h"

#include <QStringList>

#include <cstdio>

namespace kivee::cli {

struct Command {
    const char *Name;
    const char *Synopsis;     // arguments, for the usage text
    const char *Description;  // one line, or a few
    int (*Run)(const QStringList &args);
};

int RunCheck(const QStringList &args);
int RunRoundtrip(const QStringList &args);
int RunDump(const QStringList &args);

// The dump of a tree, as text or JSON; false when a write failed, with errno
// telling why.
bool WriteDump(FILE *to, const TKIVArr &tree, bool json);

// Writes text to standard output; 0 when all of it got there, otherwise
// the message of OutputError and 1.
int PrintToStdout(const QByteArray &text);
// Reports that standard output could not be written, for `command` (null:
// the program itself); returns 1.
int OutputError(const char *command, int error);

// Prints the usage text of one command to standard error; returns 2.
int UsageError(const Command &cmd, const QString &problem);
const Command &FindCommand(const char *name);

} // namespace kivee::cli
