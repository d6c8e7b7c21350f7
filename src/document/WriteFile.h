// The entity file writer.
#pragma once

#include "common.h"

#include <QString>

namespace kivee {

// Writes EntityData to the file. The file is replaced only once the whole
// image has been written; on any failure the error sound and "Could not write
// file!" are given, IOFailed is set, and an existing file keeps its bytes.
void SaveEntityFile(const QString &path);

// The byte image of an array's records, recursively.
QByteArray SerialiseArray(const TKIVArr &arr);

} // namespace kivee
