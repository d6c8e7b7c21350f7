// kivee [FILE...]: the entity file editor, each file in a main window of its own.
#include "MainWindow.h"
#include "Version.h"
#include "WindowList.h"
#include "platform/FileNames.h"
#include "platform/gui/QtPlatformUi.h"

#include <QApplication>
#include <QIcon>

#include <csignal>
#include <optional>

int main(int argc, char *argv[])
{
    using namespace kivee;
    // Past a file size limit a save then fails and says so, instead of the
    // signal ending the editor with the edits.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivEE"));
    QApplication::setApplicationVersion(QStringLiteral(KIVEE_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kivee/kivee.png")));

    QtPlatformUi ui;
    SetPlatformUi(&ui);
    QStringList arguments;
    // A name that is not UTF-8 would decode to another file's name.
    for (int i = 1; i < argc; ++i) {
        if (const std::optional<QString> name = FileNameFromArgument(argv[i])) {
            arguments.append(*name);
            continue;
        }
        MessageBeep(TBeep::Error);
        MessageDlg(QStringLiteral("Cannot open %1: its name is not valid UTF-8.").arg(EscapedFileName(argv[i])),
                   TMsgDlgType::mtError, mbOK);
    }

    // The program ends when its last window closes; each window goes as it
    // closes, and those left (none, normally) go before the platform layer.
    OpenMainWindow(arguments);
    const int result = QApplication::exec();
    DeleteAllMainWindows();
    SetPlatformUi(nullptr);
    return result;
}
