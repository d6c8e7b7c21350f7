// File > Compare With...: a dock below the views that lists how the open
// file differs from another entity file, by address, and marks the rows that
// differ in the property list and the nodes that hold them in the block tree.
// The open file is the newer side: a change reads "other's text -> this
// file's text". F8 and Shift+F8 walk the differences; a changed row takes
// the other file's value from its context menu or with Alt+Enter, as one
// step Undo takes back. Every edit, undo and load brings the list up to
// date; closing the dock ends the comparison.
#pragma once

#include "CompareMarks.h"
#include "operations/Diff.h"
#include "platform/Dialogs.h"

#include <QDockWidget>

class QMenu;

class QAction;
class QTreeWidget;

namespace kivee {

class MainWindow;
class TPropertyListModel;

class TCompareDock : public QDockWidget {
    Q_OBJECT
public:
    // Made after the window's property list.
    explicit TCompareDock(MainWindow *form);

    // One line per difference: the address, then the change.
    QTreeWidget *List = nullptr;
    TFileDialog CompareDialog;
    // Next and Previous difference (F8, Shift+F8), while the dock shows.
    QAction *NextAction = nullptr;
    QAction *PreviousAction = nullptr;
    // On the property list while comparing: the selected row takes the
    // other file's value (Alt+Enter, and the list's context menu).
    QAction *TakeOtherAction = nullptr;
    // While comparing, adds the take to the list's context menu; after the
    // menu closes, the shortcut takes again wherever it is pressed.
    void AddListMenuItems(QMenu &menu);
    void ListMenuClosed();

    // Asks for the other file, then compares with it.
    void Choose();
    // Reads `path` and shows the comparison; false (and reported)
    // when the file could not be read, which keeps any earlier comparison.
    bool Compare(const QString &path);
    // Compares again after a change of the open tree.
    void Update();
    // Before the open tree is replaced by a load: nothing may point into it.
    void Suspend();
    // After a load that succeeded: compares with the new tree.
    void Resume();
    // Ends the comparison and hides the dock.
    void End();
    // Esc: closes the dock, the focus going back to the property list.
    void CloseFromKeyboard();

    // Goes to the next (or previous) line of the list and shows it as Enter
    // does; past the last line, the first (and back from the first, the last).
    void Next();
    void Previous();
    // The selected row takes the other file's value; a beep where it has no
    // changed value to take.
    void TakeOtherValue();
    // The difference of `rec`, a row of the open file, whose value the other
    // file holds with the same type; null for any other row.
    const TDiffEntry *TakeableEntry(const TKIVRec *rec) const;

    bool Comparing() const { return Active; }
    const TTreeDiff &Differences() const { return Diff; }
    const QString &OtherFile() const { return OtherPath; }

protected:
    void closeEvent(QCloseEvent *event) override;
    // Alt+Enter on the property list, before the window's Enter opens the editor.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Fill();
    void Jump(int entry);
    void Step(int direction);
    void CreateActions();
    // Shows or hides the actions that only a comparison has.
    void ShowActions();

    MainWindow *Form;
    // The window's list, kept apart from the window: the undo stack reports
    // a last change while the window is being destroyed.
    TPropertyListModel *Rows;
    // The list view, whose keys the dock watches; kept for the same reason.
    QObject *ListView;
    TKIVArr Other;
    QString OtherPath;
    TTreeDiff Diff;
    TCompareMarks Marks;
    bool Active = false;
    bool Suspended = false;
    // Whether the window shows the current line's difference (Enter, a
    // double click or a step went to it). Next goes to a line not shown yet
    // (the first one the list makes current, or the one that follows a
    // difference taken or edited away) before it goes on.
    bool CurrentShown = false;
};

}  // namespace kivee
