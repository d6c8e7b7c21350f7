// The display text of property values.
#pragma once

#include "entity/EntityTree.h"

#include <QByteArray>

namespace kivee {

// "0A1B2C3D" -> "0A 1B 2C 3D".
QByteArray HexPairs(const QByteArray &digits);
// The hex pairs of the first `count` 4-byte groups of `value`, joined by `separator`.
QByteArray HexWords(const QByteArray &value, const QByteArray &separator, int count);
// The text shown in the Value column for a record (a byte string, Windows-1252).
QByteArray FormatValue(const TKIVRec &rec);
// The same text without an allocation per call, for loops over many records:
// built in `buffer`, whose capacity is reused, or for a string the value itself.
const QByteArray &FormatValueInto(const TKIVRec &rec, QByteArray &buffer);

}  // namespace kivee
