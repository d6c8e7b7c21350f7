// The editor's changes of the tree's shape: Add Property, Delete, Duplicate,
// Rename and Move Up / Move Down, on the selected rows of the property list
// or on the selected node of the block tree (a property holding a nested
// block, with everything below it). Each is one undoable step; what may not
// be done is refused with a message that says why.
#pragma once

#include "entity/EntityTree.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace kivee {

class MainWindow;

// What an edit works on: the list's selected rows, or the tree's selected node.
enum class TShapeTarget { Rows, Node };

// Each returns true when the change was made.
bool DeleteSelected(MainWindow &form, TShapeTarget target);
bool DuplicateSelected(MainWindow &form, TShapeTarget target);
// `step` -1 moves up, +1 down.
bool MoveSelected(MainWindow &form, TShapeTarget target, int step);
// Renames the current row, or the node, to `text`.
bool RenameSelected(MainWindow &form, TShapeTarget target, const QString &text);
// Adds `rec` (a property without children) after the current row, or at the
// end of the selected node's list when no row is selected.
bool AddProperty(MainWindow &form, TKIVRec rec);

// The actions in the Edit menu and the two views' context menus.
class TShapeActions : public QObject {
    Q_OBJECT
public:
    // Puts the actions into the window's Edit menu, after Copy.
    explicit TShapeActions(MainWindow &form);

    QAction *AddPropertyAction = nullptr;
    QAction *DeleteAction = nullptr;
    QAction *DuplicateAction = nullptr;
    QAction *RenameAction = nullptr;
    QAction *MoveUpAction = nullptr;
    QAction *MoveDownAction = nullptr;

    // Asks for the property and adds it (Add Property...).
    void AddPropertyTriggered();
    // Asks for the new name and renames (Rename...).
    void RenameTriggered(TShapeTarget target);
    // Adds the actions to a context menu of the view `target` names, which
    // takes the focus so that they work on it.
    void AddContextItems(QMenu &menu, TShapeTarget target);

private:
    // The block tree while it has the focus, else the list.
    TShapeTarget FocusTarget() const;

    MainWindow &Form;
};

}  // namespace kivee
