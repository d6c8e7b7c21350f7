#include "BatchReplace.h"

#include "FileReplaceSteps.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/stat.h>

namespace kivee {

using namespace file_replace;

namespace {

// How many new files may stay open (and nameless) until they are renamed;
// past that each is named and closed once written.
qsizetype OpenFileBudget()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 8;
    // Room for the folders, the standard streams and whatever else is open.
    const rlim_t budget = std::min<rlim_t>(limit.rlim_cur, 1 << 20) / 2;
    return budget < 16 ? 8 : qsizetype(budget);
}

TBatchSaved Saved(TOutcome outcome)
{
    switch (outcome) {
    case TOutcome::Done:
        return TBatchSaved::Saved;
    case TOutcome::Changed:
        return TBatchSaved::ChangedSinceRead;
    case TOutcome::Failed:
    case TOutcome::Refused:
        break;
    }
    return TBatchSaved::Failed;
}

class TBatch {
public:
    explicit TBatch(const std::vector<TBatchFile> &files)
        : m_files(files),
          m_read(files.size()),
          m_new(files.size()),
          m_result{std::vector<TBatchSaved>(files.size(), TBatchSaved::NotWritten), std::vector<int>(files.size(), 0),
                   false}
    {
    }

    TBatchResult Run(const std::function<void()> &step)
    {
        if (!TakeStates() || !WriteNewFiles(step) || !MakeDurable()) {
            Abandon();
            m_result.NothingChanged = true;
            return m_result;
        }
        RenameNewFiles();
        WriteInPlaceFiles();
        return m_result;
    }

private:
    using TGroup = std::vector<size_t>;

    // What each file is (as read, or as it is now), and the files grouped by
    // the folder they are in.
    bool TakeStates()
    {
        for (size_t i = 0; i < m_files.size(); ++i) {
            if (m_files[i].Read)
                m_read[i] = *m_files[i].Read;
            else if (!StateOf(m_files[i].Path, m_read[i])) {
                Fail(i);
                return false;
            }
            m_groups[FolderOf(m_read[i].File)].push_back(i);
        }
        return true;
    }

    // Calls `each` with every group's folder opened (the files whose folder
    // it no longer is left alone), one folder at a time; false as soon as a
    // call is, or a folder cannot be opened for want of a resource.
    template <class Each> bool ForEachFolder(Each each)
    {
        for (auto &[path, group] : m_groups) {
            TFd folder(OpenFolder(path));
            struct stat st { };
            if (folder.Get() < 0 || ::fstat(folder.Get(), &st) != 0) {
                if (errno != ENOENT) {
                    for (size_t i : group)
                        if (m_result.Files[i] == TBatchSaved::NotWritten)
                            Fail(i);
                    return false;
                }
                st = {};  // gone: no file of the group is there any more
            }
            TGroup same;
            for (size_t i : group) {
                if (st.st_dev == m_read[i].FolderDevice && st.st_ino == m_read[i].FolderInode)
                    same.push_back(i);
                else
                    LeaveAlone(i);
            }
            const bool going = each(folder.Get(), same);
            for (size_t i : same)
                if (m_new[i])
                    m_new[i]->Detach();
            if (!going)
                return false;
        }
        return true;
    }

    // A file failed: the errno of the call that failed goes with it.
    void Fail(size_t i)
    {
        m_result.Errors[i] = errno;
        m_result.Files[i] = TBatchSaved::Failed;
    }

    // The outcome of a file's replacement, its reason with a failure.
    void Settle(size_t i, TOutcome outcome)
    {
        if (Saved(outcome) == TBatchSaved::Failed)
            Fail(i);
        else
            m_result.Files[i] = Saved(outcome);
    }

    void LeaveAlone(size_t i)
    {
        if (m_result.Files[i] != TBatchSaved::NotWritten)
            return;
        m_result.Files[i] = TBatchSaved::ChangedSinceRead;
        m_new[i].reset();  // not attached: a nameless file goes, a parked one cannot be reached
        m_inPlace.erase(i);
    }

    // Every image into a new file; false when one cannot be written.
    bool WriteNewFiles(const std::function<void()> &step)
    {
        const qsizetype budget = OpenFileBudget();
        qsizetype open = 0;
        return ForEachFolder([&](int folder, const TGroup &group) {
            for (size_t i : group) {
                const TOutcome outcome = WriteNewFile(folder, i, open >= budget);
                const int error = errno;  // the progress line may change it
                if (step)
                    step();
                if (outcome == TOutcome::Failed) {
                    errno = error;
                    Fail(i);
                    return false;
                }
                if (outcome == TOutcome::Changed)
                    m_result.Files[i] = TBatchSaved::ChangedSinceRead;
                if (m_new[i] && m_new[i]->IsOpen())
                    ++open;
            }
            return true;
        });
    }

