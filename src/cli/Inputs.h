// The files a command over many files works on, and loading each of them
// into a tree of its own.
#pragma once

#include "entity/EntityTree.h"
#include "entity/ReadFile.h"
#include "files/FileReplace.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <sys/stat.h>

namespace kivee::cli {

class CommandReporting;

struct EntityFiles {
    QStringList Files;  // in the order given; a folder's files sorted by path
    // For each of Files: seen as a regular file (a link's target) while
    // listing, so opening it can neither block nor wake a device.
    QList<bool> Regular;
    // Inputs that failed already, each named on standard error: an argument
    // that cannot be asked for or a folder that cannot be read, and every
    // file in a folder whose name is not valid UTF-8.
    int Failed = 0;
};

// Each argument that is a folder gives every file below it whose name ends
// in ".ent" in any case; any other argument is taken as a file. Symbolic
// links to folders are not followed below the arguments. A name that is not
// valid UTF-8 could not be named to the loader (it would decode to another
// name): it is reported and counted as failed, as on the command line.
EntityFiles ExpandInputs(const QStringList &inputs);

// Loads `file` into a tree of its own, opened as `openFor` says, as the editor
// loads it (bytes that give no record are no entity file); a file that fails
// is reported through `reporting` ("FILE: message" on standard error) and
// gives nothing.
std::optional<TKIVArr> LoadTree(const QString &file, const CommandReporting &reporting, TOpenFor openFor);

// The real path of `name` (every symbolic link resolved, "." and ".."
// gone); empty when it cannot be found.
QByteArray RealPath(const QString &name);
// Whether the real path `path` is `folder` or lies below it.
bool IsInsideFolder(const QByteArray &path, const QByteArray &folder);

// Loads `file`, found below the folder whose real path is `realFolder`, as
// the editor loads a file: a regular file only, opened without blocking,
// read as the reader reads it, and refused as "Not a valid entity file!"
// when its bytes give no record. A symbolic link that leads out of that
// folder is not followed. A file that fails is reported through `reporting`
// and gives nothing. With `image`, the bytes read: the whole file, for a copy.
std::optional<TKIVArr> LoadInsideFolder(const QString &file, const QByteArray &realFolder,
                                        const CommandReporting &reporting, QByteArray *image = nullptr);

// A file of the inputs, read for a search or a change: opened once, it tells
// which file it is (two names of one file are one) and loads as LoadTree
// does, for reading. Only a file the listing saw as a regular file is opened
// ahead of its load; any other is asked for and loaded by its name.
//
// Read for a change, a file's symbolic links are followed once, as it is
// opened, and it tells which file was read and as it was (ReadState), so
// that the save replaces that very file and only while it is unchanged.
enum class TReadFor { Search, Change };

class InputFile {
public:
    InputFile(const QString &path, bool regular, TReadFor readFor = TReadFor::Search);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // The file's device and inode; false when the file cannot be asked.
    bool Identity(dev_t &device, ino_t &inode) const;
    std::optional<TKIVArr> Load(const CommandReporting &reporting);
    // After a load for a change: the file read, or none when it was not read
    // through one open of it or changed while it was read.
    const std::optional<TReadState> &ReadState() const { return m_read; }

private:
    // Whether the file is still the one opened, as it was, after the loader
    // read it by its name.
    bool StillAsOpened(int fd) const;

    QString m_path;
    std::optional<TReadState> m_read;
    int m_fd = -1;
    bool m_known = false;  // m_stat holds what the system said
    struct stat m_stat { };
};

// Loads the two files a comparison needs, for reading, into `a` and `b`; false, after the
// loader's messages, when either fails.
bool LoadTwoTrees(const QStringList &files, TKIVArr &a, TKIVArr &b);

}  // namespace kivee::cli
