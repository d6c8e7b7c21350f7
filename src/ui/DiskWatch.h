// The open file on disk: how it was when the document last matched it (read
// or saved), and a watch that tells when another program changes it.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <sys/types.h>

namespace kivee {

// What tells one state of a file from another without reading it.
struct TFileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 StatusChangedNs = 0;
    bool operator==(const TFileStamp &) const = default;
};

class TDiskWatch : public QObject {
    Q_OBJECT
public:
    explicit TDiskWatch(QObject *parent = nullptr);

    // The file as it is now.
    static TFileStamp StampOf(const QString &path);

    // Notes the file as it is now and watches it from here on.
    void Track(const QString &path);
    // The same for a file read when it was `asRead`: a change since shows.
    void Track(const QString &path, const TFileStamp &asRead);
    // Watches nothing: no document.
    void Stop();
    // For the editor's own writes: nothing is reported until Track notes
    // the written file, or Resume goes back to the file noted before.
    void Pause();
    void Resume();

    const QString &Path() const { return File; }
    // True when the file is no longer as noted: written, replaced or removed
    // since. False while nothing is tracked.
    bool ChangedOnDisk() const;

Q_SIGNALS:
    // Another program changed, replaced or removed the tracked file; once
    // for each state of the file that differs from the noted one.
    void Changed(bool removed);

private:
    void Check();
    void WatchPaths();

    QFileSystemWatcher Watcher;
    // A program writes a file in several steps: the check waits for a pause.
    QTimer Settle;
    QString File;
    TFileStamp Noted;
    TFileStamp Reported;
    bool Paused = false;
};

}  // namespace kivee
