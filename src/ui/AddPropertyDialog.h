// The dialog of Add Property: a name (typed, or one the help table knows), a
// type from the type table and a value entered by the edit dialog's rules.
#pragma once

#include "entity/EntityTree.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kivee {

class TAddPropertyDialog : public QDialog {
    Q_OBJECT
public:
    // `tree`, the open document's tree, gives a known name the type its
    // namesake there has.
    explicit TAddPropertyDialog(const TKIVArr &tree, QWidget *parent = nullptr);

    QComboBox *NameBox = nullptr;  // editable; the help table's names
    QComboBox *TypeBox = nullptr;  // "3 Integer"; the code is the item's data
    QLineEdit *ValueEdit = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // The property the entries make, after OK accepted them.
    std::optional<TKIVRec> Result;

    // OK: takes the entries, or shows why not and keeps the dialog open.
    void OkClicked();
    // The property the entries stand for, or none after a message saying why.
    std::optional<TKIVRec> TakeEntries() const;

private:
    // A name picked or typed: its namesake's type, when the tree has one.
    void NameChosen(const QString &text);
    // A type chosen: the value field starts from that type's empty value.
    void TypeChosen();
    qint32 ChosenType() const;

    const TKIVArr &Tree;
};

}  // namespace kivee
