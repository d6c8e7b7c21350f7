// kivee-ent: check, dump and convert entity files from the command line.
#include "Commands.h"
#include "Version.h"

#include "platform/StandardStreams.h"

#include <QCoreApplication>

#include <csignal>

#include <sys/resource.h>

namespace {

// As many open files as the system allows this process: a save over many
// files holds a new file open for each until it is renamed, where it can.
void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    kivee::KeepStandardStreams();
    // Past a file size limit a write then fails like one to a full disk and
    // the save reports it, instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    RaiseOpenFileLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kivee-ent"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIVEE_VERSION));

    return kivee::cli::Dispatch(argc, argv);
}
