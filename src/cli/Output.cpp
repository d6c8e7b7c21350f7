/*
 * Writing to standard output and reporting a failed write. PrintToStdout sends its failures
 * through OutputError, which another command can also call with its own name.
 */
#include "Output.h"

#include "platform/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kivee::cli {

int PrintToStdout(const QByteArray &text)
{
    const size_t size = size_t(text.size());
    // The flush makes a write error that is still held in the buffer show up here rather than
    // later at exit.
    if (std::fwrite(text.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        return OutputError(nullptr, errno);
    return 0;
}

int OutputError(const char *command, int error)
{
    // A closed standard output gets its own reason instead of the errno text.
    const char *reason = StandardOutputWasClosed() ? "standard output is closed" : std::strerror(error);
    if (command)
        std::fprintf(stderr, "kivee-ent %s: cannot write the output: %s\n", command, reason);
    else
        std::fprintf(stderr, "kivee-ent: cannot write the output: %s\n", reason);
    return 1;
}

}  // namespace kivee::cli
