// kivee [FILE]: the entity file editor.
#include "StartUp.h"
#include "editor.h"
#include "platform/gui/QtPlatformUi.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    using namespace kivee;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivEE"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kivee/kivee.png")));

    QtPlatformUi ui;
    SetPlatformUi(&ui);
    CommandLineArgs = QApplication::arguments().mid(1);

    CreateForms();
    // The program's title; X11 shows it for the window when it is iconified.
    Form1->setWindowIconText(QStringLiteral("KivEE v1.1b"));
    Form1->show();
    const int result = QApplication::exec();
    DestroyForms();
    SetPlatformUi(nullptr);
    return result;
}
