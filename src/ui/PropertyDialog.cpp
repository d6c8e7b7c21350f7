/*
 * Edits one record's value in a dialog of fixed geometry. PrepareEditor shows one editor, chosen
 * by the record's value type, from several that share the value row. These are a line edit, a
 * true/false list, a masked hex field, two corner frames, or a 3-by-4 colour grid with swatches
 * and pick buttons. It also sets the dialog's height and the field that takes the focus. Each
 * field is checked when the focus leaves it: line edits through the event filter and masked fields
 * through their exit handler. OkClicked forces that check, then converts every entry, stores the
 * value and emits Committed.
 */
#include "PropertyDialog.h"

#include "ValuePictures.h"
#include "entity/TypeCodes.h"
#include "platform/Dialogs.h"
#include "platform/gui/MaskEdit.h"
#include "values/SetValue.h"
#include "values/ValueEntries.h"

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

namespace {

// The hex editor's masks: Mask2 for HexWord values, Mask6 for HexGroups5, and Mask13 for the other
// hex types.
const QString Mask2 = QStringLiteral("AA AA AA AA;0; ");
const QString Mask6 = QStringLiteral("AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA;0; ");
const QString Mask13 = QStringLiteral("AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA    AA AA AA AA"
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
    // The label is as tall as the field or its own text, whichever is taller, and centred on the
    // field. For example, a field 21 high at y 56 with a label 17 high gives height 21 and top 56;
    // a label 25 high gives top 54.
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

}  // namespace

PropertyDialog::PropertyDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PropertyDialog"));
    setWindowTitle(QStringLiteral("Edit Property"));
    // The title bar has only a close button and the size is fixed; SetOuterHeight later sets that
    // size for each editor.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    move(168, 220);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(353, 8, 75, 25);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(353, 48, 75, 25);
    // A click does not take the focus: OK moves it itself, so the field's
    // check runs once, and a click on Cancel leaves the field unchecked.
    OkButton->setFocusPolicy(Qt::TabFocus);
    CancelButton->setFocusPolicy(Qt::TabFocus);
    connect(OkButton, &QPushButton::clicked, this, &PropertyDialog::OkClicked);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // FieldsFrame sits at the dialog's origin, so its children's positions plus the frame's are
    // the dialog's coordinates.
    FieldsFrame = MakeFrame(QStringLiteral("FieldsFrame"), this, QRect(0, 0, 345, 96));

