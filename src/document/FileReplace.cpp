#include "FileReplace.h"

#include "common.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kivee {

namespace {

using TImageWriter = std::function<bool(QIODevice &)>;

// A descriptor closed at the end of its scope.
struct TFd {
    int fd;
    explicit TFd(int f) : fd(f) {}
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    ~TFd() { Close(); }
    // False when close reports an error: a write that did not reach the file.
    bool Close()
    {
        const int f = fd;
        fd = -1;
        return f < 0 || ::close(f) == 0;
    }
};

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
// device has failed for good.
class TFdDevice : public QIODevice {
public:
    explicit TFdDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    // The bytes written, or -1 after a failed write.
    qint64 Written() const { return m_failed ? -1 : m_written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (m_failed || !WriteAll(m_fd, data, len, -1)) {
            m_failed = true;
            return -1;
        }
        m_written += len;
        return len;
    }

private:
    int m_fd;
    qint64 m_written = 0;
    bool m_failed = false;
};

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray &path) { return path.mid(path.lastIndexOf('/') + 1); }

// The file a chain of symbolic links at `path` ends at, which need not exist;
// empty for a loop or an unreadable link.
QByteArray FollowLinks(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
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

// An extended-attribute list or value through `get`, asked for its size
// first and asked again while it grows under the reader.
bool ReadXattr(const std::function<ssize_t(char *, size_t)> &get, QByteArray &out)
{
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
// removed.
bool CopyXattrs(const QByteArray &from, int to)
{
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
    }
    for (const QByteArray &name : toNames)
        if (!fromNames.contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return false;
    return true;
}

// A new file in the folder: nameless until it is complete where the file
// system can do that, so a crash leaves nothing behind; otherwise under a
// short random name, removed again unless it took the target's place.
class TTemporary {
public:
    TTemporary(int folder, mode_t mode) : m_folder(folder)
    {
        m_fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return;
        for (int tries = 0; tries < 100; ++tries) {
            const QByteArray name = TemporaryName();
            m_fd = ::openat(folder, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
            if (m_fd >= 0)
                m_name = name;
            if (m_fd >= 0 || errno != EEXIST)
                return;
        }
    }
    TTemporary(const TTemporary &) = delete;
    TTemporary &operator=(const TTemporary &) = delete;
    ~TTemporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    int Fd() const { return m_fd; }

    // Names the complete file, where it has no name yet, and renames it over
    // `target`. On failure errno tells why.
    bool RenameOver(const QByteArray &target)
    {
        if (m_name.isEmpty()) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
            for (int tries = 0; tries < 100 && m_name.isEmpty(); ++tries) {
                const QByteArray name = TemporaryName();
                if (::linkat(AT_FDCWD, self.constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                    m_name = name;
                else if (errno != EEXIST)
                    return false;
            }
            if (m_name.isEmpty())
                return false;
        }
        if (::renameat(m_folder, m_name.constData(), m_folder, target.constData()) != 0)
            return false;
        m_name.clear();
        return true;
    }

private:
    int m_folder;
    int m_fd = -1;
    QByteArray m_name;
};

enum class TOutcome { Done, Failed, Refused };

// The image into a new file that takes the place of the old one (`old`, or
// none) once it is whole and on disk. Refused, with the old file untouched,
// where the new file cannot be made the old one's equal or may not replace it.
TOutcome ReplaceByRename(const QByteArray &file, const struct stat *old, qint64 size, const TImageWriter &writeImage)
{
    const QByteArray folderPath = FolderOf(file);
    TFd folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)  // a folder one may write but not list
        folder.fd = ::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd < 0)
        return TOutcome::Refused;
    TTemporary temp(folder.fd, old ? 0600 : 0666);
    if (temp.Fd() < 0)
        return TOutcome::Refused;
    // The owner first: a refusal then costs no writing.
    if (old && ::fchown(temp.Fd(), old->st_uid, old->st_gid) != 0)
        return TOutcome::Refused;

    TFdDevice device(temp.Fd());
    if (!writeImage(device) || device.Written() != size)
        return TOutcome::Failed;

    // Attributes and mode after the bytes: a write clears file capabilities
    // (and, for an ordinary user, setuid and setgid), setting an ACL can
    // clear setgid, and the mode last gives the ACL mask the old group bits.
    if (old) {
        struct stat now {};
        if (!CopyXattrs(file, temp.Fd()) || ::fchmod(temp.Fd(), old->st_mode & 07777) != 0
            || ::fstat(temp.Fd(), &now) != 0 || now.st_uid != old->st_uid || now.st_gid != old->st_gid
            || (now.st_mode & 07777) != (old->st_mode & 07777))
            return TOutcome::Refused;
    }
    if (::fsync(temp.Fd()) != 0)
        return TOutcome::Failed;
    if (!temp.RenameOver(NameOf(file))) {
        // Not allowed here (sticky folder, append-only file, no way to name a
        // nameless file): the file itself may still be writable.
        const bool refused = errno == EPERM || errno == EACCES || errno == ENOENT;
        return old && refused ? TOutcome::Refused : TOutcome::Failed;
    }
    // The rename on disk too. A folder opened only as a path cannot be
    // synced, and some file systems cannot sync folders.
    if (::fsync(folder.fd) != 0 && errno != EBADF && errno != EINVAL)
        return TOutcome::Failed;
    return TOutcome::Done;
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
    if (err != EOPNOTSUPP && err != EINVAL)
        return false;
    // The file system cannot reserve: zeros past the old end take the room.
    static const QByteArray zeros(1 << 20, '\0');
    for (qint64 at = oldSize; at < size; at += zeros.size())
        if (!WriteAll(fd, zeros.constData(), std::min<qint64>(zeros.size(), size - at), at))
            return false;
    return true;
}

// The image written over the file's own bytes.
bool WriteInPlace(const QByteArray &file, qint64 size, const TImageWriter &writeImage)
{
    // No O_TRUNC: nothing changes before the image is ready and has room.
    TFd fd(::open(file.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (fd.fd < 0 || FileKindOf(fd.fd, &st) != TFileKind::Regular)
        return false;
    QByteArray image;
    image.reserve(size);
    {
        QBuffer buffer(&image);
        if (!buffer.open(QIODevice::WriteOnly) || !writeImage(buffer) || image.size() != size)
            return false;
    }
    if (!Reserve(fd.fd, st.st_size, size)) {
        // What the reservation added goes again; the old bytes were not touched.
        const bool shortened = ::ftruncate(fd.fd, st.st_size) == 0;
        Q_UNUSED(shortened);
        return false;
    }
    if (!WriteAll(fd.fd, image.constData(), size, 0) || ::ftruncate(fd.fd, off_t(size)) != 0)
        return false;
    // A write by an ordinary user clears setuid and setgid; the owner may set
    // them again, anyone else may not (and gets no failure for it).
    struct stat now {};
    const bool modeSet = ::fstat(fd.fd, &now) == 0 && now.st_mode != st.st_mode
        && ::fchmod(fd.fd, st.st_mode & 07777) == 0;
    return (modeSet ? ::fsync(fd.fd) : ::fdatasync(fd.fd)) == 0 && fd.Close();
}

} // namespace

bool ReplaceFileContents(const QString &path, qint64 size, const std::function<bool(QIODevice &)> &writeImage)
{
    const QByteArray file = FollowLinks(QFile::encodeName(path));
    if (size < 0 || NameOf(file).isEmpty())
        return false;
    struct stat st {};
    const TFileKind kind = FileKindOf(file, &st);
    if (kind == TFileKind::Missing)
        return ReplaceByRename(file, nullptr, size, writeImage) == TOutcome::Done;
    // Only a regular file, and only one this process may write: a device or
    // FIFO is not swapped for a file, nor written into (that can block).
    if (kind != TFileKind::Regular || ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0)
        return false;
    // A file with other names must stay the file those names see.
    if (st.st_nlink == 1) {
        const TOutcome outcome = ReplaceByRename(file, &st, size, writeImage);
        if (outcome != TOutcome::Refused)
            return outcome == TOutcome::Done;
    }
    return WriteInPlace(file, size, writeImage);
}

} // namespace kivee
