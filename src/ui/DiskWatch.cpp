#include "DiskWatch.h"

#include "entity/EntityTree.h"
#include "files/FileKind.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kivee {

namespace {

qint64 Nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

TDiskWatch::TDiskWatch(QObject *parent) : QObject(parent)
{
    Settle.setSingleShot(true);
    Settle.setInterval(150);
    connect(&Settle, &QTimer::timeout, this, &TDiskWatch::Check);
    // The folder too: a program that saves by writing a new file and renaming
    // it over the old one replaces the file the watch was on.
    connect(&Watcher, &QFileSystemWatcher::fileChanged, &Settle, qOverload<>(&QTimer::start));
    connect(&Watcher, &QFileSystemWatcher::directoryChanged, &Settle, qOverload<>(&QTimer::start));
}

TFileStamp TDiskWatch::StampOf(const QString &path)
{
    struct stat st { };
    TFileStamp stamp;
    if (path.isEmpty() || FileKindOf(QFile::encodeName(path), &st) == TFileKind::Missing)
        return stamp;
    stamp.Exists = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = qint64(st.st_size);
    stamp.ModifiedNs = Nanoseconds(st.st_mtim);
    stamp.StatusChangedNs = Nanoseconds(st.st_ctim);
    return stamp;
}

void TDiskWatch::Track(const QString &path)
{
    Track(path, StampOf(path));
}

void TDiskWatch::Track(const QString &path, const TFileStamp &asRead)
{
    Stop();
    File = path;
    Noted = asRead;
    Reported = Noted;
    WatchPaths();
    // A change made while the file was read is reported now.
    if (StampOf(path) != Noted)
        Settle.start();
}

void TDiskWatch::Stop()
{
    Settle.stop();
    if (!Watcher.files().isEmpty())
        Watcher.removePaths(Watcher.files());
    if (!Watcher.directories().isEmpty())
        Watcher.removePaths(Watcher.directories());
    File.clear();
    Noted = Reported = TFileStamp();
    Paused = false;
}

void TDiskWatch::Pause()
{
    Paused = true;
}

void TDiskWatch::Resume()
{
    Paused = false;
    WatchPaths();
    Settle.start();
}

bool TDiskWatch::ChangedOnDisk() const
{
    return !File.isEmpty() && StampOf(File) != Noted;
}

void TDiskWatch::WatchPaths()
{
    if (File.isEmpty())
        return;
    // A file replaced by a rename is a new file: the watch on the old one is gone.
    if (!Watcher.files().contains(File) && QFileInfo::exists(File))
        Watcher.addPath(File);
    const QString folder = QFileInfo(File).absolutePath();
    if (!Watcher.directories().contains(folder))
        Watcher.addPath(folder);
}

void TDiskWatch::Check()
{
    if (Paused || File.isEmpty())
        return;
    WatchPaths();
    const TFileStamp now = StampOf(File);
    if (now == Noted || now == Reported)
        return;
    Reported = now;
    Q_EMIT Changed(!now.Exists);
}

}  // namespace kivee
