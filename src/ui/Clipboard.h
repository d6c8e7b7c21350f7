// Edit > Copy and Paste: records carried between windows and running
// editors through the system clipboard, as "ADDRESS = TEXT" lines and as the
// tree JSON of the records.
#pragma once

#include <QString>

class QMenu;

namespace kivee {

class MainWindow;

// Which view a copy or paste is for: the property list's rows, or the block
// tree's selected node.
enum class TClipView { List, Tree };

// The MIME type of the records' JSON on the clipboard.
QString RecordsMimeType();

// The view the Edit menu's Copy and Paste act on: the tree while it has the
// focus, else the list.
TClipView FocusedClipView(const MainWindow &form);

// Copies the selected rows (or the current one), or the selected node with
// everything below it. Nothing is copied where nothing is selected.
void CopySelection(MainWindow &form, TClipView view);

// Pastes what the clipboard holds: records of our type are inserted after
// the selected row (or the selected node, among its level's records), at the
// end of the shown block when nothing is selected; plain "ADDRESS = TEXT"
// lines set the values of the addresses that exist. Either is one undoable
// step; what cannot be pasted is told in a message.
void PasteClipboard(MainWindow &form, TClipView view);

// Adds Copy and Paste for `view` to a view's context menu.
void AddClipboardItems(QMenu &menu, MainWindow &form, TClipView view);

}  // namespace kivee
