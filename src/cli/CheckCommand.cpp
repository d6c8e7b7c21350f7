#include "Commands.h"

#include "document/ReadFile.h"
#include "platform/Dialogs.h"

namespace kivee::cli {

int RunCheck(const QStringList &args)
{
    if (args.isEmpty())
        return UsageError(FindCommand("check"), QStringLiteral("no file given"));
    StderrPlatformUi ui;
    SetPlatformUi(&ui);
    int status = 0;
    for (const QString &file : args) {
        ui.Prefix = file;
        LoadEntityFile(file);
        if (IOFailed)
            status = 1;
    }
    SetPlatformUi(nullptr);
    return status;
}

} // namespace kivee::cli
