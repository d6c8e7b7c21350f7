// What a name or a descriptor refers to, and whether this process may write
// a file: the checks made before a file is read or saved over.
#pragma once

#include <QByteArray>

struct stat;

namespace kivee {

// What a file name (links followed) or an open descriptor refers to. Only a
// regular file is read or saved over: a FIFO or a device could block or never
// end. `st`, when given, receives what the system reported.
enum class TFileKind { Missing, Regular, Other };
TFileKind FileKindOf(const QByteArray &encodedName, struct stat *st = nullptr);
TFileKind FileKindOf(int fd, struct stat *st = nullptr);
// What a stat, lstat or fstat that returned `statResult` (errno still set
// by it) and filled `st` says.
TFileKind FileKindFromStat(int statResult, const struct stat &st);
// Whether this process may write the file (links followed), as a save asks:
// with its effective ids. False for a file on a read-only mount or one marked
// immutable, even for root.
bool MayWriteFile(const QByteArray &encodedName);

}  // namespace kivee
