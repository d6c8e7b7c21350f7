#include "editwin.h"

#include "EditorState.h"
#include "document/TypeCodes.h"
#include "editing/SetValue.h"
#include "editing/ValueEntries.h"
#include "platform/gui/MaskEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace kivee {

TForm2 *Form2 = nullptr;
TKIVRec *EditRec = nullptr;
bool CheckFailed = false;

namespace {

const QString Mask2 = QStringLiteral("AA AA AA AA;0; ");
const QString Mask6 = QStringLiteral(
    "AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA;0; ");
const QString Mask13 = QStringLiteral(
    "AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA"
    "AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA"
    "    AA AA AA AA    AA AA AA AA;0; ");
const QString ColourMask = QStringLiteral("099;0; ");

QLabel *MakeLabel(const QString &text, QWidget *parent, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A label left of `field` (same parent), its text centred on the field's row.
// A fixed top only suits the font it was measured with: a taller one puts
// the text below the field's.
QLabel *MakeFieldLabel(const QString &text, QWidget *parent, int left, const QWidget *field)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QSize hint = label->sizeHint();
    const int height = std::max(hint.height(), field->height());
    label->setGeometry(left, field->y() + (field->height() - height) / 2, hint.width(), height);
    return label;
}

QGroupBox *MakeFrame(const QString &name, QWidget *parent, const QRect &place)
{
    auto *box = new QGroupBox(parent);
    box->setObjectName(name);
    box->setGeometry(place);
    return box;
}

} // namespace

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Edit Property"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    move(168, 220);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(353, 8, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(353, 48, 75, 25);
    // A click does not take the focus: OK moves it itself, so the field's
    // check runs once, and a click on Cancel leaves the field unchecked.
    Button1->setFocusPolicy(Qt::TabFocus);
    Button2->setFocusPolicy(Qt::TabFocus);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    GroupBox1 = MakeFrame(QStringLiteral("GroupBox1"), this, QRect(0, 0, 345, 96));

    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(48, 24, 289, 21);
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::ClickFocus);
    QPalette tip = Edit1->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    Edit1->setPalette(tip);
    Label1 = MakeFieldLabel(QStringLiteral("Name:"), GroupBox1, 8, Edit1);
    Label1->setObjectName(QStringLiteral("Label1"));

    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(48, 56, 289, 21);
    // Strings have any length; the default limit would cut a long one.
    Edit2->setMaxLength(std::numeric_limits<int>::max());
    // Every value editor shares Edit2's row.
    Label2 = MakeFieldLabel(QStringLiteral("Value:"), GroupBox1, 8, Edit2);
    Label2->setObjectName(QStringLiteral("Label2"));

    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(48, 56, 97, 21);
    ComboBox1->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});

    MaskEdit2 = new TMaskEdit(GroupBox1);
    MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    MaskEdit2->setGeometry(48, 56, 289, 21);
    MaskEdit2->SetUpperCase(true);
    MaskEdit2->SetEditMask(Mask2);
    MaskEdit2->KeyFilter = &TForm2::CheckChar;
    MaskEdit2->FreeExitTarget = Button2;

    GroupBox4 = MakeFrame(QStringLiteral("GroupBox4"), GroupBox1, QRect(48, 56, 137, 57));
    MakeLabel(QStringLiteral("X(1):"), GroupBox4, 12, 12);
    MakeLabel(QStringLiteral("Y(1):"), GroupBox4, 64, 12);
    GroupBox3 = MakeFrame(QStringLiteral("GroupBox3"), GroupBox1, QRect(200, 56, 137, 57));
    MakeLabel(QStringLiteral("X(2):"), GroupBox3, 15, 12);
    MakeLabel(QStringLiteral("Y(2):"), GroupBox3, 75, 12);
    const struct {
        const char *name;
        QGroupBox *box;
        QRect place;
    } corners[4] = {
        {"Edit3", GroupBox4, QRect(8, 28, 57, 21)},
        {"Edit4", GroupBox4, QRect(68, 28, 57, 21)},
        {"Edit5", GroupBox3, QRect(11, 28, 57, 21)},
        {"Edit6", GroupBox3, QRect(71, 28, 57, 21)},
    };
    for (int i = 0; i < 4; ++i) {
        auto *edit = new QLineEdit(corners[i].box);
        edit->setObjectName(QLatin1String(corners[i].name));
        edit->setGeometry(corners[i].place);
        CornerEdits[size_t(i)] = edit;
    }
    Edit3 = CornerEdits[0];
    Edit4 = CornerEdits[1];
    Edit5 = CornerEdits[2];
    Edit6 = CornerEdits[3];

    GroupBox2 = MakeFrame(QStringLiteral("GroupBox2"), GroupBox1, QRect(48, 56, 289, 97));
    const int columnLeft[4] = {24, 96, 168, 240};
    const int labelLeft[4] = {8, 80, 152, 224};
    const int rowTop[3] = {16, 40, 64};
    const QString columnNames[4] = {QStringLiteral("C:"), QStringLiteral("M:"), QStringLiteral("Y:"),
                                    QStringLiteral("K:")};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const int i = row * 4 + col;
            auto *edit = new TMaskEdit(GroupBox2);
            edit->setObjectName(QStringLiteral("MaskEdit%1").arg(i + 3));
            edit->setGeometry(columnLeft[col], rowTop[row], 41, 21);
            MakeFieldLabel(columnNames[col], GroupBox2, labelLeft[col], edit)
                ->setObjectName(QStringLiteral("ColourLabel%1").arg(i + 3));
            edit->SetEditMask(ColourMask);
            edit->SetEditText(QStringLiteral("0"));
            edit->FreeExitTarget = Button2;
            edit->OnExit = [this, edit](QWidget *next) { CheckCMYKRng(edit, next); };
            ColourEdits[size_t(i)] = edit;
        }
    }

    for (QLineEdit *edit : {Edit2, Edit3, Edit4, Edit5, Edit6})
        edit->installEventFilter(this);

    // Tab order: the editors in their listed order, then OK and Cancel.
    QList<QWidget *> chain{Edit2, ComboBox1, MaskEdit2, Edit3, Edit4, Edit5, Edit6};
    for (TMaskEdit *edit : ColourEdits)
        chain.append(edit);
    chain.append(Button1);
    chain.append(Button2);
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain.at(i), chain.at(i + 1));

    for (QWidget *w : {static_cast<QWidget *>(Edit2), static_cast<QWidget *>(ComboBox1),
                       static_cast<QWidget *>(MaskEdit2), static_cast<QWidget *>(GroupBox2),
                       static_cast<QWidget *>(GroupBox3), static_cast<QWidget *>(GroupBox4)})
        w->hide();
    SetOuterHeight(126);
}

