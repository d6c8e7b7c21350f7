#include "Commands.h"

#include "document/ReadFile.h"
#include "document/WriteFile.h"
#include "platform/Dialogs.h"

namespace kivee::cli {

int RunRoundtrip(const QStringList &args)
{
    if (args.size() != 2)
        return UsageError(FindCommand("roundtrip"), QStringLiteral("expected IN and OUT"));
    StderrPlatformUi ui;
    SetPlatformUi(&ui);
    ui.Prefix = args.at(0);
    LoadEntityFile(args.at(0));
    int status = IOFailed ? 1 : 0;
    if (status == 0) {
        ui.Prefix = args.at(1);
        SaveEntityFile(args.at(1));
        status = IOFailed ? 1 : 0;
    }
    SetPlatformUi(nullptr);
    return status;
}

} // namespace kivee::cli
