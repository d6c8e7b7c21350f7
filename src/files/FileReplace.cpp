/*
 * Saves an image over a file by one of two routes: a new file renamed over the old one, or a write
 * into the file itself. ReplaceFileContents picks the route from what the path leads to now.
 * ReplaceReadFile picks it only inside the folder found at read time, after checking that the file
 * is unchanged. A Refused rename falls back to writing in place, except when the file is being
 * made; any other rename outcome is final.
 */
#include "FileReplace.h"

#include "FileReplaceSteps.h"

#include <cerrno>

namespace kivee {

using namespace file_replace;

namespace {

// The image into a new file that takes the place of the old one once it is
// whole and on disk. Refused, with the old file untouched, where the new
// file cannot be made the old one's equal or may not replace it.
TOutcome ReplaceByRename(const TTarget &target, const TImageWriter &writeImage)
{
    const TFd folder(OpenFolder(FolderOf(target.File)));
    // Without the folder no new file can be made beside the target; a permission refusal counts as
    // Refused, so the caller can still write in place.
    if (folder.Get() < 0)
        return IsRefusal(errno) ? TOutcome::Refused : TOutcome::Failed;
    TRenameReplacement replacement(folder.Get(), target);
    if (const TOutcome written = replacement.Write(TUnknownSize, writeImage); written != TOutcome::Done)
        return written;
    if (!replacement.Sync())
        return TOutcome::Failed;
    if (const TOutcome renamed = replacement.Rename(); renamed != TOutcome::Done)
        return renamed;
    return SyncFolder(folder.Get()) ? TOutcome::Done : TOutcome::Failed;
}

TSaveOutcome SaveOutcome(TOutcome outcome)
{
    switch (outcome) {
    case TOutcome::Done:
        return TSaveOutcome::Saved;
    case TOutcome::Changed:
        return TSaveOutcome::ChangedSinceRead;
    case TOutcome::Failed:
    case TOutcome::Refused:
        break;
    }
    return TSaveOutcome::Failed;
}

// The rename route for the file read, checked once more just before the rename.
TOutcome ReplaceReadByRename(int folder, const TReadState &read, const TTarget &target, const TImageWriter &writeImage)
{
    TRenameReplacement replacement(folder, target);
    TOutcome outcome = replacement.Write(TUnknownSize, writeImage);
    if (outcome == TOutcome::Done)
        outcome = replacement.Sync() ? CheckUnchanged(folder, read) : TOutcome::Failed;
    if (outcome == TOutcome::Done)
        outcome = replacement.Rename();
    if (outcome == TOutcome::Done && !SyncFolder(folder))
        outcome = TOutcome::Failed;
    return outcome;
}

}  // namespace

TSaveOutcome ReplaceReadFile(const TReadState &read, const std::function<bool(QIODevice &)> &writeImage)
{
    const TFd folder(ReopenFolder(read));
    if (folder.Get() < 0)
        return errno == ESTALE || errno == ENOENT ? TSaveOutcome::ChangedSinceRead : TSaveOutcome::Failed;
    if (const TOutcome checked = CheckUnchanged(folder.Get(), read); checked != TOutcome::Done)
        return SaveOutcome(checked);
    const TTarget target = TargetIn(folder.Get(), read);
    if (target.Route == TRoute::Never)
        return TSaveOutcome::Failed;
    if (target.Route != TRoute::InPlace) {
        const TOutcome outcome = ReplaceReadByRename(folder.Get(), read, target, writeImage);
        // Refused on an existing file goes on to the in-place write below.
        if (outcome != TOutcome::Refused || target.Route == TRoute::Create)
            return SaveOutcome(outcome);
    }
    return SaveOutcome(WriteInPlaceAt(folder.Get(), read, TUnknownSize, writeImage));
}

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

}  // namespace kivee
