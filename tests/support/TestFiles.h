// Files on disk for the tests: whole-file writes and reads, and inode flags
// that make a file or folder refuse changes even to root.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kivee::test {

inline bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The file's bytes, or `unreadable` when it cannot be opened.
inline QByteArray ReadFileBytes(const QString &path, const QByteArray &unreadable = QByteArray())
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : unreadable;
}

// Adds or removes an inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL); false where
// the file system has no such flags.
inline bool SetInodeFlag(const QString &path, int flag, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | flag : flags & ~flag;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// An inode flag for the lifetime of the object.
struct InodeFlag {
    QString Path;
    int Flag;
    bool Set;
    InodeFlag(const QString &path, int flag) : Path(path), Flag(flag), Set(SetInodeFlag(path, flag, true)) { }
    InodeFlag(const InodeFlag &) = delete;
    InodeFlag &operator=(const InodeFlag &) = delete;
    ~InodeFlag()
    {
        if (Set)
            SetInodeFlag(Path, Flag, false);
    }
};

}  // namespace kivee::test
