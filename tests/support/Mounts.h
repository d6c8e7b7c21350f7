// A tmpfs of a given size mounted by a test (as root) on a fresh folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace kivee::test {

// Mounted on construction where the process may mount (Error says why not),
// unmounted again at the end.
struct TmpfsMount {
    QString Path;
    bool Mounted = false;
    QString Error;
    TmpfsMount(const QString &path, qint64 bytes) : Path(path)
    {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        Mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
        if (!Mounted)
            Error = QString::fromLocal8Bit(std::strerror(errno));
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;
    bool MakeReadOnly()
    {
        return ::mount("tmpfs", QFile::encodeName(Path).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~TmpfsMount()
    {
        if (Mounted)
            ::umount2(QFile::encodeName(Path).constData(), MNT_DETACH);
    }
};

}  // namespace kivee::test
