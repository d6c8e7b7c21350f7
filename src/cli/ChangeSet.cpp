/*
 * Applies a list of value changes and shape changes to many entity files in two phases.
 * ChangeRun::Run expands the inputs and skips a file it meets again under another name (same
 * device and inode). Prepare loads each file, makes every change in memory through MakeValueChange
 * or TTreeChanger::Apply, then either counts the file or keeps its new image in m_changed. Only
 * when no file failed, and the run is not a dry run, does Save pass every image to
 * ReplaceManyFileContents together, each with the read state it was loaded with. The hook set by
 * SetBetweenPhasesHook runs between the two phases, and ApplyPatchInMemory runs the same
 * per-change logic on one tree with no files.
 */
#include "ChangeSet.h"

#include "CommandReporting.h"
#include "Inputs.h"
#include "Output.h"
#include "Progress.h"

#include "entity/WriteFile.h"
#include "files/BatchReplace.h"
#include "operations/Address.h"
#include "operations/ChangeLine.h"
#include "operations/ShapeChange.h"
#include "operations/TreeEdit.h"
#include "platform/Dialogs.h"
#include "platform/FileNames.h"
#include "values/SetValue.h"
#include "values/TextEntries.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace kivee::cli {

namespace {

// What the views show for the value, control bytes drawn visible: the text
// that reads back as the same value.
QString Shown(const TKIVRec &rec)
{
    return VisibleText(FormatValue(rec));
}

// Builds the suffix that names which part of a multi-part entry a refusal points at. A corner
// index 0..3 maps to X(1), Y(1), X(2), Y(2), and a colour index is shown counting from 1, so Index
// 2 gives " (colour entry 3)". Any other field, or a corner index out of range, gives an empty
// string, so the message ends at the reason.
QString EntryName(const TextValue &refusal)
{
    static const char *const corners[] = {"X(1)", "Y(1)", "X(2)", "Y(2)"};
    if (refusal.Field == EntryField::Corner && refusal.Index >= 0 && refusal.Index < 4)
        return QStringLiteral(" (corner %1)").arg(QLatin1String(corners[refusal.Index]));
    if (refusal.Field == EntryField::Colour)
        return QStringLiteral(" (colour entry %1)").arg(refusal.Index + 1);
    return QString();
}

// Keeps the between-phases hook in a function-local static, so it exists on first use without a
// global constructor. An empty function means there is no hook, and Run tests it before calling
// it.
std::function<void()> &BetweenPhases()
{
    static std::function<void()> hook;
    return hook;
}

// The worse of a file's outcomes wins.
enum class Verdict { Ok, LeftAlone, Failed };

// One change of a value made in a tree in memory.
struct MadeChange {
    Verdict Result = Verdict::Ok;
    QString Problem;  // unless Ok: what is wrong, for people
    bool Changed = false;  // the value is another now
    QString Before;  // with `texts`: the value shown before and after
    QString After;
};

// A patch (`patch`) leaves a file where an address is missing or holds
// another type or old value alone rather than failing; `force` replaces an
// old value that differs all the same.
MadeChange MakeValueChange(TTreeChanger &tree, const ValueChange &change, bool patch, bool force, bool texts)
{
    MadeChange made;
    // refuse stores the verdict and the problem in `made` and returns a copy, so every early
    // return carries its reason. Changed stays false on these paths.
    const auto refuse = [&made](Verdict verdict, const QString &problem) {
        made.Result = verdict;
        made.Problem = problem;
        return made;
    };
    TResolvedAddress resolved;
    TKIVRec *rec = nullptr;
    // A patch resolves the bare address and keeps the whole TResolvedAddress, including its error
    // kind. Set parses the line through ResolveChangeLine, which passes on only a message, so only
    // a patch can tell a missing address from other failures.
    if (patch) {
        resolved = tree.Resolve(change.Address);
        // Resolve hands back a const record. The value is changed in place through this pointer,
        // inside the tree the changer was made for.
        rec = const_cast<TKIVRec *>(resolved.Record);
    } else {
        // A line of set: its [TYPE], if any, must be the record's.
        const TLineTarget target = ResolveChangeLine([&tree](const QString &address) { return tree.Resolve(address); },
                                                     {change.Address, change.NewText, change.LineType});
        rec = target.Record;
        resolved.Message = target.Message;
    }
    if (!rec) {
        // Only a patch whose address is missing leaves the file alone. Any other address that does
        // not resolve, and every address under set, fails the file.
        const bool leftAlone = patch && resolved.Error == TAddressError::Missing;
        return refuse(leftAlone ? Verdict::LeftAlone : Verdict::Failed,
                      leftAlone ? resolved.Message + QStringLiteral("; file left alone") : resolved.Message);
    }
    // A typed change that meets a record of another type leaves the file alone whether or not this
    // is a patch, because this verdict does not look at `patch`.
    if (change.Type && rec->ValueType != *change.Type)
        return refuse(Verdict::LeftAlone,
                      QStringLiteral("the property has type %1, the change is for type %2; file left alone")
                          .arg(rec->ValueType)
                          .arg(*change.Type));
    QByteArray bytes;
    // Raw bytes, when the change carries them, are stored as they are. Otherwise the text is read
    // by the record's own type through ValueFromLine, and a refusal names the text, the reason
    // and, for a multi-part entry, which entry failed.
    if (change.NewValue) {
        bytes = *change.NewValue;
    } else {
        const TextValue value = ValueFromLine(*rec, change.NewText);
        if (!value.Accepted || !value.Value)
            return refuse(Verdict::Failed,
                          QStringLiteral("\"%1\": %2%3").arg(change.NewText, value.Message, EntryName(value)));
        bytes = *value.Value;
    }
    // A value that already is the new one is no conflict: the change is
    // there.
    const bool holdsOld = change.OldValue ? rec->Value == *change.OldValue
        : change.OldText                  ? Shown(*rec) == *change.OldText
                                          : true;
    // With neither an old value nor an old text given, holdsOld is true and nothing can conflict.
    // Example: the patch expects 5, the file holds 7 and the new value is 9, so the file is left
    // alone unless force is set. If the file already holds 9, the change goes on to SetValue with
    // the same bytes.
    if (!holdsOld && rec->Value != bytes && !force)
        return refuse(Verdict::LeftAlone,
                      QStringLiteral("conflict: the file holds %1, the patch expects %2; "
                                     "file left alone (--force applies it)")
                          .arg(Shown(*rec), change.OldText.value_or(QString::fromLatin1(change.OldValue->toHex()))));
    // The texts only for a dry run, which prints them.
    if (texts)
        made.Before = Shown(*rec);
    // SetValue either refuses the bytes, and RefusalText says why, or stores them. Changed is set
    // only for SetValueResult::Changed, so a file that already holds every new value counts as
    // unchanged and is not rewritten.
    const SetValueResult result = SetValue(*rec, bytes);
    if (!ValueStored(result))
        return refuse(Verdict::Failed, RefusalText(result));
    made.Changed = result == SetValueResult::Changed;
    if (texts)
        made.After = Shown(*rec);
    return made;
}

// One run of set or patch apply over its inputs. It holds references to the caller's changes and
// options, plus the counts the summary reports. Nothing resets the counters or m_changed, so each
// object serves one Run.
class ChangeRun {
public:
    ChangeRun(const std::vector<ValueChange> &changes, const ChangeOptions &options)
        : m_changes(changes), m_options(options)
    {
    }

