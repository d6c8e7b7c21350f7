// The property edit dialog.
#pragma once

#include "document/common.h"

#include <QDialog>

class QLineEdit;

namespace kivee {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    // Sets EditRec to the row's record and fills the editor for its type;
    // `caption` is the row's caption (the property name as the list shows it).
    void PrepareEditor(TKIVRec *rec, const QString &caption);

    QLineEdit *Edit1 = nullptr;

private:
    void Button1Click();
};

// The one edit dialog, created at start-up.
extern TForm2 *Form2;
// The record being edited.
extern TKIVRec *EditRec;

} // namespace kivee