void TForm2::SetOuterHeight(int outer)
{
    Outer = outer;
    const int client = outer - FrameHeight;
    setFixedSize(ClientWidth, client);
    // GroupBox1 is anchored top, left and bottom: it keeps its 3-pixel gap.
    GroupBox1->setGeometry(0, 0, 345, client - 3);
}

void TForm2::PrepareEditor(TKIVRec *rec, const QString &caption)
{
    EditRec = rec;

    Edit2->setReadOnly(false);
    for (QWidget *w : {static_cast<QWidget *>(Edit2), static_cast<QWidget *>(MaskEdit2),
                       static_cast<QWidget *>(ComboBox1), static_cast<QWidget *>(GroupBox2),
                       static_cast<QWidget *>(GroupBox3), static_cast<QWidget *>(GroupBox4)})
        w->hide();
    SetOuterHeight(126);
    OpenedText.clear();

    Edit1->setText(caption);
    // setText leaves the cursor at the end, which scrolls a long name to its
    // tail; a name is read from its start.
    Edit1->setCursorPosition(0);

    // No editor: OK, which only closes (and marks the document modified).
    Active = Button1;
    if (!rec) {
        Active->setFocus();
        return;
    }
    const ValueEntries entries = EntriesFromValue(*rec);

    if (IsBlockRecord(*rec)) {
        // A block's payload is not a property value: name, OK and Cancel only.
    } else if (rec->Children && IsStringType(rec->ValueType)) {
        // The value is a nested block; the field shows it cannot be edited.
        Edit2->setText(QString());
        Edit2->setReadOnly(true);
        Edit2->show();
        Active = Edit2;
    } else {
        switch (FactsOf(rec->ValueType).Editor) {
        case EditorKind::TrueFalseList:
            ComboBox1->setCurrentIndex(entries.BooleanIndex);
            ComboBox1->show();
            Active = ComboBox1;
            break;
        case EditorKind::Hex:
            if (TypeCode(rec->ValueType) == TypeCode::HexWord) {
                MaskEdit2->SetEditMask(Mask2);
                MaskEdit2->SetEditText(entries.HexText);
            } else {
                MaskEdit2->SetEditText(QString());
                MaskEdit2->SetEditMask(TypeCode(rec->ValueType) == TypeCode::HexGroups5 ? Mask6 : Mask13);
                // All digits in one go: Qt garbles a masked text appended piecemeal.
                MaskEdit2->SetEditText(entries.HexText);
            }
            MaskEdit2->show();
            Active = MaskEdit2;
            break;
        case EditorKind::Decimal:
        case EditorKind::Text:
            Edit2->setText(entries.Text);
            Edit2->show();
            Active = Edit2;
            break;
        case EditorKind::ColourGrid:
            for (int i = 0; i < 12; ++i)
                ColourEdits[size_t(i)]->SetEditText(entries.Colours.value(i));
            GroupBox2->show();
            SetOuterHeight(192);
            Active = ColourEdits[0];
            break;
        case EditorKind::LockedText:
            Edit2->setText(QString());
            Edit2->setReadOnly(true);
            Edit2->show();
            Active = Edit2;
            break;
        case EditorKind::Rectangle:
            for (int i = 0; i < 4; ++i)
                CornerEdits[size_t(i)]->setText(entries.Corners.value(i));
            GroupBox4->show();
            GroupBox3->show();
            SetOuterHeight(149);
            Active = Edit3;
            break;
        case EditorKind::None:
            break;
        }
    }
    OpenedText = Edit2->text();
    Active->setFocus();
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (Active)
        Active->setFocus();
}