    int Run(const QStringList &inputs)
    {
        // Inputs that could not be listed count as failed from the start, so they block every save
        // just as a file that fails to load does.
        const EntityFiles files = ExpandInputs(inputs);
        m_failed = files.Failed;
        {
            // The progress line lives only through the reading phase. m_progress points at it so
            // that messages printed meanwhile clear it first, and it is set back to null before
            // the line goes out of scope.
            ProgressLine progress(QStringLiteral("Reading"), files.Files.size());
            const CommandReporting reporting(&progress);
            m_progress = &progress;
            std::set<std::pair<dev_t, ino_t>> seen;
            for (qsizetype i = 0; i < files.Files.size(); ++i) {
                progress.Step();
                // The same file named twice (or by two paths) is changed once.
                // By the file itself, as it is opened for reading, where a
                // canonical path costs a readlink for every folder on the way.
                InputFile input(files.Files[i], files.Regular[i], TReadFor::Change);
                dev_t device = 0;
                ino_t inode = 0;
                // A file whose identity cannot be taken is never treated as a duplicate. A second
                // name for a device and inode already seen is skipped before it is loaded, so its
                // changes are not made twice.
                if (input.Identity(device, inode) && !seen.emplace(device, inode).second)
                    continue;
                Prepare(files.Files[i], input, reporting);
            }
            m_progress = nullptr;
        }
        // A dry run prints its lines even when some files failed, and its exit status reports the
        // failures.
        if (m_options.DryRun)
            return PrintDryRun();
        // Any failure in phase one stops the run before anything is written, so the changed files
        // are either all offered to the save or none are.
        if (m_failed != 0) {
            std::fprintf(stderr, "kivee-ent %s: nothing written: %d %s failed\n", m_options.Command, m_failed,
                         m_failed == 1 ? "file" : "files");
            return 1;
        }
        if (BetweenPhases())
            BetweenPhases()();
        return Save();
    }

private:
    // A file to save: its new image, made while its tree was at hand, so that
    // no tree outlives its file's turn in the first phase.
    struct Changed {
        QString File;
        QByteArray Image;
        QByteArray Lines;  // the dry run's lines of the file
        TReadState Read;  // the file as it was read: the save replaces only that
    };

