#include "WholeInput.h"

#include "platform/Dialogs.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivee {

namespace {

QString TooLarge(qint64 limit)
{
    if (limit % (1 << 20) == 0)
        return QStringLiteral("larger than %1 MB, not read").arg(limit >> 20);
    return QStringLiteral("larger than %1 bytes, not read").arg(limit);
}

// Reads the descriptor to its end into `in`. `expected` is the size the
// system reports for a regular file (the first buffer holds it and one byte
// more, to see the end), -1 for a stream.
void ReadToEnd(int fd, qint64 expected, qint64 limit, TWholeInput &in)
{
    constexpr qint64 streamStart = 64 * 1024;
    QByteArray buffer(std::min(limit + 1, expected >= 0 ? expected + 1 : streamStart), Qt::Uninitialized);
    qint64 at = 0;
    for (;;) {
        if (at > limit) {
            in.Error = TooLarge(limit);
            return;
        }
        if (at == buffer.size())
            buffer.resize(std::min(limit + 1, std::max(2 * at, streamStart)));
        const ssize_t n = ::read(fd, buffer.data() + at, size_t(buffer.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            in.Error = SystemReason(errno);
            return;
        }
        if (n == 0)
            break;
        at += n;
    }
    buffer.truncate(at);
    in.Bytes = std::move(buffer);
}

}  // namespace

TWholeInput ReadWholeInput(const QString &name, qint64 limit)
{
    TWholeInput in;
    if (name == QLatin1String("-")) {
        ReadToEnd(STDIN_FILENO, -1, limit, in);
        return in;
    }
    // A FIFO's open waits for its writer, as any reader of a FIFO does.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        in.Error = SystemReason(errno);
        return in;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        in.Error = SystemReason(errno);
    else if (S_ISREG(st.st_mode) && st.st_size > limit)
        in.Error = TooLarge(limit);
    else
        ReadToEnd(fd, S_ISREG(st.st_mode) ? qint64(st.st_size) : -1, limit, in);
    ::close(fd);
    return in;
}

}  // namespace kivee
