// The whole of an input (a patch, a JSON file) read into memory: a regular
// file whatever its size, or a stream (pipe, FIFO, process substitution,
// standard input as "-") up to a bound, so that an endless stream ends in a
// message rather than in exhausted memory. The bytes are read, never mapped:
// a file cut short by another program meanwhile is then simply shorter.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kivee {

// The bound of a stream: half the memory the program may use (the machine's
// memory, or a lower limit set on the process's address space or data), in
// whole megabytes. A reader of such an input holds its bytes and a copy of
// them (the JSON reader's padded one) besides what it makes of them, so no
// larger input could be read to the end anyway; and an endless stream such
// as /dev/zero stops there, before memory runs out.
qint64 StreamInputLimit();

struct TWholeInput {
    QByteArray Bytes;
    QString Error;  // empty when the whole input was read
};

// Reads `name` ("-": standard input) to its end. Error is the system's
// reason when it cannot be opened or read, or, for a stream, says that it is
// larger than `streamLimit` bytes; nothing past the limit is read. A regular
// file is read whatever its size.
TWholeInput ReadWholeInput(const QString &name, qint64 streamLimit = StreamInputLimit());

}  // namespace kivee
