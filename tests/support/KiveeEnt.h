// The built kivee-ent run as users run it.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace kivee::test {

struct KiveeEntResult {
    int Code = -1;  // -1 when the process did not finish normally
    QByteArray Out;
    QByteArray Err;
};

inline KiveeEntResult RunKiveeEnt(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(KIVEE_ENT_PATH), args);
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

} // namespace kivee::test