    NameEdit = new QLineEdit(FieldsFrame);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setGeometry(48, 24, 289, 21);
    NameEdit->setReadOnly(true);
    // Click focus only keeps the read-only name out of the Tab chain while still letting its text
    // be selected.
    NameEdit->setFocusPolicy(Qt::ClickFocus);
    QPalette tip = NameEdit->palette();
    // The name field's background takes the tooltip colour, which sets it apart from the editable
    // value.
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    NameEdit->setPalette(tip);
    NameLabel = MakeFieldLabel(QStringLiteral("Name:"), FieldsFrame, 8, NameEdit);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));

    ValueEdit = new QLineEdit(FieldsFrame);
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    ValueEdit->setGeometry(48, 56, 289, 21);
    // Strings have any length; the default limit would cut a long one.
    ValueEdit->setMaxLength(std::numeric_limits<int>::max());
    // Every value editor shares ValueEdit's row.
    ValueLabel = MakeFieldLabel(QStringLiteral("Value:"), FieldsFrame, 8, ValueEdit);
    ValueLabel->setObjectName(QStringLiteral("ValueLabel"));

    BooleanBox = new QComboBox(FieldsFrame);
    BooleanBox->setObjectName(QStringLiteral("BooleanBox"));
    BooleanBox->setGeometry(48, 56, 97, 21);
    BooleanBox->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});

    HexEdit = new TMaskEdit(FieldsFrame);
    HexEdit->setObjectName(QStringLiteral("HexEdit"));
    HexEdit->setGeometry(48, 56, 289, 21);
    HexEdit->SetUpperCase(true);
    HexEdit->SetEditMask(Mask2);
    // Each key typed into the hex field passes through CheckChar first.
    HexEdit->KeyFilter = &PropertyDialog::CheckChar;
    // The hex field and each colour field get Cancel as their free exit target.
    HexEdit->FreeExitTarget = CancelButton;

    FirstCornerFrame = MakeFrame(QStringLiteral("FirstCornerFrame"), FieldsFrame, QRect(48, 56, 137, 57));
    MakeLabel(QStringLiteral("X(1):"), FirstCornerFrame, 12, 12);
    MakeLabel(QStringLiteral("Y(1):"), FirstCornerFrame, 64, 12);
    SecondCornerFrame = MakeFrame(QStringLiteral("SecondCornerFrame"), FieldsFrame, QRect(200, 56, 137, 57));
    MakeLabel(QStringLiteral("X(2):"), SecondCornerFrame, 15, 12);
    MakeLabel(QStringLiteral("Y(2):"), SecondCornerFrame, 75, 12);
    const struct {
        const char *name;
        QGroupBox *box;
        QRect place;
    } corners[4] = {
        {"FirstCornerXEdit", FirstCornerFrame, QRect(8, 28, 57, 21)},
        {"FirstCornerYEdit", FirstCornerFrame, QRect(68, 28, 57, 21)},
        {"SecondCornerXEdit", SecondCornerFrame, QRect(11, 28, 57, 21)},
        {"SecondCornerYEdit", SecondCornerFrame, QRect(71, 28, 57, 21)},
    };
    for (int i = 0; i < 4; ++i) {
        auto *edit = new QLineEdit(corners[i].box);
        edit->setObjectName(QLatin1String(corners[i].name));
        edit->setGeometry(corners[i].place);
        CornerEdits[size_t(i)] = edit;
    }
    // The named pointers and the CornerEdits array refer to the same four fields. Loops use the
    // array, and the tab chain and focus use the names.
    FirstCornerXEdit = CornerEdits[0];
    FirstCornerYEdit = CornerEdits[1];
    SecondCornerXEdit = CornerEdits[2];
    SecondCornerYEdit = CornerEdits[3];

    ColourFrame = MakeFrame(QStringLiteral("ColourFrame"), FieldsFrame, QRect(48, 56, 289, 97));
    const int columnLeft[4] = {24, 96, 168, 240};
    const int labelLeft[4] = {8, 80, 152, 224};
    const int rowTop[3] = {16, 40, 64};
    const QString columnNames[4] = {QStringLiteral("C:"), QStringLiteral("M:"), QStringLiteral("Y:"),
                                    QStringLiteral("K:")};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const int i = row * 4 + col;
            auto *edit = new TMaskEdit(ColourFrame);
            edit->setObjectName(QStringLiteral("ColourEdit%1").arg(i));
            edit->setGeometry(columnLeft[col], rowTop[row], 41, 21);
            MakeFieldLabel(columnNames[col], ColourFrame, labelLeft[col], edit)
                ->setObjectName(QStringLiteral("ColourLabel%1").arg(i));
            edit->SetEditMask(ColourMask);
            edit->SetEditText(QStringLiteral("0"));
            edit->FreeExitTarget = CancelButton;
            // Each colour field checks its byte when the focus leaves it, with the widget that is
            // about to receive the focus.
            edit->OnExit = [this, edit](QWidget *next) { CheckColourBytes(edit, next); };
            ColourEdits[size_t(i)] = edit;
        }
    }

    CreateColourPictures();

    // Only plain line edits are filtered. Masked fields run their checks through OnExit instead.
    for (QLineEdit *edit : {ValueEdit, FirstCornerXEdit, FirstCornerYEdit, SecondCornerXEdit, SecondCornerYEdit})
        edit->installEventFilter(this);

    // Tab order: the editors in their listed order, then OK and Cancel.
    QList<QWidget *> chain{ValueEdit,        BooleanBox,        HexEdit,          FirstCornerXEdit,
                           FirstCornerYEdit, SecondCornerXEdit, SecondCornerYEdit};
    for (TMaskEdit *edit : ColourEdits)
        chain.append(edit);
    chain.append(OkButton);
    chain.append(CancelButton);
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain.at(i), chain.at(i + 1));

    // Every editor starts hidden, and the dialog starts at the height used when no editor is
    // shown.
    for (QWidget *w : {static_cast<QWidget *>(ValueEdit), static_cast<QWidget *>(BooleanBox),
                       static_cast<QWidget *>(HexEdit), static_cast<QWidget *>(ColourFrame),
                       static_cast<QWidget *>(SecondCornerFrame), static_cast<QWidget *>(FirstCornerFrame)})
        w->hide();
    ShowColourPictures(false);
    SetOuterHeight(126);
}

