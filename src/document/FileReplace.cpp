#include "FileReplace.h"

#include "FileReplaceSteps.h"

namespace kivee {

using namespace file_replace;

namespace {

// The image into a new file that takes the place of the old one once it is
// whole and on disk. Refused, with the old file untouched, where the new
// file cannot be made the old one's equal or may not replace it.
TOutcome ReplaceByRename(const TTarget &target, const TImageWriter &writeImage)
{
    const TFd folder(OpenFolder(FolderOf(target.File)));
    if (folder.Get() < 0)
        return TOutcome::Refused;
    TRenameReplacement replacement(folder.Get(), target);
    if (const TOutcome written = replacement.Write(TUnknownSize, writeImage, TSync::Own); written != TOutcome::Done)
        return written;
    if (!replacement.Sync())
        return TOutcome::Failed;
    if (const TOutcome renamed = replacement.Rename(); renamed != TOutcome::Done)
        return renamed;
    return SyncFolder(folder.Get()) ? TOutcome::Done : TOutcome::Failed;
}

} // namespace

bool ReplaceFileContents(const QString &path, const std::function<bool(QIODevice &)> &writeImage)
{
    const TTarget target = TargetOf(path);
    switch (target.Route) {
    case TRoute::Never:
        return false;
    case TRoute::Create:
        return ReplaceByRename(target, writeImage) == TOutcome::Done;
    case TRoute::Rename:
        if (const TOutcome outcome = ReplaceByRename(target, writeImage); outcome != TOutcome::Refused)
            return outcome == TOutcome::Done;
        break;
    case TRoute::InPlace:
        break;
    }
    return WriteInPlace(target.File, TUnknownSize, writeImage);
}

} // namespace kivee
