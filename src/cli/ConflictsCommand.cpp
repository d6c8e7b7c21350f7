// kivee-ent conflicts: across a base folder and mod folders, which files two
// or more mods ship (names matched in any case), what each mod changes in
// them and where they conflict; with --merge, the merged files written.
#include "CommandReporting.h"
#include "Commands.h"
#include "Inputs.h"
#include "MergeText.h"
#include "Options.h"
#include "Output.h"

#include "entity/WriteFile.h"
#include "files/BatchReplace.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cstdio>

namespace kivee::cli {

namespace {

// Exit codes of the command: 0 when no examined file conflicts, 1 when one conflicts or has
// refused changes, 2 when a file failed or standard output could not be written. Run lets 2 win
// over 1.
constexpr int NoConflict = 0;
constexpr int Conflicting = 1;
constexpr int Trouble = 2;

// Where a folder that is to be written is: the real path of the nearest
// folder of the name that is there, and the rest of the name below it, as
// making the folders will make them.
QString PlaceOf(const QString &name)
{
    // Made absolute without taking ".." away: the system resolves it after
    // the links before it.
    QString path = QDir::isAbsolutePath(name) ? name : QDir::currentPath() + u'/' + name;
    // The trailing names that do not exist yet, nearest the root first. Each missing level moves
    // its last name here and steps up to its parent. Example: for /x/out/new/a, where only /x/out
    // exists and is a link to /d/o, rest ends as [/d/o, new, a] and the result is /d/o/new/a.
    QStringList rest;
    for (;;) {
        // An empty result is taken to mean that nothing of this name exists yet.
        const QByteArray real = RealPath(path);
        if (!real.isEmpty()) {
            rest.prepend(QFile::decodeName(real));
            return QDir::cleanPath(rest.join(u'/'));
        }
        const QFileInfo info(path);
        // At the root a folder's parent is itself, so when even the root gives no real path the
        // cleaned absolute name is returned as it is.
        if (info.path() == path)
            return QDir::cleanPath(path);
        rest.prepend(info.fileName());
        path = info.path();
    }
}

// A count with its noun in agreement: Count(1, "mod", "mods") gives "1 mod", and Count(0, "mod",
// "mods") gives "0 mods".
QString Count(qsizetype n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// The files of one folder by their path below it, case folded.
struct Folder {
    // The folder as named on the command line, which is also the prefix stripped from its files'
    // paths.
    QString Name;
    QByteArray Real;  // the folder's real path: its files are read only inside it
    // Of names that fold alike, only the first one listed lands here; Alike names them all.
    QMap<QString, QString> Files;  // folded relative path -> path
    // Folded relative path -> every name below the folder that folds to it,
    // where there are two or more: which of them the game takes is not known.
    QMap<QString, QStringList> Alike;
};

// The base folder, then the mod folders in command-line order. A mod's index here is the mod
// number used throughout the run. Failed counts the inputs that failed while the folders were
// listed.
struct FolderSet {
    Folder Base;
    std::vector<Folder> Mods;
    int Failed = 0;
};

// Lists one folder's entity files by folded relative path and adds the folder's listing failures
// to `failed`.
Folder ListOne(const QString &name, int &failed)
{
    Folder folder;
    folder.Name = name;
    folder.Real = RealPath(name);
    const EntityFiles found = ExpandInputs({name});
    failed += found.Failed;
    // Relative paths drop the folder's name and one slash: for "mods/a", the file
    // "mods/a/Data/X.ent" gives "Data/X.ent" and the key "data/x.ent".
    const QString prefix = name.endsWith(u'/') ? name : name + u'/';
    for (const QString &path : found.Files) {
        const QString relative = path.mid(prefix.size());
        const QString key = relative.toCaseFolded();
        // The first path of a key goes to Files. A second path creates the Alike entry holding the
        // first path's relative name and its own, and each later path is appended to that entry.
        if (const auto first = folder.Files.constFind(key); first == folder.Files.cend())
            folder.Files.insert(key, path);
        else if (QStringList &alike = folder.Alike[key]; alike.isEmpty())
            alike = QStringList{first.value().mid(prefix.size()), relative};
        else
            alike.append(relative);
    }
    return folder;
}

// One file of the listing: where it is in each folder (empty: not there).
struct Shipped {
    // The folded relative path that every folder's copy shares.
    QString Key;
    QString Relative;  // as the first folder holding it spells it
    // The base folder's path of the file, empty when the base folder lacks it.
    QString Base;
    std::vector<QString> Mods;  // one per mod folder
    // Each folder holding more than one file of this name in any case: its
    // index (-1: the base folder) and those names.
    std::vector<std::pair<int, QStringList>> Alike;
    // How many mod folders ship the file: the non-empty entries of Mods.
    int ModCount() const
    {
        return int(std::count_if(Mods.begin(), Mods.end(), [](const QString &m) { return !m.isEmpty(); }));
    }
};

// A name as output lines show it: no name can split a line or garble it.
QString Shown(const QString &name)
{
    return EscapedFileName(name);
}

// Per mod folder, summed over the examined files: the files it ships, the addresses it sets, and
// how many of those are in conflict. A whole-file conflict adds one.
struct ModTally {
    int Files = 0;
    int Changes = 0;
    int Conflicts = 0;
};

// Examines the listed folders file by file, buffering the report in m_out and collecting merged
// images in m_merged. Run drives it once. Mod numbers index m_modNames, m_tally and each Shipped's
// Mods alike.
class ConflictsRun {
public:
    // `outFolder` as the user named it, `writeFolder` where it leads.
    ConflictsRun(FolderSet folders, bool all, std::optional<TMergePreference> prefer, QString outFolder,
                 QString writeFolder)
        : m_folders(std::move(folders)),
          m_all(all),
          m_prefer(prefer),
          m_outFolder(std::move(outFolder)),
          m_writeFolder(std::move(writeFolder)),
          m_tally(m_folders.Mods.size())
    {
        // Display names are kept in mod order, so m_modNames[i] names m_folders.Mods[i].
        for (const Folder &m : m_folders.Mods)
            m_modNames.append(Shown(m.Name));
    }

    int Run()
    {
        // Listing failures count from the start, so the exit code is 2 even when every listed file
        // is examined cleanly.
        m_failed = m_folders.Failed;
        // Unless --all is given, only files that two or more mods ship, or whose names clash in
        // case, are examined. Files that only the base folder holds are never listed.
        for (const Shipped &file : ShippedFiles())
            if (m_all || file.ModCount() >= 2 || !file.Alike.empty())
                Examine(file);
        // Totals prints the per-mod lines itself and returns the summary line, which prints after
        // them.
        Print(Totals());
        if (!m_outFolder.isEmpty())
            WriteMerged();
        // The report reaches standard output only here, after any merged files are written.
        // Problems printed through Failed reach standard error at once.
        if (PrintToStdout(m_out) != 0)
            return Trouble;
        return m_failed != 0 ? Trouble : m_conflictFiles != 0 || m_refusedFiles != 0 ? Conflicting : NoConflict;
    }

private:
    std::vector<Shipped> ShippedFiles() const
    {
        // Keyed by folded path, so the listing comes out in folded-path order and a file shipped
        // by several mods becomes one entry.
        QMap<QString, Shipped> byKey;
        for (size_t i = 0; i < m_folders.Mods.size(); ++i) {
            const Folder &mod = m_folders.Mods[i];
            const QString prefix = mod.Name.endsWith(u'/') ? mod.Name : mod.Name + u'/';
            for (auto it = mod.Files.cbegin(); it != mod.Files.cend(); ++it) {
                Shipped &s = byKey[it.key()];
                // An empty Mods marks an entry just made: its spelling, base path and the base
                // folder's clash are taken once, from the first mod that ships it.
                if (s.Mods.empty()) {
                    s.Key = it.key();
                    s.Relative = it.value().mid(prefix.size());
                    s.Base = m_folders.Base.Files.value(it.key());
                    s.Mods.resize(m_folders.Mods.size());
                    if (const auto alike = m_folders.Base.Alike.constFind(it.key());
                        alike != m_folders.Base.Alike.cend())
                        s.Alike.emplace_back(-1, alike.value());
                }
                // Each mod keeps its own spelling of the path, which may differ in case from
                // Relative.
                s.Mods[i] = it.value();
                // A mod's clash is recorded under its mod index.
                if (const auto alike = mod.Alike.constFind(it.key()); alike != mod.Alike.cend())
                    s.Alike.emplace_back(int(i), alike.value());
            }
        }
        std::vector<Shipped> out;
        for (Shipped &s : byKey)
            out.push_back(std::move(s));
        return out;
    }

    // Appends a line to the buffered report.
    void Print(const QString &line) { m_out += line.toUtf8() + '\n'; }

    void Examine(const Shipped &file)
    {
        // The mod numbers that ship this file, in ascending order. Position i here is mod i of the
        // merge plan.
        std::vector<int> shipping;
        for (size_t i = 0; i < file.Mods.size(); ++i)
            if (!file.Mods[i].isEmpty())
                shipping.push_back(int(i));
        // Every shipping mod is tallied before any early return, so its file count includes files
        // that fail or conflict as a whole.
        for (int m : shipping)
            ++m_tally[size_t(m)].Files;
        // A clash of names outranks every other case, and the file is not loaded.
        if (!file.Alike.empty())
            return NamedAlike(file, shipping);
        // With a single shipper there is nothing to merge, so its bytes are kept.
        if (shipping.size() == 1)
            return KeepAsShipped(file, shipping.front(), QStringLiteral("only %1").arg(m_modNames[shipping.front()]));
        // Without a base there are no changes to compare, and only identical bytes can be kept.
        if (file.Base.isEmpty())
            return WithoutBase(file, shipping);
        const CommandReporting reporting;
        std::optional<TKIVArr> base = LoadTree(file.Base, reporting, TOpenFor::Reading);
        std::vector<TKIVArr> trees;
        // Every tree is loaded before giving up, so each unreadable file counts once. trees keeps
        // an empty slot for a mod that failed, so the slots stay aligned with shipping.
        int failed = base ? 0 : 1;
        for (int m : shipping) {
            std::optional<TKIVArr> tree = LoadMod(file, m);
            failed += tree ? 0 : 1;
            trees.emplace_back();
            if (tree)
                trees.back().swap(*tree);
        }
        // A file with any tree that failed to load is neither reported nor merged; it counts only
        // as failed.
        if (failed != 0) {
            m_failed += failed;
            return;
        }
        std::vector<const TKIVArr *> modTrees;
        for (const TKIVArr &t : trees)
            modTrees.push_back(&t);
        // The plan numbers mods by their slot in modTrees, which is their position in shipping.
        TMergePlan plan = PlanMerge(*base, modTrees);
        // The plan's mods are those shipping the file; name them as folders.
        QStringList names;
        for (int m : shipping)
            names.append(m_modNames[m]);
        // The report is made before --prefer is applied, so the report and m_conflictFiles show
        // the conflicts as found.
        Report(file, plan, shipping, names);
        // The preference is passed as a position among the shippers, which is how the plan numbers
        // mods.
        if (m_prefer)
            PreferInConflicts(plan, PreferenceAmong(*m_prefer, shipping));
        if (m_outFolder.isEmpty())
            return;
        // Only a plan with no refusals and no open conflict is merged; any other plan is listed as
        // left alone.
        if (!plan.Refusals.empty() || plan.Open() != 0)
            return LeftAlone(file, plan);
        // MakeMerge works on the base tree, so *base becomes the merged tree that is serialised
        // next.
        if (const QString problem = MakeMerge(*base, plan); !problem.isEmpty())
            return LeftAlone(file, problem);
        if (std::optional<QByteArray> image = SerialiseTree(*base))
            m_merged.push_back({file.Relative, std::move(*image)});
        else
            LeftAlone(file, QStringLiteral("a record is too long for the 32-bit lengths of an entity file"));
    }

    // A mod named by its folder's place, as the place among those shipping the
    // file; a mod that does not ship it wins nothing.
    static TMergePreference PreferenceAmong(TMergePreference p, const std::vector<int> &shipping)
    {
        // Example: with shipping {0, 2}, a preference for mod 2 becomes plan mod 1, and a
        // preference for mod 1 becomes -1. Other kinds of preference pass through unchanged.
        if (p.Which == TMergePreference::Kind::Mod) {
            const auto at = std::find(shipping.begin(), shipping.end(), p.Mod);
            p.Mod = at == shipping.end() ? -1 : int(at - shipping.begin());
        }
        return p;
    }

    // A mod's file, read only inside the mod's folder.
    std::optional<TKIVArr> LoadMod(const Shipped &file, int mod, QByteArray *image = nullptr) const
    {
        // The file is read inside the mod's real folder path. When `image` is given, the callers
        // keep what it holds as the file's bytes.
        return LoadInsideFolder(file.Mods[size_t(mod)], m_folders.Mods[size_t(mod)].Real, CommandReporting(), image);
    }

    void Report(const Shipped &file, const TMergePlan &plan, const std::vector<int> &shipping, const QStringList &names)
    {
        // Header example: with 2 mods, 4 addresses and 1 conflict it prints "Data/X.ent: 2 mods, 3
        // changes, 1 conflict". The change count is the number of addresses that do not conflict.
        const int conflicts = plan.Conflicts();
        Print(QStringLiteral("%1: %2, %3, %4")
                  .arg(Shown(file.Relative), Count(qsizetype(shipping.size()), "mod", "mods"),
                       Count(qsizetype(plan.Addresses.size()) - conflicts, "change", "changes"),
                       Count(conflicts, "conflict", "conflicts")));
        // For each shipper, by plan position i, this collects the addresses where one of its sides
        // sets a value. Removals are neither listed nor tallied.
        for (size_t i = 0; i < shipping.size(); ++i) {
            QStringList addresses;
            int inConflict = 0;
            for (const TMergeAddress &a : plan.Addresses) {
                for (const TMergeSide &s : a.Sides) {
                    if (s.Mod == int(i) && !s.Value.Removed) {
                        addresses.append(a.Address);
                        inConflict += a.Conflict ? 1 : 0;
                    }
                }
            }
            // The tally is kept under the mod's folder number, not its plan position.
            ModTally &t = m_tally[size_t(shipping[i])];
            t.Changes += int(addresses.size());
            t.Conflicts += inConflict;
            Print(QStringLiteral("  %1: %2")
                      .arg(names[int(i)],
                           addresses.isEmpty() ? QStringLiteral("(no change)") : addresses.join(QStringLiteral(", "))));
        }
        for (const TMergeAddress &a : plan.Addresses)
            if (a.Conflict)
                Print(QStringLiteral("  ! %1").arg(ConflictLine(a, names)));
        // RefusalLines gives one text with a line per refusal. Each line is printed on its own,
        // and empty lines are skipped.
        for (const QString &line : RefusalLines(plan, names).split(u'\n', Qt::SkipEmptyParts))
            Print(QStringLiteral("  refused: %1").arg(line));
        // Each file counts at most once in each total, however many conflicts or refusals it has.
        m_conflictFiles += conflicts != 0 ? 1 : 0;
        m_refusedFiles += plan.Refusals.empty() ? 0 : 1;
    }

    // A file no other mod ships, or that every mod ships alike: the mod's
    // own bytes are the merge, once they load as an entity file.
    void KeepAsShipped(const Shipped &file, int mod, const QString &why, std::optional<QByteArray> bytes = {})
    {
        // The reason is printed whether or not files are written.
        Print(QStringLiteral("%1: %2").arg(Shown(file.Relative), why));
        if (m_outFolder.isEmpty())
            return;
        // Bytes that were not passed in are read now. A file that does not load is counted as
        // failed and is not written.
        if (!bytes) {
            bytes.emplace();
            if (!LoadMod(file, mod, &*bytes)) {
                ++m_failed;
                return;
            }
        }
        m_merged.push_back({file.Relative, std::move(*bytes)});
    }

    void WithoutBase(const Shipped &file, const std::vector<int> &shipping)
    {
        // The bytes of the first mod that loaded, kept to compare the others with and to write
        // when all of them match.
        std::optional<QByteArray> first;
        bool same = true;
        int failed = 0;
        for (int m : shipping) {
            QByteArray bytes;
            // A mod file that fails to load is counted and skipped, but the rest are still read so
            // that every failure counts.
            if (!LoadMod(file, m, &bytes)) {
                ++failed;
                continue;
            }
            if (!first)
                first = std::move(bytes);
            else
                same = same && bytes == *first;
        }
        // Any failure drops the file from both the report and the merge.
        if (failed != 0) {
            m_failed += failed;
            return;
        }
        // Byte-identical copies are kept as shipped and written from the first shipper's bytes.
        if (same)
            return KeepAsShipped(file, shipping.front(),
                                 QStringLiteral("not in the base folder; every mod ships the same bytes"),
                                 std::move(first));
        Print(QStringLiteral("%1: not in the base folder; the mods ship different files (the whole file conflicts)")
                  .arg(Shown(file.Relative)));
        // Differing copies without a base conflict as a whole: the file counts as one conflicted
        // file, and each shipping mod gets one conflict.
        ++m_conflictFiles;
        for (int m : shipping)
            ++m_tally[size_t(m)].Conflicts;
        if (!m_outFolder.isEmpty())
            m_leftAlone.append(QStringLiteral("%1 (no base file)").arg(Shown(file.Relative)));
    }

    // Two or more names of one folder that differ only in case: which of
    // them the game takes is not known, so the whole file conflicts.
    void NamedAlike(const Shipped &file, const std::vector<int> &shipping)
    {
        QStringList folders;
        // Each folder holding clashing names is shown; index -1 is shown by the base folder's own
        // name.
        for (const auto &[folder, names] : file.Alike) {
            QStringList shown;
            for (const QString &name : names)
                shown.append(Shown(name));
            folders.append(QStringLiteral("%1 holds %2 whose names differ only in case (%3)")
                               .arg(folder < 0 ? Shown(m_folders.Base.Name) : m_modNames[folder],
                                    Count(shown.size(), "file", "files"), shown.join(QStringLiteral(", "))));
        }
        // The whole file counts as one conflict for each shipping mod, and nothing of it is loaded
        // or written.
        for (int m : shipping)
            ++m_tally[size_t(m)].Conflicts;
        Print(QStringLiteral("%1: %2; the whole file conflicts")
                  .arg(Shown(file.Relative), folders.join(QStringLiteral("; "))));
        ++m_conflictFiles;
        if (!m_outFolder.isEmpty())
            m_leftAlone.append(QStringLiteral("%1 (names that differ only in case)").arg(Shown(file.Relative)));
    }

    void LeftAlone(const Shipped &file, const TMergePlan &plan)
    {
        // Refusals take precedence in the reason, so a plan with both refusals and open conflicts
        // is listed for its shape changes.
        m_leftAlone.append(
            plan.Refusals.empty()
                ? QStringLiteral("%1 (%2)").arg(Shown(file.Relative), Count(plan.Open(), "conflict", "conflicts"))
                : QStringLiteral("%1 (shape changes are not merged yet)").arg(Shown(file.Relative)));
    }

    void LeftAlone(const Shipped &file, const QString &problem)
    {
        m_leftAlone.append(QStringLiteral("%1 (%2)").arg(Shown(file.Relative), problem));
    }

    // Reports a file's problem on standard error straight away and counts it toward exit code 2.
    void Failed(const QString &path, const QString &problem)
    {
        std::fprintf(stderr, "%s: %s\n", EscapedFileName(path).toUtf8().constData(), problem.toUtf8().constData());
        ++m_failed;
    }

    QString Totals()
    {
        // One line per mod folder, for example "mods/a: 3 files, 5 changes, 1 in conflict".
        for (size_t i = 0; i < m_tally.size(); ++i) {
            const ModTally &t = m_tally[i];
            Print(QStringLiteral("%1: %2, %3, %4 in conflict")
                      .arg(m_modNames[int(i)], Count(t.Files, "file", "files"), Count(t.Changes, "change", "changes"))
                      .arg(t.Conflicts));
        }
        // The summary is returned rather than printed, so Run can print it after the per-mod
        // lines.
        return QStringLiteral("%1 with conflicts, %2 refused, %3 failed")
            .arg(Count(m_conflictFiles, "file", "files"))
            .arg(m_refusedFiles)
            .arg(m_failed);
    }

    // Every merged file into the out folder, all made durable together.
    void WriteMerged()
    {
        // Files enter batch in m_merged order, minus those whose folder could not be made. named
        // grows alongside, so named[i] is batch[i] as the user wrote it.
        std::vector<TBatchFile> batch;
        QStringList named;  // each file of the batch as the user names it
        for (const auto &[relative, image] : m_merged) {
            const QString path = QDir(m_writeFolder).filePath(relative);
            // Folders are made under the resolved write folder; a failure drops only this file.
            if (!QDir().mkpath(QFileInfo(path).path())) {
                Failed(QDir(m_outFolder).filePath(relative), QStringLiteral("its folder cannot be made"));
                continue;
            }
            // A view into m_merged's image. The writer lambda reads it during
            // ReplaceManyFileContents, while m_merged still holds the bytes.
            const QByteArrayView bytes = image;
            batch.push_back({path, bytes.size(),
                             [bytes](QIODevice &to) { return to.write(bytes.data(), bytes.size()) == bytes.size(); },
                             std::nullopt});
            named.append(QDir(m_outFolder).filePath(relative));
        }
        const TBatchResult result = ReplaceManyFileContents(batch);
        int written = 0;
        // Results are read in batch order, matching named. A file that is neither saved nor failed
        // is reported as not written.
        for (size_t i = 0; i < result.Files.size(); ++i) {
            if (result.Files[i] == TBatchSaved::Saved)
                ++written;
            else if (result.Files[i] == TBatchSaved::Failed)
                Failed(named[qsizetype(i)],
                       result.Errors[i] != 0
                           ? QStringLiteral("Could not write file! (%1)").arg(SystemReason(result.Errors[i]))
                           : QStringLiteral("Could not write file!"));
            else
                Failed(named[qsizetype(i)], QStringLiteral("not written"));
        }
        // Left-alone files are listed after writing, in the same report buffer.
        for (const QString &file : m_leftAlone)
            Print(QStringLiteral("left alone: %1").arg(file));
        // The summary line, for example "out: 4 files written, 2 left alone".
        Print(QStringLiteral("%1: %2 written, %3 left alone")
                  .arg(Shown(m_outFolder), Count(written, "file", "files"))
                  .arg(m_leftAlone.size()));
    }

    FolderSet m_folders;
    bool m_all = false;
    std::optional<TMergePreference> m_prefer;
    QString m_outFolder;
    QString m_writeFolder;
    QStringList m_modNames;
    std::vector<ModTally> m_tally;
    std::vector<std::pair<QString, QByteArray>> m_merged;
    QStringList m_leftAlone;
    QByteArray m_out;
    int m_conflictFiles = 0;
    int m_refusedFiles = 0;
    int m_failed = 0;
};

}  // namespace

int RunConflicts(const QStringList &args)
{
    // The first folder is the base and the rest are mods, in the order given.
    const Command &cmd = FindCommand("conflicts");
    QCommandLineParser parser;
    const QCommandLineOption allOption(QStringLiteral("all"));
    const QCommandLineOption mergeOption(QStringLiteral("merge"), QString(), QStringLiteral("OUT_FOLDER"));
    const QCommandLineOption preferOption(QStringLiteral("prefer"), QString(), QStringLiteral("MOD"));
    parser.addOptions({allOption, mergeOption, preferOption});
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const QStringList folders = parser.positionalArguments();
    // A base and at least one mod are required, and each must be an existing folder.
    if (folders.size() < 2)
        return UsageError(cmd, QStringLiteral("expected BASE_FOLDER and at least one MOD_FOLDER"));
    for (const QString &f : folders)
        if (!QFileInfo(f).isDir())
            return UsageError(cmd, QStringLiteral("%1 is not a folder").arg(f));
    std::optional<TMergePreference> prefer;
    if (parser.isSet(preferOption)) {
        QString problem;
        // The preference is checked against the number of mod folders, with the base excluded.
        prefer = PreferenceFromText(parser.value(preferOption), int(folders.size()) - 1, problem);
        if (!prefer)
            return UsageError(cmd, problem);
    }
    // An empty value means --merge was not given, so no files are written.
    const QString out = parser.value(mergeOption);
    QString writeFolder;
    if (!out.isEmpty()) {
        // The out folder need not exist yet. PlaceOf resolves the part that does, so links are
        // followed before the comparisons below.
        writeFolder = PlaceOf(out);
        // Rejects an out folder that equals, lies inside, or holds any input folder, which keeps
        // written files out of the folders being read.
        for (const QString &f : folders) {
            const QByteArray in = RealPath(f);
            const QByteArray to = QFile::encodeName(writeFolder);
            if (in == to)
                return UsageError(cmd,
                                  QStringLiteral("OUT_FOLDER %1 is the input folder %2").arg(Shown(out), Shown(f)));
            if (IsInsideFolder(to, in))
                return UsageError(
                    cmd, QStringLiteral("OUT_FOLDER %1 lies inside the input folder %2").arg(Shown(out), Shown(f)));
            if (IsInsideFolder(in, to))
                return UsageError(cmd,
                                  QStringLiteral("OUT_FOLDER %1 holds the input folder %2").arg(Shown(out), Shown(f)));
        }
    }
    // The base is listed first. Failures from every listing add into set.Failed, which is where
    // Run starts its failure count.
    FolderSet set;
    set.Base = ListOne(folders.front(), set.Failed);
    for (const QString &f : folders.mid(1))
        set.Mods.push_back(ListOne(f, set.Failed));
    // The out folder is passed both as typed, for messages, and resolved, for writing.
    return ConflictsRun(std::move(set), parser.isSet(allOption), prefer, out, writeFolder).Run();
}

}  // namespace kivee::cli
