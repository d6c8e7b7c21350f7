// The whole of a small input (a patch, a JSON file) read into memory: a
// regular file or a stream (pipe, FIFO, process substitution, standard input
// as "-"), up to a bound, so that an endless or huge input ends in a message
// rather than in exhausted memory. The bytes are read, never mapped: a file
// cut short by another program meanwhile is then simply shorter.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kivee {

// Inputs read whole are refused past this size.
constexpr qint64 WholeInputLimit = qint64(256) << 20;

struct TWholeInput {
    QByteArray Bytes;
    QString Error;  // empty when the whole input was read
};

// Reads `name` ("-": standard input) to its end. Error is the system's
// reason when it cannot be opened or read, or says that it is larger than
// `limit` bytes; nothing past the limit is read.
TWholeInput ReadWholeInput(const QString &name, qint64 limit = WholeInputLimit);

}  // namespace kivee
