// Whether saving a loaded tree unchanged would give back the file it came from.
#pragma once

#include "EntityTree.h"

#include <QString>

#include <optional>

namespace kivee {

struct TImageDifference {
    qint64 FileSize = 0;  // M: the bytes of the file on disk
    qint64 ChangedBytes = 0;  // N: of those, the ones a save would not keep as they are (0: identical)
};

// Compares the image that saving `tree` would write with the file at `path`,
// streaming, without a second image in memory. The changed bytes are the file's
// bytes outside the longest common start and end of the two images. Empty when
// the file cannot be read.
std::optional<TImageDifference> CompareSavedImage(const QString &path, const TKIVArr &tree);

}  // namespace kivee