    // Say and the reporters below clear the progress line before printing, so a message does not
    // run into it. The file name goes through EscapedFileName, and the other text is printed in
    // the local 8-bit encoding.
    void Say(const QString &file, const QString &address, const QString &what)
    {
        if (m_progress)
            m_progress->Clear();
        std::fprintf(stderr, "%s: %s: %s\n", EscapedFileName(file).toUtf8().constData(),
                     address.toLocal8Bit().constData(), what.toLocal8Bit().constData());
    }

    void SayFile(const QString &file, const QString &what)
    {
        if (m_progress)
            m_progress->Clear();
        std::fprintf(stderr, "%s: %s\n", EscapedFileName(file).toUtf8().constData(), what.toLocal8Bit().constData());
    }

    // Counts the file as left alone, not failed. It is reached from both phases: when the read
    // state is gone in Prepare, and when the batch save finds the file changed.
    void ChangedSinceRead(const QString &file)
    {
        if (m_progress)
            m_progress->Clear();
        std::fprintf(stderr, "%s: changed since it was read; left alone\n", EscapedFileName(file).toUtf8().constData());
        ++m_leftAlone;
    }

    // CannotWrite and TooLarge count the file as failed. When this happens in phase one, it stops
    // every save of the run.
    void CannotWrite(const QString &file)
    {
        if (m_progress)
            m_progress->Clear();
        std::fprintf(stderr, "%s: the file cannot be written\n", EscapedFileName(file).toUtf8().constData());
        ++m_failed;
    }

    void TooLarge(const QString &file)
    {
        if (m_progress)
            m_progress->Clear();
        std::fprintf(stderr, "%s: a record is too long for the 32-bit lengths of an entity file\n",
                     EscapedFileName(file).toUtf8().constData());
        ++m_failed;
    }

    // Phase one for a file: loaded, every change made in memory.
    void Prepare(const QString &file, InputFile &input, const CommandReporting &reporting)
    {
        // Read as a search reads: a file that needs no change need not be writable.
        std::optional<TKIVArr> loaded = input.Load(reporting);
        if (!loaded) {
            ++m_failed;
            return;
        }
        TKIVArr &tree = *loaded;
        Verdict verdict = Verdict::Ok;
        bool changed = false;
        bool shaped = false;
        QByteArray lines;
        {
            TTreeChanger changer(tree);
            for (const ValueChange &change : m_changes) {
                // Every change is tried even after one fails, so each problem of the file is
                // reported. The file's verdict is the worst of them, by the enum's order Ok <
                // LeftAlone < Failed.
                const Verdict v = change.Shape ? ApplyShape(file, changer, *change.Shape, shaped, lines)
                                               : Apply(file, changer, change, changed, lines);
                verdict = std::max(verdict, v);
            }
        }
        // A shape change alone is enough to make the file one that must be saved.
        changed = changed || shaped;
        // A tree whose shape changed is saved as it loads back, or not at all.
        if (verdict == Verdict::Ok && shaped) {
            // SettleTree gives back the tree as it would load again, or a refusal. It runs only
            // for a file that had no problem and had its shape changed.
            TSettledTree settled = SettleTree(tree);
            if (settled.Tree) {
                tree = std::move(*settled.Tree);
            } else {
                SayFile(file, settled.Refusal + QStringLiteral("; file left alone"));
                verdict = Verdict::LeftAlone;
            }
        }
        // Each file lands in exactly one count or in m_changed, and the order of the tests
        // matters. Verdicts come first. A file needing no change is counted unchanged before its
        // writability is asked, so a read-only file that needs nothing passes. A dry run keeps
        // only its lines. A real run needs the read state for the save to check against, and a
        // tree too long for 32-bit lengths fails.
        if (verdict == Verdict::Failed)
            ++m_failed;
        else if (verdict == Verdict::LeftAlone)
            ++m_leftAlone;
        else if (!changed)
            ++m_unchanged;
        else if (::access(QFile::encodeName(file).constData(), W_OK) != 0)
            CannotWrite(file);
        else if (m_options.DryRun)
            m_changed.push_back({file, QByteArray(), lines, TReadState()});
        else if (!input.ReadState())
            ChangedSinceRead(file);
        else if (std::optional<QByteArray> image = SerialiseTree(tree))
            m_changed.push_back({file, std::move(*image), QByteArray(), *input.ReadState()});
        else
            TooLarge(file);
    }