void PropertyDialog::CreateColourPictures()
{
    // In the dialog's coordinates, level with the grid's rows.
    const int gridTop = ColourFrame->y();
    const int rowTop[3] = {16, 40, 64};
    for (int row = 0; row < 3; ++row) {
        // The ColourFrame's y is taken inside FieldsFrame. That frame is at the origin, so adding
        // the row's offset places the swatch level with that grid row in the dialog.
        const int top = gridTop + rowTop[row];
        auto *swatch = new QLabel(this);
        swatch->setObjectName(QStringLiteral("ColourSwatch%1").arg(row));
        swatch->setGeometry(350, top, 21, 21);
        auto *pick = new QPushButton(QStringLiteral("Pick\u2026"), this);
        pick->setObjectName(QStringLiteral("PickButton%1").arg(row));
        pick->setGeometry(375, top, 53, 21);
        pick->setFocusPolicy(Qt::NoFocus);
        pick->setAutoDefault(false);
        connect(pick, &QPushButton::clicked, this, [this, row] { PickColour(row); });
        ColourSwatches[size_t(row)] = swatch;
        PickButtons[size_t(row)] = pick;
        // Each of a row's four fields redraws that row's swatch whenever its text changes.
        for (int col = 0; col < 4; ++col)
            connect(ColourEdits[size_t(row * 4 + col)], &QLineEdit::textChanged, this,
                    [this, row] { ShowRowColour(row); });
    }
}

// Reads one grid row as four bytes. Text that is not a number gives 0 and numbers are clamped to
// 0..255, so "300" gives 255 and a blank gives 0.
QByteArray PropertyDialog::RowEntryBytes(int row) const
{
    QByteArray bytes(4, '\0');
    for (int col = 0; col < 4; ++col) {
        bool ok = false;
        const int n = ColourEdits[size_t(row * 4 + col)]->EditText().trimmed().toInt(&ok);
        bytes[col] = char(ok ? std::clamp(n, 0, 255) : 0);
    }
    return bytes;
}

void PropertyDialog::ShowRowColour(int row)
{
    const QColor colour = RowColour(RowEntryBytes(row), 0);
    ColourSwatches[size_t(row)]->setPixmap(PlainSwatch(colour, ColourSwatches[size_t(row)]->size()));
    const QString tip = QStringLiteral("Colour %1 of 3 (row %1 of the grid): cyan, magenta, yellow and black "
                                       "from 0 to 255; on screen %2")
                            .arg(row + 1)
                            .arg(colour.name().toUpper());
    ColourSwatches[size_t(row)]->setToolTip(tip);
    PickButtons[size_t(row)]->setToolTip(QStringLiteral("Choose colour %1 in a colour dialog").arg(row + 1));
    for (int col = 0; col < 4; ++col)
        ColourEdits[size_t(row * 4 + col)]->setToolTip(tip);
}

void PropertyDialog::ShowColourPictures(bool shown)
{
    for (int row = 0; row < 3; ++row) {
        ColourSwatches[size_t(row)]->setVisible(shown);
        PickButtons[size_t(row)]->setVisible(shown);
        if (shown)
            ShowRowColour(row);
    }
}

// The colour dialog opens on the row's current screen colour. A cancelled dialog leaves the
// entries as they were. A chosen colour is converted by CmykBytes and written back as four decimal
// entries.
void PropertyDialog::PickColour(int row)
{
    const QColor now = RowColour(RowEntryBytes(row), 0);
    TColourDialog dlg;
    dlg.Title = QStringLiteral("Colour %1").arg(row + 1);
    dlg.Red = now.red();
    dlg.Green = now.green();
    dlg.Blue = now.blue();
    if (!Platform().ColourDialog(dlg))
        return;
    const QByteArray bytes = CmykBytes(QColor(dlg.Red, dlg.Green, dlg.Blue));
    for (int col = 0; col < 4; ++col)
        ColourEdits[size_t(row * 4 + col)]->SetEditText(QString::number(quint8(bytes.at(col))));
}

// The outer height includes the window frame. FrameHeight is subtracted to get the fixed client
// size.
void PropertyDialog::SetOuterHeight(int outer)
{
    Outer = outer;
    const int client = outer - FrameHeight;
    setFixedSize(ClientWidth, client);
    // FieldsFrame is anchored top, left and bottom: it keeps its 3-pixel gap.
    FieldsFrame->setGeometry(0, 0, 345, client - 3);
}

