// Placing windows on the desktop.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace kivee {

// Moves a top-level window to the centre of the screen it is on (the
// primary screen before it was first shown).
void CenterOnScreen(QWidget *window);

// Places a top-level window a title bar's height below and right of `from`,
// on the same screen; at the screen's top left corner where it would reach
// past the screen's edge (and fits the screen).
void PlaceBelowRight(QWidget *window, const QWidget *from);

// Where a window of `size` (its client area) goes on a screen whose free
// area is `available`, its frame adding `frame`: centred as CenterOnScreen
// puts it while the whole frame fits there; else made no larger than the
// free area leaves room for and its frame centred in it. The client area's
// geometry.
QRect FittedGeometry(QSize size, QMargins frame, const QRect &available);

// Places the main window as FittedGeometry says on its screen, lowering its
// minimum size where the screen is smaller. `frame` is the window's frame
// once known; before the window is shown it is estimated.
void FitOnScreen(QWidget *window);

// Moves `window` by the least amount that puts its frame inside the free
// area of its screen, shrinking it where it is larger. Does nothing while
// the frame lies inside already.
void KeepOnScreen(QWidget *window);

// Moves a dialog about to be shown over `owner` when, where it would open,
// it would not overlap `owner` at all (the owner has been moved away), kept
// inside the free area of the owner's screen.
void PlaceOver(QWidget *dialog, const QWidget *owner);

// Keeps a top-level window fitted to its screen after it is shown: when its
// frame becomes known, and when the screen, its free area or its scale
// changes. Lives as long as the window.
void FollowScreen(QWidget *window);

}  // namespace kivee