    // Makes one value change and reports any problem under the file and address. `changed` and
    // `lines` are only ever added to, so they gather across all of a file's changes; a dry-run
    // line reads FILE: ADDRESS: OLD -> NEW.
    Verdict Apply(const QString &file, TTreeChanger &tree, const ValueChange &change, bool &changed, QByteArray &lines)
    {
        const MadeChange made = MakeValueChange(tree, change, m_options.Patch, m_options.Force, m_options.DryRun);
        if (made.Result != Verdict::Ok) {
            Say(file, change.Address, made.Problem);
            return made.Result;
        }
        if (made.Changed) {
            changed = true;
            if (m_options.DryRun)
                lines += QStringLiteral("%1: %2: %3 -> %4\n")
                             .arg(EscapedFileName(file), change.Address, made.Before, made.After)
                             .toUtf8();
        }
        return Verdict::Ok;
    }

    // Any result but Done or AlreadyDone leaves the file alone; a shape change never fails a file.
    // Force is passed to the changer, and only Done marks the tree as reshaped.
    Verdict ApplyShape(const QString &file, TTreeChanger &tree, const TShapeChange &change, bool &shaped,
                       QByteArray &lines)
    {
        const TShapeOutcome outcome = tree.Apply(change, m_options.Force);
        // A change the file holds already is no change and no conflict.
        if (outcome.Result == TShapeResult::AlreadyDone)
            return Verdict::Ok;
        if (outcome.Result != TShapeResult::Done) {
            Say(file, change.Address, outcome.Message + QStringLiteral("; file left alone"));
            return Verdict::LeftAlone;
        }
        shaped = true;
        if (m_options.DryRun) {
            QString what = QLatin1String(ShapeKindName(change.Kind));
            // A rename's line also names the new name, with its control bytes drawn visible.
            if (change.Kind == TShapeKind::Renamed)
                what += QStringLiteral(" to ") + VisibleText(change.NewName);
            lines += QStringLiteral("%1: %2: %3\n").arg(EscapedFileName(file), change.Address, what).toUtf8();
        }
        return Verdict::Ok;
    }

    // Prints the lines of every file that would change, in the order the files were read. The
    // status is 1 when standard output cannot be written, or when any file failed or was left
    // alone.
    int PrintDryRun()
    {
        QByteArray out;
        for (const Changed &c : m_changed)
            out += c.Lines;
        if (PrintToStdout(out) != 0)
            return 1;
        return m_failed != 0 || m_leftAlone != 0 ? 1 : 0;
    }

