// The entity file writer.
#pragma once

#include "common.h"

#include <QString>

namespace kivee {

// Writes EntityData to the file. The file is replaced only once the whole
// image has been written; on any failure the error sound and "Could not write
// file!" are given, IOFailed is set, and an existing file keeps its bytes.
void SaveEntityFile(const QString &path);

// The byte image of an array's records, recursively: the file image of a
// tree. Properties at the top (from a file that began with an "<esh>" block)
// are written inside an "<esh>" block.
QByteArray SerialiseArray(const TKIVArr &arr);

} // namespace kivee
