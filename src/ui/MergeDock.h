// File > Merge From...: the changes another file makes to a base merged into
// the open file as one undoable step, and the conflicts listed beside the
// compare dock, each row resolved by keeping this file's value, taking the
// other's, or editing it. The base is the open file as saved (Merge From...)
// or a file chosen (Merge From with Base...), the open file then being one
// side. A conflict left open keeps this file's value.
#pragma once

#include "operations/Merge.h"
#include "platform/Dialogs.h"

#include <QDockWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kivee {

class MainWindow;

class TMergeDock : public QDockWidget {
    Q_OBJECT
public:
    explicit TMergeDock(MainWindow *form);

    // One row per conflict: address, base, this file, the other's, state.
    QTreeWidget *List = nullptr;
    QLabel *Remaining = nullptr;
    QPushButton *KeepButton = nullptr;
    QPushButton *TakeButton = nullptr;
    QPushButton *EditButton = nullptr;
    TFileDialog OtherDialog;
    TFileDialog BaseDialog;

    // Ask for the other file (and first for the base), then merge.
    void Choose();
    void ChooseWithBase();
    // Merges `other` into the open file over `base` (empty: the open file as
    // saved). False, after a message, when nothing was merged.
    bool Merge(const QString &other, const QString &base = QString());

    // Resolving the conflict of row `row`. A row whose address is gone says
    // so, and Take and Edit are refused with a message.
    void Keep(int row);
    void Take(int row);
    void Edit(int row);
    // Conflicts not resolved yet.
    int Open() const;
    // The rows again after an edit, undo or redo.
    void Update();
    // Before the open tree is replaced: the merge ends.
    void End();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Conflict {
        TMergeAddress Address;  // sides: this file, then the other
        bool Kept = false;
    };
    // Gone: the conflict's address no longer leads to a record of this file
    // (renamed, moved or deleted since the merge).
    enum class State { Open, Kept, Taken, Edited, Gone };

    State StateOf(const Conflict &c) const;
    int CurrentRow() const;
    // The record of row `row`'s address; null, after a message that says
    // why `action` ("edit") cannot be done, when it is gone.
    TKIVRec *RecordOf(int row, const QString &action);
    // Shows the row's record; false (after a message) when it is gone.
    bool Jump(int row);
    void Fill();
    void UpdateButtons();
    // Stores `edits` as one undoable step named `text`; false when one
    // could not be made (none is then).
    bool Store(const std::vector<TMergeEdit> &edits, const QString &text);
    // The message why nothing was merged; false.
    bool Refuse(const QString &why);

    MainWindow *Form;
    QString OtherPath;
    std::vector<Conflict> Conflicts;
};

}  // namespace kivee
