// File > Compare With...: a dock below the views that lists how the open
// file differs from another entity file, by address, and marks the rows that
// differ in the property list. The open file is the newer side: a change
// reads "other's text -> this file's text". Every edit, undo and load brings
// the list up to date; closing the dock ends the comparison.
#pragma once

#include "CompareMarks.h"
#include "operations/Diff.h"
#include "platform/Dialogs.h"

#include <QDockWidget>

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

    bool Comparing() const { return Active; }
    const TTreeDiff &Differences() const { return Diff; }
    const QString &OtherFile() const { return OtherPath; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Fill();
    void Jump(int entry);

    MainWindow *Form;
    // The window's list, kept apart from the window: the undo stack reports
    // a last change while the window is being destroyed.
    TPropertyListModel *Rows;
    TKIVArr Other;
    QString OtherPath;
    TTreeDiff Diff;
    TCompareMarks Marks;
    bool Active = false;
    bool Suspended = false;
};

}  // namespace kivee
