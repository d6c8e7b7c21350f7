// New contents for a file that stays the same file: owner, group, mode with
// its special bits, extended attributes (POSIX ACLs among them) and every
// other name of it are kept.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <ctime>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

class QIODevice;

namespace kivee {

// Writes what `writeImage` puts into the device (it returns false on failure,
// and may seek back over what it wrote) as the new contents of the
// file at `path`, or of the file a symbolic link there leads to; a missing
// file is made with mode 0666 less the umask.
//
// Where a new file in the same folder can take the old one's owner, group,
// mode and extended attributes, the image goes into it and it is renamed over
// the old one once complete and on disk: a crash leaves the old file or the
// new one, whole. Otherwise (other hard links, a folder that takes no new
// names, an owner or attribute the new file cannot be given) the image is
// built in memory, room for it is reserved, and it is written into the file
// itself. False on any failure; the old bytes are then kept unless the failure
// came while writing into the file itself. Devices, FIFOs and folders are
// never written.
bool ReplaceFileContents(const QString &path, const std::function<bool(QIODevice &)> &writeImage);

// Which file a read found, so that a later save replaces that very file, and
// only while it is as it was read.
struct TReadState {
    QByteArray File;  // the path read, with the symbolic links at its end resolved
    dev_t FolderDevice = 0;  // the folder the file was found in
    ino_t FolderInode = 0;
    bool Exists = false;  // false: nothing was there, and a save makes the file
    dev_t Device = 0;
    ino_t Inode = 0;
    mode_t Mode = 0;
    qint64 Size = 0;
    timespec Modified{};
    timespec Changed{};  // the status change time, which no program can set back
    // A digest of the bytes read where the file had changed so recently that
    // a later change could carry the same times; otherwise empty.
    QByteArray Digest;
};

// Opens the file at `path` for reading, its symbolic links followed here,
// once; `state` tells which file it is. -1 when it cannot be opened.
int OpenToRead(const QString &path, TReadState &state);

// What is at `path` now, its symbolic links followed, without opening it;
// nothing there is a state too (Exists false). False for a chain of links
// that leads nowhere or a folder that cannot be asked.
bool StateOf(const QString &path, TReadState &state);

// Whether `st` (of the name, a link not followed) is the file read, with the
// size and times it had then.
bool SameAsRead(const struct stat &st, const TReadState &read);

// Whether a change after the read could leave the file's size and times as
// they were: then the bytes read are kept as a digest, and compared.
bool TimesMayHideAChange(const TReadState &state);
QByteArray DigestOf(QByteArrayView bytes);

enum class TSaveOutcome {
    Saved,
    Failed,  // the old bytes are kept unless the failure came while it was written in place
    ChangedSinceRead,  // the file is no longer the one read, or was changed since: left alone
};

// As ReplaceFileContents, but only over the very file `read` describes, as it
// was then: in the folder it was found in, a symbolic link at its name never
// followed. A state of no file makes the file, unless one has come meanwhile.
TSaveOutcome ReplaceReadFile(const TReadState &read, const std::function<bool(QIODevice &)> &writeImage);

// The state of what is now at the name of the file read, in the folder it was
// found in, without following a link there: for a save that is to go over
// another program's change. False where the folder is no longer that folder.
bool TakeStateAgain(TReadState &state);

}  // namespace kivee
