#include "WholeInput.h"

#include "platform/Dialogs.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivee {

namespace {

constexpr qint64 MB = qint64(1) << 20;

QString TooLarge(qint64 limit)
{
    if (limit % MB == 0)
        return QStringLiteral("larger than %1 MB, not read").arg(limit / MB);
    return QStringLiteral("larger than %1 bytes, not read").arg(limit);
}

// Reads the descriptor to its end into `in`. `expected` is the size the
// system reports for a regular file (the first buffer holds it and one byte
// more, to see the end), -1 for a stream; `limit` is the most a stream may
// hold, -1 for none.
void ReadToEnd(int fd, qint64 expected, qint64 limit, TWholeInput &in)
{
    constexpr qint64 streamStart = 64 * 1024;
    // One byte past the limit shows that the input goes on.
    const qint64 most = limit >= 0 ? limit + 1 : std::numeric_limits<qsizetype>::max();
    QByteArray buffer(std::min(most, expected >= 0 ? expected + 1 : streamStart), Qt::Uninitialized);
    qint64 at = 0;
    for (;;) {
        if (limit >= 0 && at > limit) {
            in.Error = TooLarge(limit);
            return;
        }
        if (at == buffer.size()) {
            // Exactly that size: a resize alone would round it up.
            const qint64 next = std::min(most, std::max(2 * at, streamStart));
            buffer.reserve(next);
            buffer.resize(next);
        }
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

qint64 StreamInputLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // Without an answer from the system, the memory of a small machine.
    qint64 memory = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : qint64(1) << 32;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < rlim_t(memory))
            memory = qint64(limit.rlim_cur);
    }
    return std::max(MB, memory / 2 / MB * MB);
}

TWholeInput ReadWholeInput(const QString &name, qint64 streamLimit)
{
    TWholeInput in;
    if (name == QLatin1String("-")) {
        ReadToEnd(STDIN_FILENO, -1, streamLimit, in);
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
    else if (S_ISREG(st.st_mode))
        ReadToEnd(fd, qint64(st.st_size), -1, in);
    else
        ReadToEnd(fd, -1, streamLimit, in);
    ::close(fd);
    return in;
}

}  // namespace kivee
