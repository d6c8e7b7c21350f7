#include "Dialogs.h"

#include <cstdio>

namespace kivee {

namespace {
StderrPlatformUi DefaultUi;
PlatformUi *Installed = &DefaultUi;
} // namespace

void SetPlatformUi(PlatformUi *ui)
{
    Installed = ui ? ui : &DefaultUi;
}

PlatformUi &Platform()
{
    return *Installed;
}

int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return Installed->MessageDlg(msg, type, buttons);
}

void MessageBeep(TBeep kind)
{
    Installed->MessageBeep(kind);
}

QString MessageCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Warning");
    case TMsgDlgType::mtError: return QStringLiteral("Error");
    case TMsgDlgType::mtInformation: return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Confirm");
    case TMsgDlgType::mtCustom: break;
    }
    return QString();
}

int StderrPlatformUi::MessageDlg(const QString &msg, TMsgDlgType, TMsgDlgButtons buttons)
{
    const QByteArray line = (Prefix.isEmpty() ? msg : Prefix + QStringLiteral(": ") + msg).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    if (buttons & mbOK) return mrOk;
    if (buttons & mbYes) return mrYes;
    if (buttons & mbNo) return mrNo;
    return mrCancel;
}

} // namespace kivee
