// Placing windows on the desktop.
#pragma once

class QWidget;

namespace kivee {

// Moves a top-level window to the centre of the screen it is on (the
// primary screen before it was first shown).
void CenterOnScreen(QWidget *window);

}  // namespace kivee
