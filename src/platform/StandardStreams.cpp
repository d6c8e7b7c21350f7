/*
 * Fills any closed standard descriptor with /dev/null at start, and remembers whether standard
 * output was one of them.
 */
#include "StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kivee {

namespace {

bool OutputClosed = false;

bool IsClosed(int fd)
{
    return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

void OpenNull(int fd, int flags)
{
    const int null = ::open("/dev/null", flags | O_CLOEXEC);
    // Since open takes the lowest free number, it may return `fd` itself; that descriptor is then
    // kept, with close-on-exec cleared.
    if (null < 0 || null == fd) {
        if (null == fd)
            ::fcntl(fd, F_SETFD, 0);  // as a standard stream is: kept across exec
        return;
    }
    ::dup2(null, fd);
    ::close(null);
}

}  // namespace

void KeepStandardStreams()
{
    if (IsClosed(STDIN_FILENO))
        OpenNull(STDIN_FILENO, O_RDONLY);
    OutputClosed = IsClosed(STDOUT_FILENO);
    if (OutputClosed)
        OpenNull(STDOUT_FILENO, O_RDONLY);
    if (IsClosed(STDERR_FILENO))
        OpenNull(STDERR_FILENO, O_WRONLY);
}

bool StandardOutputWasClosed()
{
    return OutputClosed;
}

}  // namespace kivee
