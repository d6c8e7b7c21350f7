// ApplyChanges (set, patch apply) run in a child process, its output caught,
// with a hook between its two phases: a test changes files there as another
// program would between the read and the save.
#pragma once

#include "cli/ChangeSet.h"
#include "support/KiveeEnt.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kivee::test {

inline KiveeEntResult ApplyInChild(const QStringList &inputs, const std::vector<cli::ValueChange> &changes,
                                   const cli::ChangeOptions &options, const std::function<void()> &between)
{
    KiveeEntResult r;
    QTemporaryDir streams;
    const QByteArray out = QFile::encodeName(streams.filePath(QStringLiteral("out")));
    const QByteArray err = QFile::encodeName(streams.filePath(QStringLiteral("err")));
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0)
        return r;
    if (child == 0) {
        const int o = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
            ::_exit(127);
        cli::SetBetweenPhasesHook(between);
        const int code = cli::ApplyChanges(inputs, changes, options);
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return r;
    r.Code = WEXITSTATUS(status);
    QFile o(QFile::decodeName(out)), e(QFile::decodeName(err));
    if (o.open(QIODevice::ReadOnly))
        r.Out = o.readAll();
    if (e.open(QIODevice::ReadOnly))
        r.Err = e.readAll();
    return r;
}

}  // namespace kivee::test
