// Placing windows on the desktop.
#pragma once

class QWidget;

namespace kivee {

// Moves a top-level window to the centre of the screen it is on (the
// primary screen before it was first shown).
void CenterOnScreen(QWidget *window);

// Places a top-level window a title bar's height below and right of `from`,
// on the same screen; at the screen's top left corner where it would reach
// past the screen's edge (and fits the screen).
void PlaceBelowRight(QWidget *window, const QWidget *from);

}  // namespace kivee
