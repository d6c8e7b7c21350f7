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
    const char *Description;  // one line
    int (*Run)(const QStringList &args);
};

int RunCheck(const QStringList &args);
int RunRoundtrip(const QStringList &args);
int RunDump(const QStringList &args);

// The dump of a tree, as text or JSON; false when a write failed.
bool WriteDump(FILE *to, const TKIVArr &tree, bool json);

// Prints the usage text of one command to standard error; returns 2.
int UsageError(const Command &cmd, const QString &problem);
const Command &FindCommand(const char *name);

} // namespace kivee::cli
