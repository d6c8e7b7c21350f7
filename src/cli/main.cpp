// kivee-ent: check, dump and convert entity files from the command line.
#include "Commands.h"
#include "Version.h"

#include "platform/StandardStreams.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    kivee::KeepStandardStreams();
    // Past a file size limit a write then fails like one to a full disk and
    // the save reports it, instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kivee-ent"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIVEE_VERSION));

    const int status = kivee::cli::Dispatch(argc, argv);
    // The tree of a large file takes longer to free than to read, and the
    // process is ending: its memory goes back to the system whole.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
