// The context menus of the block tree and the property list: Copy and Paste,
// the changes of the tree's shape, and while comparing the other file's value.
#pragma once

namespace kivee {

class MainWindow;

void InstallViewContextMenus(MainWindow &form);

}  // namespace kivee
