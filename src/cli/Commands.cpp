// kivee-ent's command table, its usage text and the dispatch to a command.
// A new command is one line of the table and its Run function.
#include "Commands.h"

#include "Output.h"

#include "platform/FileNames.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace kivee::cli {

namespace {

// Each entry holds a name, a synopsis, a description and a Run function, listed in the order the
// usage text shows them. Lookup compares the name against argv[1] and takes the first match.
// Descriptions are Latin-1 text with "\n" between lines: UsageText indents them, while CommandHelp
// prints them as they stand.
const Command Table[] = {
    {"check", "[--strict] FILE_OR_FOLDER...",
     "Answer whether the editor can save each file (folders: every *.ent below them,\n"
     "any case): load it, opened for writing as a save needs it, and report those\n"
     "that are not valid entity files or may not be\n"
     "written (the editor shows those read-only).\n"
     "--strict: also those that saving would not give back byte for byte.",
     RunCheck},
    {"roundtrip", "IN OUT", "Load IN and save the unchanged tree to OUT.", RunRoundtrip},
    {"dump", "[--json [--pretty] | --paths] FILE",
     "Print the tree of FILE as indented text, or as JSON with --json.\n"
     "--pretty: the JSON with one record per line, indented by depth.\n"
     "--paths: one line per property, ADDRESS [TYPE] = TEXT, in file order.",
     RunDump},
    {"get", "[--raw] FILE ADDRESS...",
     "Print the value at each ADDRESS of FILE as the line dump --paths prints:\n"
     "ADDRESS [TYPE] = TEXT, the address as dump --paths spells it. An address\n"
     "of a property holding a nested block gives every property below it. An\n"
     "address that is missing or ambiguous is reported; the others are still printed.\n"
     "--raw: the value's bytes in memory encoding, as hex, in place of TEXT.",
     RunGet},
    {"find", "[--name PATTERN] [--value PATTERN] [--type CODE] [--regex] [-i] FILE_OR_FOLDER...",
     "Print every property that matches, in every file (folders: every *.ent below them,\n"
     "any case), as FILE: ADDRESS [TYPE] = TEXT. Every option given must match.\n"
     "--name PATTERN: the property's own name (the last step of its address, unescaped).\n"
     "--value PATTERN: its text, as get prints it.\n"
     "--type CODE: its type's number, as dump --json gives it.\n"
     "A PATTERN is a shell glob (*, ?, [...]) matching the whole text; \"/\" is no special character.\n"
     "--regex: PATTERN is a regular expression, found anywhere in the text.\n"
     "-i, --ignore-case: case does not matter (by default it does).\n"
     "Exit status as grep's: 0 something matched, 1 nothing matched, 2 a file failed or a usage error.",
     RunFind},
    {"set", "-e ADDRESS=TEXT [-e ...] [--dry-run] FILE_OR_FOLDER...",
     "Set values in every file (folders: every *.ent below them), TEXT read as the edit dialog reads it.\n"
     "Nothing is written unless every file loads and every change can be made; files whose\n"
     "values are already the new ones are not rewritten. An \"=\" in a name is written \"\\=\".\n"
     "-e also takes the line get, find and dump --paths print, ADDRESS [TYPE] = TEXT: with a\n"
     "blank each side of \"=\" those two blanks belong to neither part, and a [TYPE] after the\n"
     "address must be the property's type. ADDRESS=TEXT takes its parts as they stand.\n"
     "A written file keeps its other bytes as a save keeps them: sizes or headers a save\n"
     "normalises change too (check --strict names such a file).\n"
     "--dry-run: print FILE: ADDRESS: OLD -> NEW for each change and write nothing.",
     RunSet},
    {"diff", "[--json] A B",
     "Compare two files field by field, by address: ADDRESS [TYPE]: OLD -> NEW for a changed value,\n"
     "- ADDRESS [TYPE] = TEXT only in A, + ... only in B, \"- ADDRESS {N properties}\" for a nested\n"
     "block only in A (+ in B), \"! ADDRESS: WHAT\" for a block's header or order,\n"
     "\"~ ADDRESS: renamed to NAME\" and \"~ ADDRESS: moved after ADDRESS\".\n"
     "--json: the differences as JSON. Exit status as diff's: 0 same, 1 different, 2 trouble.",
     RunDiff},
    {"patch", "make A B | apply [--force] [--dry-run] PATCH.json FILE_OR_FOLDER...",
     "make: print the values that differ from A to B, and the records added, removed, renamed\n"
     "and moved, as a patch (JSON). The patch is made in A in memory first: where it would not\n"
     "give B's bytes (a type changed, a block's header, records no address names), no patch is\n"
     "printed, what it cannot carry is named and the exit status is 1.\n"
     "apply: make a patch's changes in every file where each address exists with the same type\n"
     "(PATCH.json \"-\": standard input).\n"
     "A file holding another old value is a conflict and left alone (--force: changed all the\n"
     "same); a file without an address is left alone. So is one where the place of a record to\n"
     "add or move is gone, or a record to remove, rename or move is gone or changed (--force:\n"
     "a changed record all the same, a record without its place at the end of its level).\n"
     "A change a file holds already (a value, a record added or moved to its place, a record\n"
     "renamed) is no conflict, and a file that holds them all is not rewritten.\n"
     "--dry-run: print the changes, write nothing.",
     RunPatch},
    {"build", "[--base ORIGINAL.ent] [--lossy] FILE.json OUT.ent",
     "Write OUT.ent from the JSON that dump --json prints (\"-\": standard input),\n"
     "with its hand edits: a changed \"text\" is read by the edit dialog's rules, a\n"
     "record with only \"value\" (hex) or only \"text\" takes that one, names may\n"
     "change, records may be added or removed. Where text and value disagree the\n"
     "text is taken; --base ORIGINAL.ent (the file the JSON came from) tells which\n"
     "one changed, and both changed differently is an error. A record the file would\n"
     "not hold (one without a name, one below a property that holds no nested block)\n"
     "is an error too. On any error OUT.ent is left as it was.\n"
     "--lossy: write OUT.ent without such records, naming each on standard error (for\n"
     "the dump of a file whose own save leaves them out).\n"
     "FILE.json is read whatever its size; a stream (a pipe, \"-\") up to half the\n"
     "memory kivee-ent may use (the machine's, or less under ulimit -v or -d).",
     RunBuild},
    {"merge", "[--prefer first|last|N] [--dry-run] [--json] BASE MOD... -o OUT",
     "Merge the changes each MOD makes to BASE (values and types, by address) into OUT.\n"
     "Changes to different addresses combine; the same change made by several mods is\n"
     "one change. Different changes to one address, or a change to a property another\n"
     "mod removes, are a conflict, listed as ADDRESS [TYPE]: base X; MOD1: Y; MOD2: Z.\n"
     "Without --prefer a conflict leaves OUT as it was. --prefer first|last: the first or\n"
     "last of the mods changing the address wins (the mods in load order); --prefer N:\n"
     "the N-th MOD (from 1) wins where it changes the address, else the last. Mods that\n"
     "add, remove, rename or reorder records are refused (shape changes are not merged yet).\n"
     "OUT is written by the durable save; untouched parts keep BASE's bytes as a save of\n"
     "BASE keeps them: sizes or headers a save normalises (check --strict names such a\n"
     "file) change in OUT too, as they do under set.\n"
     "--dry-run: list the changes too and write nothing. --json: the result as JSON.\n"
     "Exit status: 0 merged, 1 conflicts left open, 2 a file failed or a usage error.",
     RunMerge},
    {"conflicts", "[--all] [--prefer first|last|N] [--merge OUT_FOLDER] BASE_FOLDER MOD_FOLDER...",
     "For every file (every *.ent below the folders, names matched in any case) that two or\n"
     "more MOD_FOLDERs ship: a line FILE: MODS, CHANGES, CONFLICTS, the addresses each mod\n"
     "changes against BASE_FOLDER's file, and each conflict as merge lists it (\"! \"); then\n"
     "a summary line per mod. --all: files only one mod ships too.\n"
     "--merge OUT_FOLDER: write every listed file without a conflict (all of them, with\n"
     "--prefer as merge takes it) below OUT_FOLDER, together by the durable save, and name\n"
     "those left alone. OUT_FOLDER may not be, hold or lie inside an input folder.\n"
     "Two names in one folder that differ only in case make their file a conflict as a whole.\n"
     "A mod's symbolic link that leads out of its folder is not followed, and a file that\n"
     "does not load as an entity file is neither merged nor copied: each is named and\n"
     "counted as failed. Exit status: 0 no conflict, 1 a conflict or a refused file,\n"
     "2 a file failed or a usage error.",
     RunConflicts},
};

// Builds the full usage: for each command a line "  NAME SYNOPSIS", then its description indented
// by six spaces. Every newline inside the description is followed by six spaces, so continued
// lines keep the indent; "A\nB" becomes "      A\n      B". The text is turned into the local
// 8-bit encoding at the end.
QByteArray UsageText()
{
    QString text = QStringLiteral("Usage: kivee-ent COMMAND [ARGS...]\n"
                                  "       kivee-ent --help | --version\n\nCommands:\n");
    for (const Command &cmd : Table)
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1String(cmd.Name), QLatin1String(cmd.Synopsis),
                         QString::fromLatin1(cmd.Description).replace(u'\n', QLatin1String("\n      ")));
    return text.toLocal8Bit();
}