    TOutcome WriteNewFile(int folder, size_t i, bool park)
    {
        const TBatchFile &file = m_files[i];
        if (const TOutcome checked = CheckUnchanged(folder, m_read[i]); checked != TOutcome::Done)
            return checked;
        const TTarget target = TargetIn(folder, m_read[i]);
        if (file.Size < 0 || target.Route == TRoute::Never)
            return TOutcome::Failed;
        if (target.Route == TRoute::InPlace) {
            m_inPlace.insert(i);
            return TOutcome::Done;
        }
        auto replacement = std::make_unique<TRenameReplacement>(folder, target);
        const TOutcome written = replacement->Write(file.Size, file.WriteImage);
        if (written == TOutcome::Refused && target.Route == TRoute::Rename) {
            m_inPlace.insert(i);
            return TOutcome::Done;
        }
        if (written != TOutcome::Done)
            return TOutcome::Failed;
        if (park && !replacement->Park())
            return TOutcome::Failed;  // removed with the replacement, still attached
        m_new[i] = std::move(replacement);
        return TOutcome::Done;
    }

    // The new files on disk: one syncfs for each file system, or where that
    // fails, each file flushed alone; false when one cannot be.
    bool MakeDurable()
    {
        std::map<dev_t, bool> synced;
        return ForEachFolder([&](int folder, const TGroup &group) {
            const auto held = std::find_if(group.begin(), group.end(), [&](size_t i) { return bool(m_new[i]); });
            if (held == group.end())
                return true;
            const dev_t device = m_read[*held].FolderDevice;
            if (!synced.count(device))
                synced[device] = ::syncfs(folder) == 0;
            if (synced[device])
                return true;
            for (size_t i : group) {
                if (!m_new[i])
                    continue;
                m_new[i]->Attach(folder);
                if (!m_new[i]->Sync()) {
                    Fail(i);
                    return false;
                }
            }
            return true;
        });
    }

    // Each new file, checked once more, renamed over its target; then the
    // folder synced.
    void RenameNewFiles()
    {
        ForEachFolder([&](int folder, const TGroup &group) {
            TGroup renamed;
            for (size_t i : group) {
                if (!m_new[i])
                    continue;
                m_new[i]->Attach(folder);
                TOutcome outcome = CheckUnchanged(folder, m_read[i]);
                if (outcome == TOutcome::Done)
                    outcome = m_new[i]->Rename();
                if (outcome == TOutcome::Refused)
                    m_inPlace.insert(i);
                else
                    Settle(i, outcome);
                if (outcome == TOutcome::Done)
                    renamed.push_back(i);
                m_new[i].reset();  // attached: a new file not renamed is removed
            }
            if (!renamed.empty() && !SyncFolder(folder))
                for (size_t i : renamed)
                    Fail(i);
            return true;
        });
    }

    // The files that a new file may not replace, each written into itself
    // (and synced) as a single save does, checked just before.
    void WriteInPlaceFiles()
    {
        for (size_t i : m_inPlace) {
            const TFd folder(ReopenFolder(m_read[i]));
            if (folder.Get() < 0) {
                if (errno == ESTALE || errno == ENOENT)
                    m_result.Files[i] = TBatchSaved::ChangedSinceRead;
                else
                    Fail(i);
                continue;
            }
            Settle(i, WriteInPlaceAt(folder.Get(), m_read[i], m_files[i].Size, m_files[i].WriteImage));
        }
    }

    // Every new file removed again, in the folder it was made in: the batch
    // changes nothing.
    void Abandon()
    {
        for (auto &[path, group] : m_groups) {
            const TFd folder(OpenFolder(path));
            struct stat st { };
            const bool same = folder.Get() >= 0 && ::fstat(folder.Get(), &st) == 0;
            for (size_t i : group) {
                if (!m_new[i])
                    continue;
                if (same && st.st_dev == m_read[i].FolderDevice && st.st_ino == m_read[i].FolderInode)
                    m_new[i]->Attach(folder.Get());
                m_new[i].reset();
            }
        }
    }

    const std::vector<TBatchFile> &m_files;
    std::vector<TReadState> m_read;
    std::map<QByteArray, TGroup> m_groups;
    std::vector<std::unique_ptr<TRenameReplacement>> m_new;  // written, not yet renamed
    std::set<size_t> m_inPlace;
    TBatchResult m_result;
};

}  // namespace

TBatchResult ReplaceManyFileContents(const std::vector<TBatchFile> &files, const std::function<void()> &step)
{
    return TBatch(files).Run(step);
}

}  // namespace kivee
