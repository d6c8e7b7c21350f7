// The entity file writer.
#pragma once

#include "FileReplace.h"
#include "common.h"

#include <QString>

#include <vector>

class QIODevice;

namespace kivee {

// Writes EntityData to the file, which stays the same file (owner, mode,
// attributes, other names: ReplaceFileContents). On any failure the error
// sound and "Could not write file!" are given and IOFailed is set; an existing
// file keeps its bytes unless the failure came while it was written in place.
// With `loaded`, only the very file it describes is replaced, and only while
// it is as it was then (ReplaceReadFile); `path` is then the name it was
// loaded by. Returns what happened.
TSaveOutcome SaveEntityFile(const QString &path, const TReadState *loaded = nullptr);

// The file image of a tree streamed into a device that can seek, in one pass
// (figures that precede what they measure are filled in afterwards); false
// when a write failed.
bool WriteImage(const TKIVArr &arr, QIODevice &to);

// The file image of a tree whose size is known before a byte is written, in
// two passes over it: the constructor counts every length and count that
// precedes what it measures, then the image is written in one stream. The
// tree must not change in between.
class TImage {
public:
    explicit TImage(const TKIVArr &arr);
    qint64 Size() const { return m_size; }
    // Streams the image into the device through a 1 MB buffer; false when a
    // write failed.
    bool WriteTo(QIODevice &to);
    // False when the sink got other bytes than were counted.
    template <class Sink>
    bool Write(Sink &sink);

private:
    const TKIVArr &m_arr;
    std::vector<qint32> m_known;
    qint64 m_size = 0;
};

// The byte image of an array's records, recursively: the file image of a
// tree. Properties at the top (from a file that began with an "<esh>" block)
// are written inside an "<esh>" block.
QByteArray SerialiseArray(const TKIVArr &arr);

} // namespace kivee
