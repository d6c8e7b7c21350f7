/*
 * Places and sizes top-level windows within the available area of their screen, counting the frame
 * the window system adds around the client geometry. FittedGeometry centres a size and, when the
 * framed rectangle does not fit, shrinks it and moves it inside; FitOnScreen and KeepOnScreen
 * apply this to a window, first lowering its minimum size so that setGeometry can take the smaller
 * size. TScreenFollow, made by FollowScreen, watches the window's show, move and resize events and
 * its screen's geometry and DPI signals, and keeps the window on screen once the frame is first
 * known and whenever the screen changes.
 */
#include "WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace kivee {

namespace {

QScreen *ScreenOf(const QWidget *window)
{
    // Falls back to the primary screen before the window has one; with no screen at all it is
    // null, which each caller checks.
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// The window's frame: the window system's once it has told it, else what a
// title bar and a thin border usually take (in device pixels, so that the
// estimate holds at any scale).
QMargins FrameOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // Equal frame and client rectangles mean the window system has not reported its decorations
    // yet.
    if (frame != client)
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    const qreal ratio = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
    // Device pixels divided by the ratio and rounded up: at ratio 2 the title estimate is 15 and
    // each side 2; at 1.5 they are 20 and 3.
    const auto px = [ratio](int device) { return int(device / ratio + 0.999); };
    return QMargins(px(4), px(30), px(4), px(4));
}

QSize Shrunk(QSize size, QMargins frame, const QRect &available)
{
    // The client size is capped at the area minus the frame and kept at least 1 × 1; a 1920 × 1040
    // area with a 4, 30, 4, 4 frame allows at most 1912 × 1006.
    return size
        .boundedTo(
            QSize(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom()))
        .expandedTo(QSize(1, 1));
}

// The frame rectangle moved by the least amount that puts it inside `area`.
QRect MovedInside(QRect frame, const QRect &area)
{
    // Right and bottom are moved first and left and top last, so a frame larger than the area ends
    // up on its top-left corner, where the title bar stays reachable.
    frame.moveRight(qMin(frame.right(), area.right()));
    frame.moveBottom(qMin(frame.bottom(), area.bottom()));
    frame.moveLeft(qMax(frame.left(), area.left()));
    frame.moveTop(qMax(frame.top(), area.top()));
    return frame;
}

// Lowers the minimum size where `size` is below it.
void AllowSize(QWidget *window, QSize size)
{
    const QSize minimum = window->minimumSize();
    // setGeometry keeps a widget at or above its minimum size, so a minimum above the fitted size
    // would undo the shrink.
    if (minimum.width() > size.width() || minimum.height() > size.height())
        window->setMinimumSize(minimum.boundedTo(size));
}

class TScreenFollow : public QObject {
public:
    explicit TScreenFollow(QWidget *window) : QObject(window), Window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter only watches and always returns false, so every event still reaches the
        // window.
        if (watched != Window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // A window handle exists only once the widget is shown, so the screen signals are
            // connected on the first show that has one, and only once.
            if (!Handle && Window->windowHandle()) {
                Handle = Window->windowHandle();
                connect(Handle, &QWindow::screenChanged, this, &TScreenFollow::Watch);
                Watch(Handle->screen());
            }
            CheckFrame = true;
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The window system tells the frame after the window is shown.
            if (CheckFrame && Window->frameGeometry() != Window->geometry()) {
                // Only the first move or resize after each show that has a known frame fits the
                // window; later moves by the user are left alone.
                CheckFrame = false;
                KeepOnScreen(Window);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Watch(QScreen *screen)
    {
        // The old screen's signals are dropped, so only the current screen triggers a refit.
        if (Screen)
            disconnect(Screen, nullptr, this, nullptr);
        Screen = screen;
        if (screen) {
            connect(screen, &QScreen::availableGeometryChanged, this, &TScreenFollow::Refit);
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TScreenFollow::Refit);
            connect(screen, &QScreen::physicalDotsPerInchChanged, this, &TScreenFollow::Refit);
        }
        Refit();
    }
    void Refit()
    {
        // A maximized or full-screen window is left where the window system put it.
        if (Window->isVisible() && !(Window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            KeepOnScreen(Window);
    }

    QWidget *Window;
    QPointer<QWindow> Handle;
    QPointer<QScreen> Screen;
    bool CheckFrame = false;
};

}  // namespace

void CenterOnScreen(QWidget *window)
{
    QScreen *screen = ScreenOf(window);
    if (!screen)
        return;
    window->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen->availableGeometry()));
}

void PlaceBelowRight(QWidget *window, const QWidget *from)
{
    // The offset is one title-bar height in each direction.
    const int step = from->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QRect place(from->geometry().topLeft() + QPoint(step, step), window->size());
    // Past the screen's edge the steps start again from its corner, when
    // the window fits there.
    QScreen *screen = from->screen() ? from->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : place;
    // Moved to the area's top-left only when the whole window fits there; otherwise it stays at
    // the offset even past the edge.
    if (!area.contains(place) && area.width() >= place.width() && area.height() >= place.height())
        place.moveTopLeft(area.topLeft());
    window->setGeometry(place);
}

QRect FittedGeometry(QSize size, QMargins frame, const QRect &available)
{
    const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available);
    // If the centred window fits with its frame, its size is kept.
    if (available.contains(centred.marginsAdded(frame)))
        return centred;
    const QSize fitted = Shrunk(size, frame, available);
    const QRect outer = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, fitted.grownBy(frame), available);
    // The fitted frame is centred, pulled inside the area, and then the frame is taken off again
    // to give client geometry.
    return MovedInside(outer, available).marginsRemoved(frame);
}

void FitOnScreen(QWidget *window)
{
    QScreen *screen = ScreenOf(window);
    if (!screen)
        return;
    const QMargins frame = FrameOf(window);
    const QRect place = FittedGeometry(window->size(), frame, screen->availableGeometry());
    AllowSize(window, place.size());
    window->setGeometry(place);
}

void KeepOnScreen(QWidget *window)
{
    QScreen *screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = FrameOf(window);
    const QRect outer = window->geometry().marginsAdded(frame);
    // A window already inside the area, frame included, is not touched.
    if (available.contains(outer))
        return;
    const QSize size = Shrunk(window->size(), frame, available);
    AllowSize(window, size);
    // The frame keeps its top-left where it can and moves only as far as it must.
    const QRect moved = MovedInside(QRect(outer.topLeft(), size.grownBy(frame)), available);
    window->setGeometry(moved.marginsRemoved(frame));
}

void PlaceOver(QWidget *dialog, const QWidget *owner)
{
    if (!owner || !owner->isVisible())
        return;
    const QRect ownerFrame = owner->frameGeometry();
    QRect frame = dialog->frameGeometry();
    // A dialog that overlaps its owner on the same screen stays where it is.
    if (frame.intersects(ownerFrame) && ScreenOf(owner) == ScreenOf(dialog))
        return;
    // Otherwise it is centred on the owner's frame and then pulled inside the owner's screen.
    frame.moveCenter(ownerFrame.center());
    if (QScreen *screen = ScreenOf(owner))
        frame = MovedInside(frame, screen->availableGeometry());
    dialog->move(frame.topLeft());
}

void FollowScreen(QWidget *window)
{
    // The follower is parented to the window, so it is deleted together with the window.
    new TScreenFollow(window);
}

}  // namespace kivee
