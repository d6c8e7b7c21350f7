#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace kivee {

void CenterOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen->availableGeometry()));
}

void PlaceBelowRight(QWidget *window, const QWidget *from)
{
    const int step = from->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QRect place(from->geometry().topLeft() + QPoint(step, step), window->size());
    // Past the screen's edge the steps start again from its corner, when
    // the window fits there.
    QScreen *screen = from->screen() ? from->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : place;
    if (!area.contains(place) && area.width() >= place.width() && area.height() >= place.height())
        place.moveTopLeft(area.topLeft());
    window->setGeometry(place);
}

}  // namespace kivee
