// New contents for many files at once, each kept the same file as
// ReplaceFileContents keeps one, without one disk flush per file.
#pragma once

#include "FileReplace.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace kivee {

struct TBatchFile {
    QString Path;
    qint64 Size = 0;
    // Writes exactly the image into the device; false on failure.
    std::function<bool(QIODevice &)> WriteImage;
    // The file as it was read: only that very file, as it was then, is
    // replaced. Without it, what is at Path when the batch starts.
    std::optional<TReadState> Read;
};

enum class TBatchSaved {
    Saved,
    Failed,  // see ReplaceManyFileContents for what it keeps
    ChangedSinceRead,  // no longer the file read, or changed since: left alone
    NotWritten,  // the batch stopped before this file: untouched
};

struct TBatchResult {
    std::vector<TBatchSaved> Files;  // one for each file, in order
    // For each file that Failed, the errno of the call that failed (0 where
    // none tells).
    std::vector<int> Errors;
    // A file could not be written before any was replaced: none was, and
    // every temporary file is gone again.
    bool NothingChanged = false;
};

// Saves every file of `files`. First each image goes into a new file beside
// its target (the ".kivee-" temporary, nameless while it is held open where
// the file system makes such files), and all of them are made durable
// together (one syncfs for each file system). If any of them cannot be
// written, none is renamed, every temporary is removed and NothingChanged
// says so. Otherwise each is renamed over its target, each folder synced: a
// crash or kill at any moment leaves each target its old bytes or its new
// ones, whole. A file that cannot be replaced by a new one (other hard links,
// a folder that takes no new names, an owner the new file cannot be given) is
// written into itself last, after every rename, as ReplaceFileContents does;
// a failure there keeps that file's old bytes unless it came while the file
// was written, and the files renamed before stay new.
//
// Each target is checked just before it is replaced: in the folder it was
// found in, the very file read (a symbolic link at its name is never
// followed), with the size and times it had, and where those cannot tell, the
// same bytes. One that is not is left alone (ChangedSinceRead).
//
// Folders are opened one at a time and again for each step, compared with
// the one the file was found in. Temporaries are closed once written while
// more of them are open than half of the descriptors the process may hold: a
// kill then leaves them under their ".kivee-" names, as it leaves one that
// fell between being named and renamed.
//
// `step` is called once per file, after its image is written.
TBatchResult ReplaceManyFileContents(const std::vector<TBatchFile> &files, const std::function<void()> &step = {});

}  // namespace kivee
