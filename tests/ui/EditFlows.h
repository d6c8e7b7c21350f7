// Edits as a user makes them in the main window, for the tests of undo,
// copying and reloading.
#pragma once

#include "UiFixture.h"
#include "ui/PropertyDialog.h"

#include <QLineEdit>

namespace kivee::test {

// Opens the row in the edit dialog, types `entry` into its text field and
// presses OK. False when the dialog did not take the entry.
inline bool CommitEdit(MainWindow &w, int row, const QString &entry)
{
    SelectRow(w, row);
    bool committed = false;
    PropertyDialog *dialog = w.Editor;
    QTimer::singleShot(0, [&] {
        if (!dialog->isVisible())
            return;
        dialog->ValueEdit->setText(entry);
        dialog->OkClicked();
        committed = !dialog->isVisible();
        if (!committed)
            dialog->reject();
    });
    w.PropertyViewDoubleClick();
    return committed;
}

inline QTreeWidgetItem *RootNode(MainWindow &w)
{
    return w.BlockTree->topLevelItem(0);
}

inline QTreeWidgetItem *ChildNode(MainWindow &w, const QString &text)
{
    QTreeWidgetItem *root = RootNode(w);
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == text)
            return root->child(i);
    return nullptr;
}

}  // namespace kivee::test