    // Phase two: the changed files saved together.
    int Save()
    {
        // Each batch entry writes from a view of an image held in m_changed, and m_changed stays
        // alive until ReplaceManyFileContents returns. The read state kept with each image lets
        // the save find a file changed since phase one.
        std::vector<TBatchFile> batch;
        batch.reserve(m_changed.size());
        for (const Changed &c : m_changed) {
            const QByteArrayView image = c.Image;
            batch.push_back({c.File, image.size(),
                             [image](QIODevice &to) { return to.write(image.data(), image.size()) == image.size(); },
                             c.Read});
        }
        TBatchResult result;
        {
            ProgressLine progress(QStringLiteral("Saving"), qsizetype(batch.size()));
            result = ReplaceManyFileContents(batch, [&progress] { progress.Step(); });
        }
        int written = 0;
        int notWritten = 0;
        // result.Files and result.Errors are indexed like m_changed, one entry per file of the
        // batch in the same order.
        for (size_t i = 0; i < result.Files.size(); ++i) {
            switch (result.Files[i]) {
            case TBatchSaved::Saved:
                ++written;
                break;
            case TBatchSaved::ChangedSinceRead:
                ChangedSinceRead(m_changed[i].File);
                break;
            // A nonzero error number adds the system's reason in parentheses; zero adds nothing.
            case TBatchSaved::Failed:
                std::fprintf(
                    stderr, "%s: Could not write file!%s\n", EscapedFileName(m_changed[i].File).toUtf8().constData(),
                    result.Errors[i] != 0 ? qPrintable(QStringLiteral(" (%1)").arg(SystemReason(result.Errors[i])))
                                          : "");
                ++notWritten;
                break;
            // A file the batch did not write is neither counted nor reported here.
            case TBatchSaved::NotWritten:
                break;
            }
        }
        // When the batch changed nothing at all, the run ends with status 1 and no summary line.
        if (result.NothingChanged) {
            std::fprintf(stderr, "kivee-ent %s: nothing was changed: %d %s could not be written\n", m_options.Command,
                         notWritten, notWritten == 1 ? "file" : "files");
            return 1;
        }
        // Write failures join the failures of phase one, for both the summary and the exit status.
        m_failed += notWritten;
        QString summary = QStringLiteral("%1 %2 changed, %3 unchanged")
                              .arg(written)
                              .arg(written == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                              .arg(m_unchanged);
        // The left-alone count is always shown for a patch, and for set only when it is nonzero.
        // Example: 3 written, 1 unchanged, set, nothing left alone gives "3 files changed, 1
        // unchanged, 0 failed".
        if (m_options.Patch || m_leftAlone != 0)
            summary += QStringLiteral(", %1 left alone").arg(m_leftAlone);
        summary += QStringLiteral(", %1 failed\n").arg(m_failed);
        if (PrintToStdout(summary.toUtf8()) != 0)
            return 1;
        // The status is 1 when any file failed or was left alone, even though the other files were
        // written.
        return m_failed != 0 || m_leftAlone != 0 ? 1 : 0;
    }

    // These are references, so the run must not outlive the caller's changes and options.
    const std::vector<ValueChange> &m_changes;
    const ChangeOptions &m_options;
    ProgressLine *m_progress = nullptr;
    std::vector<Changed> m_changed;
    int m_unchanged = 0;
    int m_leftAlone = 0;
    int m_failed = 0;
};

}  // namespace

// Uses patch rules without force and without texts. A problem is collected rather than stopping
// the loop, and a left-alone change and a failed change alike become one "ADDRESS: PROBLEM" line.
// The tree is settled only when every change went through and at least one of them changed its
// shape.
QStringList ApplyPatchInMemory(TKIVArr &tree, const std::vector<ValueChange> &changes)
{
    QStringList problems;
    bool shaped = false;
    {
        TTreeChanger changer(tree);
        for (const ValueChange &change : changes) {
            if (change.Shape) {
                const TShapeOutcome outcome = changer.Apply(*change.Shape, false);
                if (outcome.Result == TShapeResult::Done)
                    shaped = true;
                else if (outcome.Result != TShapeResult::AlreadyDone)
                    problems.append(change.Shape->Address + QStringLiteral(": ") + outcome.Message);
            } else if (const MadeChange made = MakeValueChange(changer, change, true, false, false);
                       made.Result != Verdict::Ok) {
                problems.append(change.Address + QStringLiteral(": ") + made.Problem);
            }
        }
    }
    if (problems.isEmpty() && shaped) {
        TSettledTree settled = SettleTree(tree);
        if (settled.Tree)
            tree = std::move(*settled.Tree);
        else
            problems.append(settled.Refusal);
    }
    return problems;
}

int ApplyChanges(const QStringList &inputs, const std::vector<ValueChange> &changes, const ChangeOptions &options)
{
    // A fresh ChangeRun is made for each call, so no counts carry over from an earlier run.
    return ChangeRun(changes, options).Run(inputs);
}

void SetBetweenPhasesHook(std::function<void()> hook)
{
    // Setting an empty function removes the hook, because Run calls the hook only when it is set.
    BetweenPhases() = std::move(hook);
}

}  // namespace kivee::cli
