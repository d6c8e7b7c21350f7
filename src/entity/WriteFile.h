// The entity file writer.
#pragma once

#include "EntityTree.h"
#include "FileReport.h"
#include "files/FileReplace.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace kivee {

// What a save did, and what to report when it failed.
struct TSaveResult {
    TSaveOutcome Outcome = TSaveOutcome::Failed;
    // After a failure: "Could not write file!" with the error sound, the
    // file and the system's reason.
    TFileReport Report;
};

// Writes the tree to the file, which stays the same file (owner, mode,
// attributes, other names: ReplaceFileContents). An existing file keeps its
// bytes after a failure unless it came while the file was written in place.
// With `loaded`, only the very file it describes is replaced, and only while
// it is as it was then (ReplaceReadFile); `path` is then the name it was
// loaded by.
TSaveResult SaveEntityFile(const TKIVArr &tree, const QString &path, const TReadState *loaded = nullptr);
// Every length and count of the file is a 32-bit signed field. A tree with a
// record whose name, value, nested block or list of records is longer than
// its field can say is not written: the writer fails and names the record.

// Why a save leaves a record of the tree out of the file.
enum class TDropReason {
    Unnamed,  // a record without a name
    BelowValue,  // below a property whose type holds no nested block (a block that followed a list)
    BelowActor,  // below an "<actor>" block record, which holds no records
    BesideBlock,  // beside the "<actor>" or "<attribs>" block a nested block holds alone
    BelowAttribs,  // below an "<attribs>" block, not one of its derived records in its place
};

// Calls `dropped` for each record of the tree a save leaves out, by the
// writer's own walk: the outermost of them (nothing below one is visited),
// in the order of the file.
void ForEachDroppedRecord(const TKIVArr &tree, const std::function<void(const TKIVRec &, TDropReason)> &dropped);

// The payload an "<attribs>" block record is written with: its Value, with
// the derived records' values (which carry the edits) in their slots.
QByteArray AttribsPayloadAsWritten(const TKIVRec &rec);

// The size field of a counted string or nested block of `length` bytes: the
// length plus 4; empty when that does not fit the field.
std::optional<qint32> CountedSizeField(qint64 length);

// The file image of a tree streamed into a device that can seek, in one pass
// (figures that precede what they measure are filled in afterwards); false
// when a write failed or a record is too large, which `tooLarge` then gets.
bool WriteImage(const TKIVArr &arr, QIODevice &to, const TKIVRec **tooLarge = nullptr);

// The file image of a tree whose size is known before a byte is written, in
// two passes over it: the constructor counts every length and count that
// precedes what it measures, then the image is written in one stream. The
// tree must not change in between.
class TImage {
public:
    explicit TImage(const TKIVArr &arr);
    qint64 Size() const { return m_size; }
    // The record too large to be written, if any: then nothing is written.
    const TKIVRec *TooLarge() const { return m_tooLarge; }
    // Streams the image into the device through a 1 MB buffer; false when a
    // write failed.
    bool WriteTo(QIODevice &to);
    // False when the sink got other bytes than were counted.
    template <class Sink> bool Write(Sink &sink);

private:
    const TKIVArr &m_arr;
    std::vector<qint32> m_known;
    qint64 m_size = 0;
    const TKIVRec *m_tooLarge = nullptr;
};

// The byte image of an array's records, recursively: the file image of a
// tree. Properties at the top (from a file that began with an "<esh>" block)
// are written inside an "<esh>" block. Empty when a record is too large,
// which `tooLarge` then gets.
std::optional<QByteArray> SerialiseTree(const TKIVArr &arr, const TKIVRec **tooLarge = nullptr);
// The same for a tree known to fit its fields.
QByteArray SerialiseArray(const TKIVArr &arr);

}  // namespace kivee
