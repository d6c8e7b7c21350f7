// The View menu of the main window: the compare dock, the find bar and the
// filter bar as checkable items, each checked while its view is shown.
#pragma once

class QMenu;

namespace kivee {

class MainWindow;

// Makes the menu and puts it in the window's menu bar before Help.
QMenu *CreateViewMenu(MainWindow &form);

}  // namespace kivee