QChar TForm2::CheckChar(QChar key)
{
    return IsHexDigit(key) ? key : QLatin1Char('*');
}

void TForm2::CheckINTRng(QLineEdit *field, QWidget *next)
{
    if (EditRec && IsStringType(EditRec->ValueType))
        return;
    if (next == Button2)
        return;
    const auto problem = IntegerEntryProblem(field->text());
    if (!problem)
        return;
    RefuseExit(field, *problem);
    CheckFailed = true;
}

void TForm2::CheckCMYKRng(TMaskEdit *field, QWidget *next)
{
    if (next == Button2)
        return;
    // A blank between two digits fails the conversion; it is refused, and
    // named, rather than let through.
    const auto problem = ColourEntryProblem(field->EditText());
    if (!problem)
        return;
    RefuseExit(field, *problem);
    CheckFailed = true;
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (field && IsFieldExit(field, static_cast<QFocusEvent *>(event)))
            CheckINTRng(field, QApplication::focusWidget());
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::RunExitCheck(QWidget *field, QWidget *next)
{
    if (!field->isVisible())
        return;
    if (auto *mask = qobject_cast<TMaskEdit *>(field))
        mask->DoExit(next);
    else if (auto *edit = qobject_cast<QLineEdit *>(field); edit && edit != Edit1)
        CheckINTRng(edit, next);
}

ValueEntries TForm2::Entries() const
{
    ValueEntries e;
    e.BooleanIndex = ComboBox1->currentIndex();
    e.HexText = MaskEdit2->EditText();
    e.Text = Edit2->text();
    e.OpenedText = OpenedText;
    for (QLineEdit *edit : CornerEdits)
        e.Corners.append(edit->text());
    for (TMaskEdit *edit : ColourEdits)
        e.Colours.append(edit->EditText());
    return e;
}

QWidget *TForm2::FieldOf(const TextValue &refused) const
{
    switch (refused.Field) {
    case EntryField::Text: return Edit2;
    case EntryField::Hex: return MaskEdit2;
    case EntryField::Corner: return CornerEdits[size_t(refused.Index)];
    case EntryField::Colour: return ColourEdits[size_t(refused.Index)];
    case EntryField::None: break;
    }
    return Button1;
}

void TForm2::Button1Click()
{
    CheckFailed = false;

    // Moving the focus runs the focused field's check inside setFocus. An
    // inactive window gets no focus events, so the check is run directly.
    QWidget *from = focusWidget();
    const bool eventsArrive = isActiveWindow();
    Button1->setFocus(Qt::OtherFocusReason);
    if (!eventsArrive && from && from != Button1)
        RunExitCheck(from, Button1);
    // A refusing check keeps the focus on its field; the masked field's
    // refusal does not set CheckFailed, so the focus tells.
    if (CheckFailed || focusWidget() != Button1)
        return;

    if (!EditRec) {
        reject();
        return;
    }
    // Checks skipped on the way (the focus left a field toward Cancel) or
    // refused without CheckFailed: the commit converts every entry first and
    // refuses the first that does not convert, changing nothing.
    const TextValue result = ValueFromText(*EditRec, Entries());
    if (!result.Accepted) {
        RefuseExit(FieldOf(result), result.Message);
        CheckFailed = true;
        return;
    }
    // The rules give only values that fit, so a refusal here is a fault
    // between the two; it is shown rather than stored or dropped unseen.
    const QByteArray before = EditRec->Value;
    if (result.Value) {
        if (const SetValueResult set = SetValue(*EditRec, *result.Value); !ValueStored(set)) {
            RefuseExit(Button1, RefusalText(set));
            CheckFailed = true;
            return;
        }
    }
    // OK marks the document modified even when the value stayed the same.
    Modified = true;
    Q_EMIT Committed(EditRec, before);
    done(QDialog::Rejected);  // OK and Cancel both end with the same result
}

} // namespace kivee
