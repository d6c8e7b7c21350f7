// The steps of replacing a file's contents while it stays the same file,
// shared by the save of one file (FileReplace.h) and of many together
// (BatchReplace.h). Only the document layer uses them.
#pragma once

#include "FileKind.h"
#include "FileReplace.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <utility>

#include <sys/stat.h>

class QIODevice;

namespace kivee::file_replace {

// Writes an image into a device that can seek; false on failure.
using TImageWriter = std::function<bool(QIODevice &)>;
// The size of an image streamed without being counted first.
constexpr qint64 TUnknownSize = -1;

enum class TOutcome {
    Done,
    Failed,  // the old file is untouched unless it was being written in place
    Refused,  // a new file cannot take the old one's place: write into the old one instead
    Changed,  // the file is no longer the one read, or was changed since: left alone
};

// A descriptor closed at the end of its scope.
class TFd {
public:
    explicit TFd(int fd = -1) : m_fd(fd) { }
    TFd(TFd &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    TFd &operator=(TFd &&other) noexcept;
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    ~TFd() { Close(); }
    int Get() const { return m_fd; }
    // The descriptor, no longer closed here.
    int Release() { return std::exchange(m_fd, -1); }
    // False when close reports an error: a write that did not reach the file.
    bool Close();

private:
    int m_fd;
};

// How a file is saved.
enum class TRoute {
    Create,  // nothing there yet: a new file
    Rename,  // a new file beside it takes its place
    InPlace,  // other names see it: written into itself
    Never,  // a device, FIFO or folder, or not this process's to write
};

// Where a save of `path` goes: the file a chain of symbolic links ends at,
// what is there now, and the route.
struct TTarget {
    QByteArray File;
    struct stat Old { };
    TRoute Route = TRoute::Never;
};
TTarget TargetOf(const QString &path);
// The target at the name of a file read, in its folder (open): a symbolic
// link there is not followed, and is never a target.
TTarget TargetIn(int folder, const TReadState &read);

QByteArray FolderOf(const QByteArray &path);
QByteArray NameOf(const QByteArray &path);

// The folder of a target, opened to make files in and to sync; -1 when it
// cannot be opened at all.
int OpenFolder(const QByteArray &folderPath);
// The folder a file was read in, opened again; -1 when it cannot be opened or
// is no longer that folder (errno ESTALE).
int ReopenFolder(const TReadState &read);

// Whether the name in `folder` still is the file read, unchanged (or still
// nothing): Done, Changed, or Failed where it cannot be told.
TOutcome CheckUnchanged(int folder, const TReadState &read);

// Whether a refusal (no permission) rather than a failure made `err`: only a
// refusal sends a save from a new file to writing into the old one.
bool IsRefusal(int err);

// A new file beside the target that takes its owner, group, extended
// attributes and mode, holds the image, and is renamed over the target.
// Until then the target is untouched; destroyed before the rename, it
// leaves nothing behind (a nameless file where the file system can make
// one, otherwise a short random name removed again).
class TRenameReplacement {
public:
    // `folder` (not owned) is the target's folder; `old` what is there, or null.
    TRenameReplacement(int folder, const TTarget &target);
    TRenameReplacement(const TRenameReplacement &) = delete;
    TRenameReplacement &operator=(const TRenameReplacement &) = delete;
    ~TRenameReplacement();

    // Makes the new file and writes the image into it (exactly `size` bytes
    // unless TUnknownSize), then gives it the old file's attributes and
    // mode. Not yet durable: Sync, or a sync of the whole file system, does that.
    TOutcome Write(qint64 size, const TImageWriter &writeImage);
    // The new file's bytes on disk.
    bool Sync() const;
    // Names the new file where it has no name yet and renames it over the
    // target: Refused where the folder or the target allows no rename.
    TOutcome Rename();
    // Names the new file and closes it, holding no descriptor, and lets go of
    // the folder, which may be closed then; false when it cannot be named.
    bool Park();
    // The target's folder, opened again, for a parked file's next step or
    // its removal.
    void Attach(int folder) { m_folder = folder; }
    void Detach() { m_folder = -1; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    bool Link();

    int m_folder;
    TTarget m_target;
    int m_fd = -1;
    // Whether the name of a parked file still is that file.
    bool StillParked() const;

    QByteArray m_name;  // while the new file has a name of its own
    ino_t m_inode = 0;  // of the new file
};

// The renames in a folder on disk. A folder opened only as a path, or on a
// file system that cannot sync folders, counts as done.
bool SyncFolder(int folder);

// The image built in memory (exactly `size` bytes unless TUnknownSize) and
// written over the file's own bytes after room for it is reserved; synced.
bool WriteInPlace(const QByteArray &file, qint64 size, const TImageWriter &writeImage);
// The same into the file read, at its name in `folder`, if it is unchanged.
TOutcome WriteInPlaceAt(int folder, const TReadState &read, qint64 size, const TImageWriter &writeImage);

}  // namespace kivee::file_replace
