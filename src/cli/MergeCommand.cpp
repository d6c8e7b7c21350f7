// kivee-ent merge: the changes of several mods to one base file combined by
// address, written to OUT only when no conflict is left open.
#include "CommandReporting.h"
#include "Commands.h"
#include "Inputs.h"
#include "MergeText.h"
#include "Options.h"
#include "Output.h"

#include "entity/WriteFile.h"
#include "exchange/MergeJson.h"
#include "platform/FileNames.h"

#include <cstdio>

namespace kivee::cli {

namespace {

// Exit codes of merge: Merged (0) when OUT was written or a dry run found nothing open,
// ConflictsOpen (1) when conflicts remain undecided, and Trouble (2) for a file that failed to
// load, a refusal, an edit that could not be made, a failed save or output that could not be
// written.
constexpr int Merged = 0;
constexpr int ConflictsOpen = 1;
constexpr int Trouble = 2;

// Base is the first file and Mods the rest in command-line order; a mod's place in Mods is the
// index the plan's sides and --prefer use. Out may be empty only together with DryRun, as RunMerge
// checks.
struct MergeArgs {
    QString Base;
    QStringList Mods;
    QString Out;
    std::optional<TMergePreference> Prefer;
    bool DryRun = false;
    bool Json = false;
};

// Every merge message goes to standard error with this prefix, in the local 8-bit encoding.
void Complain(const QString &text)
{
    std::fprintf(stderr, "kivee-ent merge: %s\n", text.toLocal8Bit().constData());
}

// Only exactly 1 takes the singular: Count(1, "file", "files") gives "1 file", while 0 and 3 give
// "0 files" and "3 files".
QString Count(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Keeps a reference to the arguments, so the MergeArgs must outlive the run. m_report gathers what
// the JSON listing reports, and m_plan is filled in Run before Decide and Finish read it.
class MergeRun {
public:
    // Out is copied into the report only in Run, so a run that fails to load still reports it.
    explicit MergeRun(const MergeArgs &args) : m_args(args) { m_report.Base = args.Base, m_report.Mods = args.Mods; }

    int Run()
    {
        m_report.Out = m_args.Out;
        TKIVArr base;
        std::vector<TKIVArr> mods;
        // A load failure ends the run before any plan is made, so Finish is not reached and
        // nothing goes to standard output.
        if (!Load(base, mods))
            return Trouble;
        // The pointers are taken only once every mod is loaded, since a later emplace_back in Load
        // could move the trees they point to.
        std::vector<const TKIVArr *> modTrees;
        for (const TKIVArr &m : mods)
            modTrees.push_back(&m);
        m_plan = PlanMerge(base, modTrees);
        // The preference is applied before Decide, so the conflicts it decides no longer count as
        // open there.
        if (m_args.Prefer)
            PreferInConflicts(m_plan, *m_args.Prefer);
        const int code = Decide(base);
        // A dry run never saves, even when the merge could be made; the merged tree is only built
        // in memory, and Finish lists the changes instead.
        if (code == Merged && !m_args.DryRun)
            return Save(base);
        return Finish(code);
    }

private:
    bool Load(TKIVArr &base, std::vector<TKIVArr> &mods)
    {
        const CommandReporting reporting;
        // Every file is loaded even after one fails, so each bad file gets its own message before
        // the run stops.
        int failed = 0;
        // As the editor loads a file: bytes that give no record are no entity file.
        std::optional<TKIVArr> loaded = LoadTree(m_args.Base, reporting, TOpenFor::Reading);
        if (loaded)
            base.swap(*loaded);
        else
            ++failed;
        for (const QString &mod : m_args.Mods) {
            std::optional<TKIVArr> tree = LoadTree(mod, reporting, TOpenFor::Reading);
            failed += tree ? 0 : 1;
            // A mod that failed still takes an empty slot, keeping each tree at the same index as
            // its name in Mods.
            mods.emplace_back();
            if (tree)
                mods.back().swap(*tree);
        }
        if (failed == 0)
            return true;
        // For example, two unreadable mods give "nothing written: 2 files failed".
        Complain(QStringLiteral("nothing written: %1 failed").arg(Count(failed, "file", "files")));
        return false;
    }

    // Whether the merge can be made, and made in `base` when it can.
    int Decide(TKIVArr &base)
    {
        // Refusals come first: when any exist, their lines go to standard error and open conflicts
        // are not counted.
        if (!m_plan.Refusals.empty()) {
            std::fputs(RefusalLines(m_plan, ShownMods()).toLocal8Bit().constData(), stderr);
            m_report.Problem = QStringLiteral("shape changes are not merged yet");
            Complain(QStringLiteral("nothing written: %1").arg(m_report.Problem));
            return Trouble;
        }
        if (const int open = m_plan.Open()) {
            m_report.Problem = QStringLiteral("%1; --prefer chooses a mod").arg(Count(open, "conflict", "conflicts"));
            Complain(QStringLiteral("nothing written: %1").arg(m_report.Problem));
            return ConflictsOpen;
        }
        // MakeMerge edits base in place; when an edit fails, base may already hold earlier edits,
        // but it is not saved.
        if (const QString problem = MakeMerge(base, m_plan); !problem.isEmpty()) {
            m_report.Problem = problem;
            Complain(QStringLiteral("nothing written: %1").arg(problem));
            return Trouble;
        }
        return Merged;
    }

    int Save(const TKIVArr &merged)
    {
        // A failed save is printed as a load or save failure would be, and its text goes into the
        // JSON report.
        if (const TSaveResult saved = SaveEntityFile(merged, m_args.Out); saved.Report.Failed()) {
            CommandReporting().Print(m_args.Out, saved.Report);
            m_report.Problem = saved.Report.Text;
            return Finish(Trouble);
        }
        m_report.Written = true;
        return Finish(Merged);
    }

    // The listing: conflicts (and with a dry run the changes), then a summary.
    int Finish(int code)
    {
        QByteArray out;
        // With --json the JSON takes the place of the whole text listing, summary included.
        if (m_args.Json) {
            out = MergeJson(m_report, m_plan);
        } else {
            const QStringList mods = ShownMods();
            for (const TMergeAddress &a : m_plan.Addresses) {
                // Conflicts are always listed, decided ones with their "taken" mod; plain changes
                // are listed only on a dry run.
                if (a.Conflict)
                    out += ConflictLine(a, mods).toUtf8() + '\n';
                else if (m_args.DryRun)
                    out += ChangeLine(a, mods).toUtf8() + '\n';
            }
            if (m_report.Written)
                out += Summary().toUtf8() + '\n';
        }
        // Output that cannot be written turns any code into Trouble, even after OUT has been
        // saved.
        if (!out.isEmpty() && PrintToStdout(out) != 0)
            return Trouble;
        return code;
    }

    // The mods' names as output lines show them: none can split a line.
    QStringList ShownMods() const
    {
        QStringList mods;
        // The names stay in the order of Mods, so a side's Mod index picks the right name.
        for (const QString &mod : m_args.Mods)
            mods.append(EscapedFileName(mod));
        return mods;
    }

    QString Summary() const
    {
        // Summary is printed only after a save, which needs every conflict to be decided, so each
        // conflict counted here was taken by --prefer. With 10 addresses and 3 conflicts, this
        // gives "7 changes merged from 2 mods, 3 conflicts decided by --prefer".
        const int changes = int(m_plan.Addresses.size()) - m_plan.Conflicts();
        QString line = QStringLiteral("%1: %2 merged from %3")
                           .arg(EscapedFileName(m_args.Out), Count(changes, "change", "changes"),
                                Count(int(m_args.Mods.size()), "mod", "mods"));
        if (const int decided = m_plan.Conflicts())
            line += QStringLiteral(", %1 decided by --prefer").arg(Count(decided, "conflict", "conflicts"));
        return line;
    }

    const MergeArgs &m_args;
    TMergeReport m_report;
    TMergePlan m_plan;
};

}  // namespace

int RunMerge(const QStringList &args)
{
    const Command &cmd = FindCommand("merge");
    QCommandLineParser parser;
    const QCommandLineOption outOption(QStringList{QStringLiteral("o"), QStringLiteral("out")}, QString(),
                                       QStringLiteral("OUT"));
    const QCommandLineOption preferOption(QStringLiteral("prefer"), QString(), QStringLiteral("MOD"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    parser.addOptions({outOption, preferOption, dryRunOption, jsonOption});
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const QStringList files = parser.positionalArguments();
    // The parser has already taken the options, so this counts only the files.
    if (files.size() < 2)
        return UsageError(cmd, QStringLiteral("expected BASE and at least one MOD"));
    MergeArgs merge;
    merge.Base = files.front();
    merge.Mods = files.mid(1);
    merge.DryRun = parser.isSet(dryRunOption);
    merge.Json = parser.isSet(jsonOption);
    merge.Out = parser.value(outOption);
    // OUT is required only for a real merge; with --dry-run a given OUT goes only into the report
    // and is not written.
    if (merge.Out.isEmpty() && !merge.DryRun)
        return UsageError(cmd, QStringLiteral("no OUT given (-o OUT)"));
    if (parser.isSet(preferOption)) {
        QString problem;
        // A number given to --prefer is checked against how many mods were named, so "3" with two
        // mods is a usage error.
        merge.Prefer = PreferenceFromText(parser.value(preferOption), int(merge.Mods.size()), problem);
        if (!merge.Prefer)
            return UsageError(cmd, problem);
    }
    return MergeRun(merge).Run();
}

}  // namespace kivee::cli
