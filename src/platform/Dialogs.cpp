/*
 * Routes every message and beep through one installed PlatformUi, a StderrPlatformUi by default,
 * and builds the one-line texts that implementation prints.
 */
#include "Dialogs.h"

#include "FileNames.h"

#include <cstdio>
#include <cstring>

namespace kivee {

namespace {
StderrPlatformUi DefaultUi;
// Never null, because SetPlatformUi replaces a null argument with the default.
PlatformUi *Installed = &DefaultUi;
}  // namespace

void SetPlatformUi(PlatformUi *ui)
{
    Installed = ui ? ui : &DefaultUi;
}

PlatformUi &Platform()
{
    return *Installed;
}

int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const TMessageDetail &detail)
{
    return Installed->MessageDlg(msg, type, buttons, detail);
}

QString SystemReason(int error)
{
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

QString DetailText(const TMessageDetail &detail)
{
    // With either part empty the two are simply joined, giving the file alone, the reason alone or
    // an empty string. Only when both exist does ": " go between them.
    if (detail.File.isEmpty() || detail.Reason.isEmpty())
        return (detail.File.isEmpty() ? QString() : EscapedFileName(detail.File)) + detail.Reason;
    return EscapedFileName(detail.File) + QStringLiteral(": ") + detail.Reason;
}

void MessageBeep(TBeep kind)
{
    Installed->MessageBeep(kind);
}

QString MessageCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Confirm");
    case TMsgDlgType::mtCustom:
        break;
    }
    return QString();
}

QString MessageLine(const QString &file, const QString &msg, const TMessageDetail &detail)
{
    QString text = msg;
    // For an unreadable file the reason replaces the message instead of following it in
    // parentheses.
    if (detail.Unreadable && !detail.Reason.isEmpty())
        text = detail.Reason;
    else if (!detail.Reason.isEmpty())
        text += QStringLiteral(" (") + detail.Reason + u')';
    return file.isEmpty() ? text : EscapedFileName(file) + QStringLiteral(": ") + text;
}

int StderrPlatformUi::MessageDlg(const QString &msg, TMsgDlgType, TMsgDlgButtons buttons, const TMessageDetail &detail)
{
    const QByteArray line = MessageLine(Prefix.isEmpty() ? detail.File : Prefix, msg, detail).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    // The answer is the first button set in the order OK, Yes, No. So mbYes | mbNo | mbDefaultNo
    // gives mrYes, and with none of these the answer is mrCancel.
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbYes)
        return mrYes;
    if (buttons & mbNo)
        return mrNo;
    return mrCancel;
}

}  // namespace kivee
