// The commands of kivee-ent. Each takes the arguments after its name and
// returns the exit code: 0 done, 1 a file failed, 2 a usage error.
#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace kivee::cli {

struct Command {
    const char *Name;
    const char *Synopsis;  // arguments, for the usage text
    const char *Description;  // one line, or a few
    int (*Run)(const QStringList &args);
};

int RunCheck(const QStringList &args);
int RunRoundtrip(const QStringList &args);
int RunDiff(const QStringList &args);
// "patch make A B": the arguments after "make".
int RunPatchMake(const QStringList &args);
int RunDump(const QStringList &args);
int RunBuild(const QStringList &args);
int RunSet(const QStringList &args);
// "patch make" (RunPatchMake) and "patch apply".
int RunPatch(const QStringList &args);
int RunGet(const QStringList &args);
int RunFind(const QStringList &args);
int RunMerge(const QStringList &args);
int RunConflicts(const QStringList &args);

// Runs the command line `argv` names (help, version or a command of the
// table) and returns the exit code.
int Dispatch(int argc, char **argv);

// Every command of the table, in its order (for the manual page).
std::span<const Command> CommandTable();

// Prints the usage text of one command to standard error; returns 2.
int UsageError(const Command &cmd, const QString &problem);
// The table's entry of a command; only called with the table's names.
const Command &FindCommand(const char *name);

}  // namespace kivee::cli
