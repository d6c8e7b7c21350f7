/*
 * Shows a frameless, always-on-top 500×300 picture dialog that closes at the first of four events:
 * a three-second timer started at construction, a mouse release on the picture, a key press that
 * produces text, or a switch to another of the program's windows. Each path ends in CloseSplash,
 * which stops the timer and sets Closed, so a ShowModal call made after that returns at once
 * instead of opening a dialog nothing would close.
 */
#include "splash.h"

#include "JpegImage.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

namespace kivee {

TForm3 *Form3 = nullptr;

QPixmap SplashPicture()
{
    // A resource that cannot be opened gives an empty pixmap rather than an error, and the label
    // then shows nothing.
    QFile file(QStringLiteral(":/kivee/splash.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    return QPixmap::fromImage(DecodeJpeg(file.readAll()));
}

TForm3::TForm3(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form3"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(SplashPicture());
    Image1->setGeometry(0, 0, 500, 300);
    // The picture covers the whole dialog, so clicks land on the label; the filter routes them to
    // eventFilter.
    Image1->installEventFilter(this);
    setFixedSize(500, 300);

    // Counts from creation, not from showing.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    Timer1->start();
}

void TForm3::ShowModal()
{
    if (Closed)
        return;
    // exec blocks until CloseSplash closes the dialog.
    CenterOnScreen(this);
    exec();
}

void TForm3::CloseSplash()
{
    Timer1->stop();
    Closed = true;
    Form3->close();
}

void TForm3::Image1Click() { CloseSplash(); }
void TForm3::FormKeyPress() { CloseSplash(); }
void TForm3::FormDeactivate() { CloseSplash(); }
void TForm3::Timer1Timer() { CloseSplash(); }

bool TForm3::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Image1 && e->type() == QEvent::MouseButtonRelease) {
        Image1Click();
        // Returning true consumes the release, so the label does no further handling of it.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TForm3::keyPressEvent(QKeyEvent *e)
{
    // Keys that give a character, Escape and Enter among them; not Shift alone.
    if (!e->text().isEmpty()) {
        FormKeyPress();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TForm3::event(QEvent *e)
{
    // Only when another window of the program takes over; switching to
    // another program leaves the splash up until its timer.
    if (e->type() == QEvent::WindowDeactivate && isVisible()) {
        QWidget *active = QApplication::activeWindow();
        // The active window is null when another program takes over, and that case is ignored.
        if (active && active != this)
            FormDeactivate();
    }
    return QDialog::event(e);
}

} // namespace kivee
