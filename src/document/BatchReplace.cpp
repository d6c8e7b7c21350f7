#include "BatchReplace.h"

#include "FileReplaceSteps.h"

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

// Every new file stays open (and nameless) until it is renamed; this many may
// be open at once, the rest of the batch waits for the next round.
qsizetype OpenFileBudget()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 256;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // Room for the folders, the standard streams and whatever else is open.
    const rlim_t budget = std::min<rlim_t>(limit.rlim_cur, 1 << 20) / 2;
    return budget < 16 ? 8 : qsizetype(budget);
}

class TBatch {
public:
    TBatch(const std::vector<TBatchFile> &files) : m_files(files), m_done(files.size(), false) {}

    std::vector<bool> Run(const std::function<void()> &step)
    {
        const qsizetype budget = OpenFileBudget();
        for (size_t i = 0; i < m_files.size(); ++i) {
            Start(i);
            if (step)
                step();
            if (qsizetype(m_pending.size()) >= budget)
                Finish();
        }
        Finish();
        // The files a new one may not replace, each written into itself
        // (and synced) as a single save does.
        for (const auto &[i, target] : m_inPlace)
            m_done[i] = WriteInPlace(target.File, m_files[i].Size, m_files[i].WriteImage);
        return m_done;
    }

private:
    // A target's folder, open, and the file system it is on (asked once).
    struct TFolder {
        TFd Fd;
        dev_t Device = 0;
        bool DeviceKnown = false;
    };

    struct Pending {
        size_t Index;
        const TFolder *Folder;
        std::unique_ptr<TRenameReplacement> Replacement;
    };

    const TFolder &Folder(const QByteArray &path)
    {
        auto it = m_folders.find(path);
        if (it == m_folders.end()) {
            TFolder folder;
            folder.Fd = TFd(OpenFolder(path));
            struct stat st {};
            folder.DeviceKnown = folder.Fd.Get() >= 0 && ::fstat(folder.Fd.Get(), &st) == 0;
            folder.Device = st.st_dev;
            it = m_folders.emplace(path, std::move(folder)).first;
        }
        return it->second;
    }

    // The image into a new file beside the target; nothing synced yet.
    void Start(size_t i)
    {
        const TBatchFile &file = m_files[i];
        const TTarget target = TargetOf(file.Path);
        if (file.Size < 0 || target.Route == TRoute::Never)
            return;
        if (target.Route == TRoute::InPlace) {
            m_inPlace.emplace_back(i, target);
            return;
        }
        const TFolder &folder = Folder(FolderOf(target.File));
        if (folder.Fd.Get() < 0) {
            if (target.Route == TRoute::Rename)
                m_inPlace.emplace_back(i, target);
            return;
        }
        auto replacement = std::make_unique<TRenameReplacement>(folder.Fd.Get(), target);
        switch (replacement->Write(file.Size, file.WriteImage, TSync::Shared)) {
        case TOutcome::Done:
            m_pending.push_back({i, &folder, std::move(replacement)});
            break;
        case TOutcome::Refused:
            if (target.Route == TRoute::Rename)
                m_inPlace.emplace_back(i, target);
            break;
        case TOutcome::Failed:
            break;
        }
    }

    // The new files on disk together, one syncfs for each file system (a file
    // whose file system could not be synced so is synced alone), then each
    // renamed over its target and each folder synced.
    void Finish()
    {
        std::map<dev_t, bool> synced;
        for (const Pending &p : m_pending)
            if (p.Folder->DeviceKnown && !synced.count(p.Folder->Device))
                synced[p.Folder->Device] = ::syncfs(p.Folder->Fd.Get()) == 0;
        std::set<const TFolder *> renamedIn;
        for (Pending &p : m_pending) {
            const bool durable = (p.Folder->DeviceKnown && synced[p.Folder->Device]) || p.Replacement->Sync();
            if (!durable)
                continue;
            switch (p.Replacement->Rename()) {
            case TOutcome::Done:
                m_done[p.Index] = true;
                renamedIn.insert(p.Folder);
                break;
            case TOutcome::Refused:
                m_inPlace.emplace_back(p.Index, TargetOf(m_files[p.Index].Path));
                break;
            case TOutcome::Failed:
                break;
            }
        }
        for (const TFolder *folder : renamedIn)
            if (!SyncFolder(folder->Fd.Get()))
                for (const Pending &p : m_pending)
                    if (p.Folder == folder)
                        m_done[p.Index] = false;
        // Whatever was not renamed goes with its replacement.
        m_pending.clear();
    }

    const std::vector<TBatchFile> &m_files;
    std::vector<bool> m_done;
    std::map<QByteArray, TFolder> m_folders;  // node-based: a folder stays where Pending points
    std::vector<Pending> m_pending;
    std::vector<std::pair<size_t, TTarget>> m_inPlace;
};

} // namespace

std::vector<bool> ReplaceManyFileContents(const std::vector<TBatchFile> &files, const std::function<void()> &step)
{
    return TBatch(files).Run(step);
}

} // namespace kivee