// Resets every editor before choosing one, because the dialog is reused across records: all
// editors are hidden, the refused state cleared and the height returned to 126.
void PropertyDialog::PrepareEditor(TKIVRec *rec, const QString &caption)
{
    EditRec = rec;
    Refused = false;

    ValueEdit->setReadOnly(false);
    for (QWidget *w : {static_cast<QWidget *>(ValueEdit), static_cast<QWidget *>(HexEdit),
                       static_cast<QWidget *>(BooleanBox), static_cast<QWidget *>(ColourFrame),
                       static_cast<QWidget *>(SecondCornerFrame), static_cast<QWidget *>(FirstCornerFrame)})
        w->hide();
    ShowColourPictures(false);
    SetOuterHeight(126);
    OpenedText.clear();

    NameEdit->setText(caption);
    // setText leaves the cursor at the end, which scrolls a long name to its
    // tail; a name is read from its start.
    NameEdit->setCursorPosition(0);

    // No editor: OK, which only closes (and marks the document modified).
    Active = OkButton;
    // With no record there is nothing to edit, so OK gets the focus and only closes.
    if (!rec) {
        Active->setFocus();
        return;
    }
    // The entries are worked out once and fill whichever editor the record's type picks.
    const ValueEntries entries = EntriesFromValue(*rec);

    if (IsBlockRecord(*rec)) {
        // A block's payload is not a property value: name, OK and Cancel only.
    } else if (rec->Children && IsStringType(rec->ValueType)) {
        // The value is a nested block; the field shows it cannot be edited.
        ValueEdit->setText(QString());
        ValueEdit->setReadOnly(true);
        ValueEdit->show();
        Active = ValueEdit;
    } else {
        switch (FactsOf(rec->ValueType).Editor) {
        case EditorKind::TrueFalseList:
            BooleanBox->setCurrentIndex(entries.BooleanIndex);
            BooleanBox->show();
            Active = BooleanBox;
            break;
        case EditorKind::Hex:
            // A HexWord value uses the short mask. The other hex types have their text cleared
            // before their longer mask is set, and the text is written after.
            if (TypeCode(rec->ValueType) == TypeCode::HexWord) {
                HexEdit->SetEditMask(Mask2);
                HexEdit->SetEditText(entries.HexText);
            } else {
                HexEdit->SetEditText(QString());
                HexEdit->SetEditMask(TypeCode(rec->ValueType) == TypeCode::HexGroups5 ? Mask6 : Mask13);
                // All digits in one go: Qt garbles a masked text appended piecemeal.
                HexEdit->SetEditText(entries.HexText);
            }
            HexEdit->show();
            Active = HexEdit;
            break;
        case EditorKind::Decimal:
        case EditorKind::Text:
            ValueEdit->setText(entries.Text);
            ValueEdit->show();
            Active = ValueEdit;
            break;
        case EditorKind::ColourGrid:
            // Fewer than 12 colour entries leave the remaining fields blank, because value() gives
            // an empty string past the end.
            for (int i = 0; i < 12; ++i)
                ColourEdits[size_t(i)]->SetEditText(entries.Colours.value(i));
            ColourFrame->show();
            ShowColourPictures(true);
            SetOuterHeight(192);
            Active = ColourEdits[0];
            break;
        case EditorKind::LockedText:
            ValueEdit->setText(QString());
            ValueEdit->setReadOnly(true);
            ValueEdit->show();
            Active = ValueEdit;
            break;
        case EditorKind::Rectangle:
            for (int i = 0; i < 4; ++i)
                CornerEdits[size_t(i)]->setText(entries.Corners.value(i));
            FirstCornerFrame->show();
            SecondCornerFrame->show();
            SetOuterHeight(149);
            Active = FirstCornerXEdit;
            break;
        case EditorKind::None:
            break;
        }
    }
    // The value field's text as opened goes into Entries, so the conversion can compare the
    // entries with what was shown.
    OpenedText = ValueEdit->text();
    Active->setFocus();
}

// Focus is set again after showing, since setting it before the dialog is visible may not stick.
void PropertyDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (Active)
        Active->setFocus();
}

// Every key that is not a hex digit is replaced with '*'.
QChar PropertyDialog::CheckChar(QChar key)
{
    return IsHexDigit(key) ? key : QLatin1Char('*');
}

// String values may hold any text, and leaving toward Cancel drops the entry anyway, so neither
// case is range-checked.
void PropertyDialog::CheckIntegerRange(QLineEdit *field, QWidget *next)
{
    if (EditRec && IsStringType(EditRec->ValueType))
        return;
    if (next == CancelButton)
        return;
    const auto problem = IntegerEntryProblem(field->text());
    if (!problem)
        return;
    // A refused entry sets Refused so that OkClicked stops before committing.
    RefuseExit(field, *problem);
    Refused = true;
}

