// New contents for many files at once, each kept the same file as
// ReplaceFileContents keeps one, without one disk flush per file.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

class QIODevice;

namespace kivee {

struct TBatchFile {
    QString Path;
    qint64 Size = 0;
    // Writes exactly the image into the device; false on failure.
    std::function<bool(QIODevice &)> WriteImage;
};

// Saves every file of `files`: each image goes into a new file beside its
// target, all of them are made durable together (one syncfs for each file
// system), then each is renamed over its target and each folder synced. A
// crash or kill at any moment leaves each target its old bytes or its new
// ones, whole. A file that cannot be replaced by a new one (other hard links,
// a folder that takes no new names, an owner the new file cannot be given)
// is written into itself after that, as ReplaceFileContents does.
//
// A kill leaves no temporary file where the file system makes nameless
// ones (O_TMPFILE), except one that fell between naming a complete
// temporary and renaming it: that one holds the whole new image under a
// ".kivee-" name. Elsewhere named temporaries of a killed run stay.
//
// `step` is called once per file, after its image is written. Returns, for
// each file in order, whether it now holds its new image; a file that failed
// keeps its old bytes unless the failure came while it was written in place.
std::vector<bool> ReplaceManyFileContents(const std::vector<TBatchFile> &files,
                                          const std::function<void()> &step = {});

} // namespace kivee
