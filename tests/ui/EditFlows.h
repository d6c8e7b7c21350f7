// Edits as a user makes them in the main window, for the tests of undo,
// copying and reloading.
#pragma once

#include "UiFixture.h"
#include "ui/PropertyDialog.h"

#include <QLineEdit>

namespace kivee::test {

// Opens the row in the edit dialog, types `entry` into its text field and
// presses OK. False when the dialog did not take the entry.
inline bool CommitEdit(int row, const QString &entry)
{
    SelectRow(row);
    bool committed = false;
    QTimer::singleShot(0, [&] {
        if (!Form2->isVisible())
            return;
        Form2->ValueEdit->setText(entry);
        Form2->OkClicked();
        committed = !Form2->isVisible();
        if (!committed)
            Form2->reject();
    });
    Form1->PropertyViewDoubleClick();
    return committed;
}

inline QTreeWidgetItem *RootNode() { return Form1->BlockTree->topLevelItem(0); }

inline QTreeWidgetItem *ChildNode(const QString &text)
{
    for (int i = 0; i < RootNode()->childCount(); ++i)
        if (RootNode()->child(i)->text(0) == text)
            return RootNode()->child(i);
    return nullptr;
}

} // namespace kivee::test