// Unlike the integer check, this one runs for every value type, since the colour fields only ever
// hold bytes.
void PropertyDialog::CheckColourBytes(TMaskEdit *field, QWidget *next)
{
    if (next == CancelButton)
        return;
    // A blank between two digits fails the conversion; it is refused, and
    // named, rather than let through.
    const auto problem = ColourEntryProblem(field->EditText());
    if (!problem)
        return;
    RefuseExit(field, *problem);
    Refused = true;
}

bool PropertyDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only a focus loss that IsFieldExit counts as leaving the field is checked. The field
    // receiving the focus is passed on so that moves to Cancel are let through.
    if (event->type() == QEvent::FocusOut) {
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (field && IsFieldExit(field, static_cast<QFocusEvent *>(event)))
            CheckIntegerRange(field, QApplication::focusWidget());
    }
    // The event is always passed on, so a check never swallows the focus change itself.
    return QDialog::eventFilter(watched, event);
}

// Runs the check the field would run on losing focus. Hidden fields and the read-only name are
// skipped.
void PropertyDialog::RunExitCheck(QWidget *field, QWidget *next)
{
    if (!field->isVisible())
        return;
    if (auto *mask = qobject_cast<TMaskEdit *>(field))
        mask->DoExit(next);
    else if (auto *edit = qobject_cast<QLineEdit *>(field); edit && edit != NameEdit)
        CheckIntegerRange(edit, next);
}

// Collects every editor's contents, shown or not. The conversion uses the fields that match the
// record's type.
ValueEntries PropertyDialog::Entries() const
{
    ValueEntries e;
    e.BooleanIndex = BooleanBox->currentIndex();
    e.HexText = HexEdit->EditText();
    e.Text = ValueEdit->text();
    e.OpenedText = OpenedText;
    for (QLineEdit *edit : CornerEdits)
        e.Corners.append(edit->text());
    for (TMaskEdit *edit : ColourEdits)
        e.Colours.append(edit->EditText());
    return e;
}

// Maps a refused conversion to the field to send the user back to, and to OK when no field
// applies.
QWidget *PropertyDialog::FieldOf(const TextValue &refused) const
{
    switch (refused.Field) {
    case EntryField::Text:
        return ValueEdit;
    case EntryField::Hex:
        return HexEdit;
    case EntryField::Corner:
        return CornerEdits[size_t(refused.Index)];
    case EntryField::Colour:
        return ColourEdits[size_t(refused.Index)];
    case EntryField::None:
        break;
    }
    return OkButton;
}

void PropertyDialog::OkClicked()
{
    Refused = false;

    // Moving the focus runs the focused field's check inside setFocus. An
    // inactive window gets no focus events, so the check is run directly.
    QWidget *from = focusWidget();
    const bool eventsArrive = isActiveWindow();
    OkButton->setFocus(Qt::OtherFocusReason);
    // The check runs directly only when focus events will not arrive and the focus was on some
    // other field.
    if (!eventsArrive && from && from != OkButton)
        RunExitCheck(from, OkButton);
    // A refusing check keeps the focus on its field; the masked field's
    // refusal does not set the refused state, so the focus tells.
    if (Refused || focusWidget() != OkButton)
        return;

    // With no record, OK just closes and nothing is stored or reported.
    if (!EditRec) {
        reject();
        return;
    }
    // Checks skipped on the way (the focus left a field toward Cancel) or
    // refused without the refused state: the commit converts every entry first and
    // refuses the first that does not convert, changing nothing.
    const TextValue result = ValueFromText(*EditRec, Entries());
    if (!result.Accepted) {
        RefuseExit(FieldOf(result), result.Message);
        Refused = true;
        return;
    }
    // The rules give only values that fit, so a refusal here is a fault
    // between the two; it is shown rather than stored or dropped unseen.
    const QByteArray before = EditRec->Value;
    if (result.Value) {
        if (const SetValueResult set = SetValue(*EditRec, *result.Value); !ValueStored(set)) {
            RefuseExit(OkButton, RefusalText(set));
            Refused = true;
            return;
        }
    }
    // Told even when the value stayed the same: OK marks the document modified.
    Q_EMIT Committed(EditRec, before);
    // The dialog reports its outcome through Committed, not its result code.
    done(QDialog::Rejected);  // OK and Cancel both end with the same result
}

}  // namespace kivee
