/*
 * A frameless, always-on-top dialog that shows the built-in JPEG while the program starts.
 * Clicking the picture, a key that gives text, another window of the program becoming active, or
 * the 3-second timer each closes it. All four routes go through CloseSplash, which stops the timer
 * and sets Closed, so a later ShowModal returns without showing anything. The picture is 500 by
 * 300 unless the screen is smaller.
 */
#include "SplashScreen.h"

#include "JpegImage.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace kivee {

QPixmap SplashPicture()
{
    QFile file(QStringLiteral(":/kivee/splash.jpg"));
    // A missing resource gives an empty pixmap, and the label then shows nothing.
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    return QPixmap::fromImage(DecodeJpeg(file.readAll()));
}

SplashScreen::SplashScreen(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashScreen"));
    Picture = new QLabel(this);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setPixmap(SplashPicture());
    Picture->setGeometry(0, 0, 500, 300);
    // The label, not the dialog, receives the mouse clicks, so the dialog watches it through this
    // filter.
    Picture->installEventFilter(this);
    setFixedSize(500, 300);

    // Counts from creation, not from showing.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(3000);
    connect(Timer, &QTimer::timeout, this, &SplashScreen::TimerElapsed);
    Timer->start();
}

void SplashScreen::ShowModal()
{
    if (Closed)
        return;
    FitOnScreen();
    // exec blocks until CloseSplash calls close().
    exec();
}

void SplashScreen::FitOnScreen()
{
    // Before the dialog is shown, screen() may be null, so the primary screen is used instead.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A screen smaller than the picture shows it scaled down whole.
    const QRect available = screen->availableGeometry();
    QSize size(500, 300);
    if (size.width() > available.width() || size.height() > available.height())
        size.scale(available.size(), Qt::KeepAspectRatio);
    setFixedSize(size);
    // The pixmap is stretched only when the size was shrunk; at full size it is drawn as it is.
    Picture->setScaledContents(size != QSize(500, 300));
    Picture->setGeometry(0, 0, size.width(), size.height());
    setGeometry(FittedGeometry(size, QMargins(), available));
}

void SplashScreen::CloseSplash()
{
    Timer->stop();
    // Closed is set so that a ShowModal called after the timer fires returns at once.
    Closed = true;
    close();
}

void SplashScreen::PictureClicked()
{
    CloseSplash();
}
void SplashScreen::FormKeyPress()
{
    CloseSplash();
}
void SplashScreen::FormDeactivate()
{
    CloseSplash();
}
void SplashScreen::TimerElapsed()
{
    CloseSplash();
}

bool SplashScreen::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Picture && e->type() == QEvent::MouseButtonRelease) {
        PictureClicked();
        // Returning true consumes the release, so the label does not also handle it.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void SplashScreen::keyPressEvent(QKeyEvent *e)
{
    // Keys that give a character, Escape and Enter among them; not Shift alone.
    if (!e->text().isEmpty()) {
        FormKeyPress();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool SplashScreen::event(QEvent *e)
{
    // Only when another window of the program takes over; switching to
    // another program leaves the splash up until its timer.
    if (e->type() == QEvent::WindowDeactivate && isVisible()) {
        QWidget *active = QApplication::activeWindow();
        if (active && active != this)
            FormDeactivate();
    }
    return QDialog::event(e);
}

}  // namespace kivee