// One command's help, unindented, as printed when --help is among the command's arguments.
QByteArray CommandHelp(const Command &cmd)
{
    return QStringLiteral("Usage: kivee-ent %1 %2\n%3\n")
        .arg(QLatin1String(cmd.Name), QLatin1String(cmd.Synopsis), QLatin1String(cmd.Description))
        .toLocal8Bit();
}

// The arguments after the command's name as text. Names that would not
// come back to the same bytes are refused, each with a message.
std::optional<QStringList> ArgumentTexts(int argc, char **argv)
{
    QStringList args;
    bool refused = false;
    // Starts at 2 because argv[0] is the program and argv[1] the command's name. Every argument is
    // checked before returning, so each name that is not valid UTF-8 gets its own message, not
    // just the first.
    for (int i = 2; i < argc; ++i) {
        if (std::optional<QString> arg = FileNameFromArgument(argv[i])) {
            args.append(*arg);
        } else {
            const QString name = EscapedFileName(QByteArray(argv[i]));
            std::fprintf(stderr, "kivee-ent: %s: the file name is not valid UTF-8; rename the file\n",
                         name.toLocal8Bit().constData());
            refused = true;
        }
    }
    // Any refused argument keeps the command from running at all, and Dispatch then exits with 1.
    if (refused)
        return std::nullopt;
    return args;
}

