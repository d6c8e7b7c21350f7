/*
 * Runs the Add Property dialog: a name box listing the help table's names, a type box of the type
 * codes that have a name, and a value line. Picking a name that a property of the tree already has
 * switches the type to that property's type. Picking a type resets the value line to the formatted
 * empty value of that type, or disables the line when no value of that type can be stored. OK
 * builds the record through TakeEntries and accepts only when both name and value pass; a refusal
 * shows the rule's message and leaves the dialog open.
 */
#include "AddPropertyDialog.h"

#include "entity/TypeCodes.h"
#include "operations/ShapeEdit.h"
#include "platform/gui/MaskEdit.h"
#include "values/HelpTable.h"
#include "values/TextEntries.h"
#include "values/ValueDisplay.h"
#include "values/ValueFromText.h"
#include "values/Win1252.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace kivee {

namespace {

// The type of the first property of `level` (or below) named `name`.
std::optional<qint32> NamesakeType(const TKIVArr &level, const QByteArray &name)
{
    // Depth-first and in order: a record with children is never a match itself, but its children
    // are searched before its later siblings, so the first namesake in reading order decides.
    for (const TKIVRec &rec : level) {
        if (rec.Kind == TRecordKind::Property && !rec.Children && rec.Name == name)
            return rec.ValueType;
        if (rec.Children)
            if (const std::optional<qint32> type = NamesakeType(*rec.Children, name))
                return type;
    }
    return std::nullopt;
}

// A new property of `type` with the empty value of its class.
TKIVRec EmptyProperty(qint32 type)
{
    TKIVRec rec;
    rec.ValueType = type;
    // A zero-filled value of the type's fixed size; the name is left unset here and filled in by
    // TakeEntries.
    rec.Value = QByteArray(FixedValueSize(type), '\0');
    return rec;
}

}  // namespace

TAddPropertyDialog::TAddPropertyDialog(const TKIVArr &tree, QWidget *parent) : QDialog(parent), Tree(tree)
{
    setObjectName(QStringLiteral("AddPropertyDialog"));
    setWindowTitle(QStringLiteral("Add Property"));

    NameBox = new QComboBox(this);
    NameBox->setObjectName(QStringLiteral("NameBox"));
    NameBox->setEditable(true);
    // NoInsert keeps typed names out of the list: the typed text is read only as currentText().
    NameBox->setInsertPolicy(QComboBox::NoInsert);
    // The blank first item lets the box open empty (index 0 below); NameChosen ignores an empty
    // name.
    NameBox->addItem(QString());
    for (int i = 0; i < HelpTableSize; ++i) {
        const QByteArray &name = HelpTable()[i].Name;
        // Block tags name blocks, not properties.
        if (!name.startsWith('<'))
            NameBox->addItem(FromWin1252(name));
    }
    NameBox->setCurrentIndex(0);

    TypeBox = new QComboBox(this);
    TypeBox->setObjectName(QStringLiteral("TypeBox"));
    // Each item carries its code as data, which ChosenType and findData read; codes without a
    // TypeName get no item.
    for (qint32 code = 0; code < qint32(TypeTable.size()); ++code)
        if (const std::optional<QString> name = TypeName(code))
            TypeBox->addItem(QStringLiteral("%1 %2").arg(code).arg(*name), code);
    TypeBox->setCurrentIndex(TypeBox->findData(qint32(TypeCode::Integer)));

    ValueEdit = new QLineEdit(this);
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    // Lifts QLineEdit's default limit of 32767 characters, so a long value is not cut off.
    ValueEdit->setMaxLength(std::numeric_limits<int>::max());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    CancelButton = buttons->button(QDialogButtonBox::Cancel);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(OkButton, &QPushButton::clicked, this, &TAddPropertyDialog::OkClicked);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), NameBox);
    form->addRow(QStringLiteral("&Type:"), TypeBox);
    form->addRow(QStringLiteral("&Value:"), ValueEdit);
    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    setMinimumWidth(380);

    // Connected only after both boxes are filled and set, so the setup fires neither slot;
    // TypeChosen is then called once by hand to fill the value line for the starting type.
    connect(NameBox, &QComboBox::currentTextChanged, this, &TAddPropertyDialog::NameChosen);
    connect(TypeBox, &QComboBox::currentIndexChanged, this, &TAddPropertyDialog::TypeChosen);
    TypeChosen();
}

qint32 TAddPropertyDialog::ChosenType() const
{
    // An empty or invalid selection gives toInt() == 0.
    return TypeBox->currentData().toInt();
}

void TAddPropertyDialog::NameChosen(const QString &text)
{
    const std::optional<QByteArray> name = ToWin1252(text);
    // A name that cannot be written in Windows-1252, or an empty one, leaves the type as it is.
    if (!name || name->isEmpty())
        return;
    if (const std::optional<qint32> type = NamesakeType(Tree, *name)) {
        const int index = TypeBox->findData(*type);
        // A namesake type that has no item (no TypeName) keeps the current choice; a changed index
        // fires TypeChosen, which overwrites the value line.
        if (index >= 0)
            TypeBox->setCurrentIndex(index);
    }
}

void TAddPropertyDialog::TypeChosen()
{
    const TKIVRec empty = EmptyProperty(ChosenType());
    // A type the editors cannot store a value of has no value to enter.
    ValueEdit->setEnabled(CanCommit(empty));
    ValueEdit->setText(CanCommit(empty) ? VisibleText(FormatValue(empty)) : QString());
}

std::optional<TKIVRec> TAddPropertyDialog::TakeEntries() const
{
    // Refused as the edit dialog refuses an entry: the rule's message, the
    // focus back in the field.
    const auto refuse = [](QWidget *field, const QString &message) {
        // The lambda returns std::nullopt, so each `return refuse(...)` converts to an empty
        // std::optional<TKIVRec>.
        RefuseExit(field, message);
        return std::nullopt;
    };
    const TPropertyName name = PropertyNameFromText(NameBox->currentText());
    if (!name.Name)
        return refuse(NameBox, QStringLiteral("Cannot Add Property: %1.").arg(name.Problem));
    TKIVRec rec = EmptyProperty(ChosenType());
    // For a type with no storable value, the value line is ignored and the zero-filled empty value
    // is kept.
    if (CanCommit(rec)) {
        const TextValue value = ValueFromLine(rec, ValueEdit->text());
        if (!value.Accepted)
            return refuse(ValueEdit, value.Message);
        // A value that is accepted but carries no bytes keeps the zero-filled empty value.
        if (value.Value)
            rec.Value = *value.Value;
    }
    // The name is set last, once both checks have passed.
    rec.Name = *name.Name;
    return rec;
}

void TAddPropertyDialog::OkClicked()
{
    // Result is overwritten on every click; after a refusal it is empty and the dialog stays open.
    Result = TakeEntries();
    if (Result)
        accept();
}

}  // namespace kivee
