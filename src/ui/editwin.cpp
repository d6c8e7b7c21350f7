#include "editwin.h"

#include "EditorState.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kivee {

TForm2 *Form2 = nullptr;
TKIVRec *EditRec = nullptr;

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Property"));
    auto *layout = new QVBoxLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setReadOnly(true);
    layout->addWidget(Edit1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TForm2::Button1Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TForm2::PrepareEditor(TKIVRec *rec, const QString &caption)
{
    EditRec = rec;
    Edit1->setText(caption);
}

void TForm2::Button1Click()
{
    Modified = true;
    reject();
}

} // namespace kivee