int RunCommand(const Command &cmd, const QStringList &args)
{
    // Running out of memory anywhere in a command ends it with a message and status 1 instead of
    // ending the program. No other exception is caught here.
    try {
        return cmd.Run(args);
    } catch (const std::bad_alloc &) {
        std::fputs("kivee-ent: not enough memory\n", stderr);
        return 1;
    }
}

// A linear search over the table by exact byte comparison, so command names are case-sensitive.
// Returns nullptr when no name matches.
const Command *Lookup(const QByteArray &name)
{
    for (const Command &cmd : Table)
        if (name == cmd.Name)
            return &cmd;
    return nullptr;
}

}  // namespace

int Dispatch(int argc, char **argv)
{
    // Without a command, the usage goes to standard error and the status is 2, as for a usage
    // error.
    if (argc < 2) {
        std::fputs(UsageText().constData(), stderr);
        return 2;
    }
    const QByteArray first(argv[1]);
    // The global --help and --version are recognised only in the first position. Their text goes
    // to standard output, and PrintToStdout's result becomes the exit status.
    if (first == "--help" || first == "-h")
        return PrintToStdout(UsageText());
    if (first == "--version" || first == "-v")
        return PrintToStdout("kivee-ent " + QCoreApplication::applicationVersion().toLatin1() + '\n');
    const Command *cmd = Lookup(first);
    // An unknown command prints its name through EscapedFileName, followed by the full usage, and
    // exits with 2.
    if (!cmd) {
        std::fprintf(stderr, "kivee-ent: unknown command '%s'\n", EscapedFileName(first).toLocal8Bit().constData());
        std::fputs(UsageText().constData(), stderr);
        return 2;
    }
    const std::optional<QStringList> args = ArgumentTexts(argc, argv);
    if (!args)
        return 1;
    // An argument that is exactly "--help", anywhere after the command's name, wins over running
    // the command and is checked before the command parses its own options. "-h" is not looked for
    // here.
    if (args->contains(QLatin1String("--help")))
        return PrintToStdout(CommandHelp(*cmd));
    return RunCommand(*cmd, *args);
}

std::span<const Command> CommandTable()
{
    // Gives other parts read-only access to the whole table, in table order.
    return Table;
}

// Lets a command's Run find its own table entry by a name the table holds. An unknown name aborts
// the program rather than returning a reference to nothing.
const Command &FindCommand(const char *name)
{
    if (const Command *cmd = Lookup(QByteArray(name)))
        return *cmd;
    std::abort();  // only called with the table's names
}

int UsageError(const Command &cmd, const QString &problem)
{
    // Prints "kivee-ent NAME: PROBLEM" and the command's synopsis on standard error, and returns
    // 2, the status the commands return for a usage error.
    const QString text = QStringLiteral("kivee-ent %1: %2\nUsage: kivee-ent %1 %3\n")
                             .arg(QLatin1String(cmd.Name), problem, QLatin1String(cmd.Synopsis));
    std::fputs(text.toLocal8Bit().constData(), stderr);
    return 2;
}

}  // namespace kivee::cli
