// The built kivee-ent run as users run it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <vector>

#include <unistd.h>

namespace kivee::test {

struct KiveeEntResult {
    int Code = -1;  // -1 when the process did not finish normally
    QByteArray Out;
    QByteArray Err;
};

// The built kivee-ent.
inline const QByteArray &KiveeEntPath()
{
    static const QByteArray path(KIVEE_ENT_PATH);
    return path;
}

// What a started program gave once it has ended; a program that does not end
// within a minute, or ends by a signal, is killed and reported so.
inline KiveeEntResult Finished(QProcess &p)
{
    KiveeEntResult r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        r.Err = "did not finish normally";
        return r;
    }
    r.Code = p.exitCode();
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

// Runs `program` (kivee-ent or a copy of it) with arguments given as the
// bytes it receives; `inChild` runs in the new process just before it starts
// (limits, closed streams, another user). QProcess passes its arguments as
// UTF-8 text, which cannot carry a name that is not valid UTF-8, so the child
// starts the program itself.
inline KiveeEntResult RunProgramBytes(const QByteArray &programPath, const QList<QByteArray> &args,
                                      const std::function<void()> &inChild = {})
{
    const char *program = programPath.constData();
    std::vector<char *> argv{const_cast<char *>(program)};
    for (const QByteArray &arg : args)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);

    QProcess p;
    p.setChildProcessModifier([&] {
        if (inChild)
            inChild();
        ::execv(program, argv.data());
        ::_exit(127);
    });
    p.start(QFile::decodeName(programPath), QStringList());
    return Finished(p);
}

inline KiveeEntResult RunKiveeEntBytes(const QList<QByteArray> &args, const std::function<void()> &inChild = {})
{
    return RunProgramBytes(KiveeEntPath(), args, inChild);
}

inline KiveeEntResult RunProgram(const QByteArray &program, const QStringList &args,
                                 const std::function<void()> &inChild = {})
{
    QList<QByteArray> bytes;
    for (const QString &arg : args)
        bytes.append(QFile::encodeName(arg));
    return RunProgramBytes(program, bytes, inChild);
}

inline KiveeEntResult RunKiveeEnt(const QStringList &args, const std::function<void()> &inChild = {})
{
    return RunProgram(KiveeEntPath(), args, inChild);
}

// Runs `script` with bash, $0 being kivee-ent and $1, $2... `args`: for what
// only a shell gives a program (process substitution, a FIFO being written).
inline KiveeEntResult RunKiveeEntInShell(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("bash"),
            QStringList{QStringLiteral("-c"), script, QFile::decodeName(KiveeEntPath())} + args);
    return Finished(p);
}

}  // namespace kivee::test
