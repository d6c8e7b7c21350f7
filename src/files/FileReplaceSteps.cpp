#include "FileReplaceSteps.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace kivee::file_replace {

TFd &TFd::operator=(TFd &&other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool TFd::Close()
{
    const int f = m_fd;
    m_fd = -1;
    return f < 0 || ::close(f) == 0;
}

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

namespace {

// The whole of `data` at `offset`, or at the file position when it is -1.
bool WriteAll(int fd, const char *data, qint64 len, qint64 offset)
{
    while (len > 0) {
        const auto chunk = size_t(std::min<qint64>(len, qint64(1) << 30));
        const ssize_t n = offset < 0 ? ::write(fd, data, chunk) : ::pwrite(fd, data, chunk, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        len -= n;
        if (offset >= 0)
            offset += n;
    }
    return true;
}

// A write-only device straight onto a descriptor: every write whole, or the
// device has failed for good. It can seek, so that a writer may fill in a
// figure it wrote before it knew it.
class TFdDevice : public QIODevice {
public:
    explicit TFdDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    // Once the image is through: the file's size, or -1 after a failed write.
    qint64 Finish() const { return m_failed ? -1 : m_end; }
    qint64 size() const override { return m_end; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 at = pos();
        if (m_failed || !WriteAll(m_fd, data, len, at)) {
            m_failed = true;
            return -1;
        }
        // The disk starts on each large piece while the next is made, so the
        // flush at the end waits for the last pieces only. Only a hint: the
        // flush still makes the file durable.
        if (len >= (qint64(256) << 10))
            ::sync_file_range(m_fd, at, len, SYNC_FILE_RANGE_WRITE);
        m_end = std::max(m_end, at + len);
        return len;
    }

private:
    int m_fd;
    qint64 m_end = 0;
    bool m_failed = false;
};

// The file a chain of symbolic links at `path` ends at, which need not exist;
// empty for a loop or an unreadable link. `st` and `kind` get what the last
// lstat, of the file itself, said: a stat would say the same.
QByteArray FollowLinks(QByteArray path, struct stat &st, TFileKind &kind)
{
    for (int hops = 0; hops < 40; ++hops) {
        const int result = ::lstat(path.constData(), &st);
        if (result != 0 || !S_ISLNK(st.st_mode)) {
            kind = FileKindFromStat(result, st);
            return path;
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return {};
        target.truncate(n);
        path = target.startsWith('/') ? target : FolderOf(path) + '/' + target;
    }
    return {};
}

// Fits beside any name: the longest name in a folder stays possible.
QByteArray TemporaryName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(".kivee-");
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)];
    return name;
}

// An extended-attribute list or value through `get`: into a buffer on the
// stack first, which holds nearly every list and value in one call; a larger
// one is asked for its size, and asked again while it grows under the reader.
bool ReadXattr(const std::function<ssize_t(char *, size_t)> &get, QByteArray &out)
{
    char small[1024];
    if (const ssize_t got = get(small, sizeof small); got >= 0) {
        out = QByteArray(small, got);
        return true;
    }
    if (errno != ERANGE)
        return false;
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t need = get(nullptr, 0);
        if (need < 0)
            return false;
        out.resize(need);
        const ssize_t got = get(out.data(), size_t(need));
        if (got >= 0) {
            out.truncate(got);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// The names from a listxattr call; a file system without extended attributes
// has none.
bool XattrNames(const std::function<ssize_t(char *, size_t)> &list, QList<QByteArray> &names)
{
    QByteArray all;
    if (!ReadXattr(list, all) && errno != ENOTSUP)
        return false;
    names.clear();
    for (const QByteArray &name : all.split('\0'))
        if (!name.isEmpty())
            names.append(name);
    return true;
}

// Gives the new file exactly the old one's extended attributes, POSIX ACLs
// among them: each copied, each it got from its folder and the old one lacks
// removed. `changed` tells whether any was set or removed.
bool CopyXattrs(const QByteArray &from, int to, bool &changed)
{
    changed = false;
    QList<QByteArray> fromNames, toNames;
    if (!XattrNames([&](char *b, size_t n) { return ::llistxattr(from.constData(), b, n); }, fromNames)
        || !XattrNames([&](char *b, size_t n) { return ::flistxattr(to, b, n); }, toNames))
        return false;
    for (const QByteArray &name : fromNames) {
        QByteArray value, current;
        if (!ReadXattr([&](char *b, size_t n) { return ::lgetxattr(from.constData(), name.constData(), b, n); }, value))
            return false;
        // One the new file got already (a security label) need not be set.
        if (toNames.contains(name)
            && ReadXattr([&](char *b, size_t n) { return ::fgetxattr(to, name.constData(), b, n); }, current)
            && current == value)
            continue;
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
        changed = true;
    }
    for (const QByteArray &name : toNames) {
        if (fromNames.contains(name))
            continue;
        if (::fremovexattr(to, name.constData()) != 0)
            return false;
        changed = true;
    }
    return true;
}

// Room for `size` bytes from the start, so that a full disk or a size limit
// shows before the first byte of the file changes.
bool Reserve(int fd, qint64 oldSize, qint64 size)
{
    if (size == 0)
        return true;
    const int err = ::posix_fallocate(fd, 0, off_t(size));
    if (err == 0)
        return true;
    // "Cannot reserve here": the C library's own way for a file system
    // without reservations reads the file, which a write-only descriptor
    // refuses (EBADF).
    if (err != EOPNOTSUPP && err != EINVAL && err != ENOSYS && err != EBADF)
        return false;
    // The file system cannot reserve: zeros past the old end take the room.
    static const QByteArray zeros(1 << 20, '\0');
    for (qint64 at = oldSize; at < size; at += zeros.size())
        if (!WriteAll(fd, zeros.constData(), std::min<qint64>(zeros.size(), size - at), at))
            return false;
    return true;
}

bool SameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void NoteFile(TReadState &state, const struct stat &st)
{
    state.Exists = true;
    state.Device = st.st_dev;
    state.Inode = st.st_ino;
    state.Mode = st.st_mode;
    state.Size = st.st_size;
    state.Modified = st.st_mtim;
    state.Changed = st.st_ctim;
    state.Digest.clear();
}

// What is at the state's name in its folder, a link not followed; false
// when it cannot be asked.
bool NoteName(int folder, TReadState &state)
{
    struct stat st { };
    if (::fstatat(folder, NameOf(state.File).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        NoteFile(state, st);
        return true;
    }
    const bool missing = errno == ENOENT;
    state.Exists = false;
    state.Digest.clear();
    return missing;
}

// The digest of what the descriptor reads to its end; empty when it cannot.
QByteArray DigestOfFile(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            return hash.result();
        hash.addData(QByteArrayView(buffer, n));
    }
}

// The folder of a state's file and what it is: false when it cannot be opened.
bool OpenFolderOf(TReadState &state, TFd &folder)
{
    folder = TFd(OpenFolder(FolderOf(state.File)));
    struct stat st { };
    if (folder.Get() < 0 || ::fstat(folder.Get(), &st) != 0)
        return false;
    state.FolderDevice = st.st_dev;
    state.FolderInode = st.st_ino;
    return true;
}

// The file for writing into itself: for reading as well where it may be
// read, since a reservation on a file system that cannot reserve reads it.
int OpenInPlace(int folder, const QByteArray &name, int flags)
{
    flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = ::openat(folder, name.constData(), O_RDWR | flags);
    return fd >= 0 || errno != EACCES ? fd : ::openat(folder, name.constData(), O_WRONLY | flags);
}

// The image written over the file's own bytes, which `st` describes.
bool WriteInto(int fd, const struct stat &st, qint64 size, const TImageWriter &writeImage)
{
    QByteArray image;
    if (size != TUnknownSize)
        image.reserve(size);
    {
        QBuffer buffer(&image);
        if (!buffer.open(QIODevice::WriteOnly) || !writeImage(buffer) || (size != TUnknownSize && image.size() != size))
            return false;
    }
    size = image.size();
    if (!Reserve(fd, st.st_size, size)) {
        // What the reservation added goes again; the old bytes were not touched.
        const bool shortened = ::ftruncate(fd, st.st_size) == 0;
        Q_UNUSED(shortened);
        return false;
    }
    if (!WriteAll(fd, image.constData(), size, 0) || ::ftruncate(fd, off_t(size)) != 0)
        return false;
    // A write by an ordinary user clears setuid and setgid; the owner may set
    // them again, anyone else may not (and gets no failure for it).
    struct stat now { };
    const bool modeSet = ::fstat(fd, &now) == 0 && now.st_mode != st.st_mode && ::fchmod(fd, st.st_mode & 07777) == 0;
    return (modeSet ? ::fsync(fd) : ::fdatasync(fd)) == 0;
}

}  // namespace

}  // namespace kivee::file_replace

namespace kivee {

bool SameAsRead(const struct stat &st, const TReadState &read)
{
    return read.Exists && st.st_dev == read.Device && st.st_ino == read.Inode && st.st_size == read.Size
        && (st.st_mode & S_IFMT) == (read.Mode & S_IFMT) && file_replace::SameTime(st.st_mtim, read.Modified)
        && file_replace::SameTime(st.st_ctim, read.Changed);
}

using namespace file_replace;

int OpenToRead(const QString &path, TReadState &state)
{
    state = TReadState();
    struct stat st { };
    TFileKind kind = TFileKind::Other;
    state.File = FollowLinks(QFile::encodeName(path), st, kind);
    if (NameOf(state.File).isEmpty()) {
        errno = ELOOP;
        return -1;
    }
    TFd folder;
    if (!OpenFolderOf(state, folder))
        return -1;
    const int fd = ::openat(folder.Get(), NameOf(state.File).constData(),
                            O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    NoteFile(state, st);
    return fd;
}

bool StateOf(const QString &path, TReadState &state)
{
    state = TReadState();
    struct stat st { };
    TFileKind kind = TFileKind::Other;
    state.File = FollowLinks(QFile::encodeName(path), st, kind);
    TFd folder;
    return !NameOf(state.File).isEmpty() && OpenFolderOf(state, folder) && NoteName(folder.Get(), state);
}

bool TakeStateAgain(TReadState &state)
{
    const TFd folder(ReopenFolder(state));
    return folder.Get() >= 0 && NoteName(folder.Get(), state);
}

bool TimesMayHideAChange(const TReadState &state)
{
    // A change takes its time from a clock that moves in steps, as coarse as
    // two seconds on some file systems.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return state.Exists && state.Changed.tv_sec >= now.tv_sec - 2;
}

QByteArray DigestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

}  // namespace kivee

namespace kivee::file_replace {

int ReopenFolder(const TReadState &read)
{
    TFd folder(OpenFolder(FolderOf(read.File)));
    struct stat st { };
    if (folder.Get() < 0 || ::fstat(folder.Get(), &st) != 0)
        return -1;
    if (st.st_dev != read.FolderDevice || st.st_ino != read.FolderInode) {
        errno = ESTALE;
        return -1;
    }
    return folder.Release();
}

TOutcome CheckUnchanged(int folder, const TReadState &read)
{
    const QByteArray name = NameOf(read.File);
    struct stat st { };
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno != ENOENT ? TOutcome::Failed : read.Exists ? TOutcome::Changed : TOutcome::Done;
    if (!SameAsRead(st, read))
        return TOutcome::Changed;
    if (read.Digest.isEmpty())
        return TOutcome::Done;
    const TFd fd(::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (fd.Get() < 0)
        return errno == ELOOP || errno == ENOENT ? TOutcome::Changed : TOutcome::Failed;
    if (::fstat(fd.Get(), &st) != 0)
        return TOutcome::Failed;
    if (!SameAsRead(st, read))
        return TOutcome::Changed;
    const QByteArray digest = DigestOfFile(fd.Get());
    if (digest.isEmpty())
        return TOutcome::Failed;
    return digest == read.Digest ? TOutcome::Done : TOutcome::Changed;
}

bool IsRefusal(int err)
{
    return err == EACCES || err == EPERM;
}

// A target that is never written. Where it is there but of another kind
// than a regular file, errno tells so as a failed call would, for the failed
// save's message; otherwise it holds the failed call's own reason.
void NeverWritten(TTarget &t, TFileKind kind)
{
    t.Route = TRoute::Never;
    if (kind != TFileKind::Other)
        return;
    const mode_t type = t.Old.st_mode & S_IFMT;
    if (type == S_IFDIR)
        errno = EISDIR;
    else if (type == S_IFIFO || type == S_IFCHR || type == S_IFBLK || type == S_IFSOCK)
        errno = EOPNOTSUPP;
}

TTarget TargetIn(int folder, const TReadState &read)
{
    TTarget t;
    t.File = read.File;
    const QByteArray name = NameOf(read.File);
    const TFileKind kind = FileKindFromStat(::fstatat(folder, name.constData(), &t.Old, AT_SYMLINK_NOFOLLOW), t.Old);
    if (kind == TFileKind::Missing)
        t.Route = TRoute::Create;
    else if (kind != TFileKind::Regular || ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0)
        NeverWritten(t, kind);
    else
        t.Route = t.Old.st_nlink == 1 ? TRoute::Rename : TRoute::InPlace;
    return t;
}

TTarget TargetOf(const QString &path)
{
    TTarget t;
    TFileKind kind = TFileKind::Other;
    t.File = FollowLinks(QFile::encodeName(path), t.Old, kind);
    if (NameOf(t.File).isEmpty())
        return t;
    if (kind == TFileKind::Missing)
        t.Route = TRoute::Create;
    // Only a regular file, and only one this process may write: a device or
    // FIFO is not swapped for a file, nor written into (that can block).
    else if (kind != TFileKind::Regular || ::faccessat(AT_FDCWD, t.File.constData(), W_OK, AT_EACCESS) != 0)
        NeverWritten(t, kind);
    // A file with other names must stay the file those names see.
    else
        t.Route = t.Old.st_nlink == 1 ? TRoute::Rename : TRoute::InPlace;
    return t;
}

int OpenFolder(const QByteArray &folderPath)
{
    const int fd = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    // A folder one may write but not list.
    return ::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

TRenameReplacement::TRenameReplacement(int folder, const TTarget &target) : m_folder(folder), m_target(target) { }

TRenameReplacement::~TRenameReplacement()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_name.isEmpty() && m_folder >= 0)
        ::unlinkat(m_folder, m_name.constData(), 0);
}

TOutcome TRenameReplacement::Write(qint64 size, const TImageWriter &writeImage)
{
    const bool hasOld = m_target.Route != TRoute::Create;
    const struct stat &old = m_target.Old;
    // Nameless until it is complete where the file system can do that, so a
    // crash leaves nothing behind; otherwise under a short random name. A
    // nameless file nobody else can open takes the old permission bits at
    // once; a named one stays private until it is the old one's equal.
    m_fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, hasOld ? old.st_mode & 0777 : 0666);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int tries = 0; tries < 100; ++tries) {
            const QByteArray name = TemporaryName();
            m_fd = ::openat(m_folder, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                            hasOld ? 0600 : 0666);
            if (m_fd >= 0)
                m_name = name;
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
    }
    // No permission sends the save into the old file; a shortage (of
    // descriptors, memory, room) fails it, as it would fail there too or
    // leave a file that a crash could cut.
    if (m_fd < 0)
        return IsRefusal(errno) ? TOutcome::Refused : TOutcome::Failed;
    // What the new file was made with (the umask, a setgid folder's group, a
    // default ACL decide it): only what differs from the old one is changed.
    struct stat made { };
    if (::fstat(m_fd, &made) != 0)
        return TOutcome::Failed;
    m_inode = made.st_ino;
    // The owner first: a refusal then costs no writing.
    const bool chowned = hasOld && (made.st_uid != old.st_uid || made.st_gid != old.st_gid);
    if (chowned && ::fchown(m_fd, old.st_uid, old.st_gid) != 0)
        return IsRefusal(errno) || errno == EINVAL ? TOutcome::Refused : TOutcome::Failed;

    TFdDevice device(m_fd);
    if (!writeImage(device))
        return TOutcome::Failed;
    if (const qint64 written = device.Finish(); written < 0 || (size != TUnknownSize && written != size))
        return TOutcome::Failed;

    // Attributes and mode after the bytes: a write clears file capabilities
    // (and, for an ordinary user, setuid and setgid), setting an ACL can
    // clear setgid, and the mode last gives the ACL mask the old group bits.
    // The file was made without special bits, so the write changed none: the
    // mode it was made with stands unless a chown or an attribute touched it.
    if (hasOld) {
        bool xattrsChanged = false;
        if (!CopyXattrs(m_target.File, m_fd, xattrsChanged))
            return TOutcome::Refused;
        if (!chowned && !xattrsChanged && (made.st_mode & 07777) == (old.st_mode & 07777))
            return TOutcome::Done;
        // The kernel may drop a special bit without a failure: checked.
        struct stat now { };
        if (::fchmod(m_fd, old.st_mode & 07777) != 0 || ::fstat(m_fd, &now) != 0 || now.st_uid != old.st_uid
            || now.st_gid != old.st_gid || (now.st_mode & 07777) != (old.st_mode & 07777))
            return TOutcome::Refused;
    }
    return TOutcome::Done;
}

bool TRenameReplacement::Sync() const
{
    if (m_fd >= 0)
        return ::fsync(m_fd) == 0;
    if (m_name.isEmpty() || m_folder < 0)
        return false;
    const TFd parked(::openat(m_folder, m_name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st { };
    return parked.Get() >= 0 && ::fstat(parked.Get(), &st) == 0 && st.st_ino == m_inode && ::fsync(parked.Get()) == 0;
}

bool TRenameReplacement::StillParked() const
{
    // Another program may have put a file of its own under the name.
    struct stat st { };
    return m_fd >= 0
        || (::fstatat(m_folder, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_ino == m_inode);
}

bool TRenameReplacement::Park()
{
    if (m_fd < 0 || (m_name.isEmpty() && !Link()))
        return false;
    return ::close(std::exchange(m_fd, -1)) == 0;
}

bool TRenameReplacement::Link()
{
    // Linking the descriptor itself skips a walk through /proc, but needs a
    // privilege most users lack: once refused it is not asked again.
    static std::atomic<bool> byDescriptor{true};
    QByteArray self;
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = TemporaryName();
        if (byDescriptor.load(std::memory_order_relaxed)) {
            if (::linkat(m_fd, "", m_folder, name.constData(), AT_EMPTY_PATH) == 0) {
                m_name = name;
                return true;
            }
            if (errno == EEXIST)
                continue;
            if (errno != ENOENT && errno != EPERM && errno != EINVAL)
                return false;
            byDescriptor.store(false, std::memory_order_relaxed);
        }
        if (self.isEmpty())
            self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (::linkat(AT_FDCWD, self.constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_name = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

namespace {

// A new name only where nothing has come under it meanwhile, where the file
// system can tell.
bool RenameNoReplace(int folder, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    return errno == EINVAL && ::renameat(folder, from.constData(), folder, to.constData()) == 0;
}

}  // namespace

TOutcome TRenameReplacement::Rename()
{
    const QByteArray target = NameOf(m_target.File);
    if (!StillParked()) {
        m_name.clear();
        return TOutcome::Failed;
    }
    const bool named = !m_name.isEmpty() || Link();
    if (m_target.Route == TRoute::Create) {
        // A file that has come under the name meanwhile is not replaced.
        if (!named || !RenameNoReplace(m_folder, m_name, target))
            return errno == EEXIST ? TOutcome::Changed : TOutcome::Failed;
    } else if (!named || ::renameat(m_folder, m_name.constData(), m_folder, target.constData()) != 0) {
        // Not allowed here (sticky folder, append-only file, no way to name a
        // nameless file): the file itself may still be writable.
        return errno == EPERM || errno == EACCES || errno == ENOENT ? TOutcome::Refused : TOutcome::Failed;
    }
    m_name.clear();
    return TOutcome::Done;
}

bool SyncFolder(int folder)
{
    return ::fsync(folder) == 0 || errno == EBADF || errno == EINVAL;
}

bool WriteInPlace(const QByteArray &file, qint64 size, const TImageWriter &writeImage)
{
    // No O_TRUNC: nothing changes before the image is ready and has room.
    TFd fd(OpenInPlace(AT_FDCWD, file, 0));
    struct stat st { };
    if (fd.Get() < 0 || FileKindOf(fd.Get(), &st) != TFileKind::Regular)
        return false;
    return WriteInto(fd.Get(), st, size, writeImage) && fd.Close();
}

TOutcome WriteInPlaceAt(int folder, const TReadState &read, qint64 size, const TImageWriter &writeImage)
{
    if (const TOutcome checked = CheckUnchanged(folder, read); checked != TOutcome::Done)
        return checked;
    TFd fd(OpenInPlace(folder, NameOf(read.File), O_NOFOLLOW));
    if (fd.Get() < 0)
        return errno == ELOOP || errno == ENOENT ? TOutcome::Changed : TOutcome::Failed;
    // The file opened is the one just checked.
    struct stat st { };
    if (::fstat(fd.Get(), &st) != 0)
        return TOutcome::Failed;
    if (!SameAsRead(st, read))
        return TOutcome::Changed;
    if (!S_ISREG(st.st_mode))
        return TOutcome::Failed;
    return WriteInto(fd.Get(), st, size, writeImage) && fd.Close() ? TOutcome::Done : TOutcome::Failed;
}

}  // namespace kivee::file_replace
