// kivee [FILE]: the entity file editor.
#include "MainWindow.h"
#include "Version.h"
#include "platform/FileNames.h"
#include "platform/gui/QtPlatformUi.h"

#include <QApplication>
#include <QIcon>

#include <csignal>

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
    QStringList arguments = QApplication::arguments().mid(1);
    // A name that is not UTF-8 would decode to another file's name.
    if (argc > 1 && !FileNameFromArgument(argv[1])) {
        arguments.clear();
        MessageBeep(TBeep::Error);
        MessageDlg(QStringLiteral("Cannot open %1: its name is not valid UTF-8.").arg(EscapedFileName(argv[1])),
                   TMsgDlgType::mtError, mbOK);
    }

    int result = 0;
    {
        MainWindow window(arguments);
        // The program's title; X11 shows it for the window when it is iconified.
        window.setWindowIconText(QStringLiteral("KivEE v1.1b"));
        window.show();
        result = QApplication::exec();
    }
    SetPlatformUi(nullptr);
    return result;
}
