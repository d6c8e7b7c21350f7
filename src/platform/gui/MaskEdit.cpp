/*
 * Keeps a field from being left with an incomplete masked entry, and maps a "mask;save;blank" edit
 * mask onto Qt's input mask. A focus-out counts as an exit only through IsFieldExit. DoExit then
 * runs ValidateEdit, which refuses through RefuseExit. While that refusal shows its message, an
 * ExitCheckScope keeps CheckRunning set, so the focus changes it causes are not taken for exits.
 * TMaskEdit keeps the parsed mask in Positions; ApplyMask builds Qt's mask from it, and EditText
 * and SetEditText read and write the text position by position.
 */
#include "MaskEdit.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace kivee {

namespace {
bool CheckRunning = false;
}  // namespace

bool ExitCheckRunning()
{
    return CheckRunning;
}

// Saves the flag it replaces, so nested scopes restore the outer state instead of clearing it.
ExitCheckScope::ExitCheckScope() : Outer(CheckRunning)
{
    CheckRunning = true;
}

ExitCheckScope::~ExitCheckScope()
{
    CheckRunning = Outer;
}

bool IsFieldExit(const QWidget *field, const QFocusEvent *event)
{
    if (CheckRunning)
        return false;
    // Showing a message box, closing the dialog and opening a popup all take
    // the focus away without the user leaving the field.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    // A hidden window means it is closing, not that the user moved on.
    if (!field->window()->isVisible())
        return false;
    const QWidget *next = QApplication::focusWidget();
    // Only a move to another widget of the same window is an exit. Focus going to no widget, or to
    // another window, is not.
    return next && next != field && next->window() == field->window();
}

void RefuseExit(QWidget *field, const QString &message)
{
    ExitCheckScope scope;
    MessageBeep(TBeep::Default);
    // Focus is put on the field both before the box and after it closes, and the window is
    // reactivated if it was left inactive.
    field->setFocus(Qt::OtherFocusReason);
    MessageDlg(message, TMsgDlgType::mtError, mbOK);
    QWidget *window = field->window();
    if (window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
    field->setFocus(Qt::OtherFocusReason);
}

TMaskEdit::TMaskEdit(QWidget *parent) : QLineEdit(parent) { }

void TMaskEdit::SetEditMask(const QString &mask)
{
    Mask = mask;
    Positions.clear();
    SaveLiterals = false;
    Blank = QLatin1Char(' ');

    // "mask;save;blank": the two trailing fields are one character each.
    QString body = mask;
    const qsizetype n = body.size();
    // For example, "00/00;1;_" has ';' at n-2 and n-4, so literals are saved and '_' is the blank.
    // "000;0" has only one trailing field, so literals are not saved and the blank stays a space.
    if (n >= 4 && body.at(n - 2) == QLatin1Char(';') && body.at(n - 4) == QLatin1Char(';')) {
        SaveLiterals = body.at(n - 3) != QLatin1Char('0');
        Blank = body.at(n - 1);
        body.truncate(n - 4);
    } else if (n >= 2 && body.at(n - 2) == QLatin1Char(';')) {
        SaveLiterals = body.at(n - 1) != QLatin1Char('0');
        body.truncate(n - 2);
    }

    bool escape = false;
    for (const QChar c : std::as_const(body)) {
        if (escape) {
            // An escaped character is always a literal, even when it is a mask letter.
            Positions.push_back({c, false, false});
            escape = false;
            continue;
        }
        switch (c.unicode()) {
        case '\\':
            escape = true;
            break;
        case 'A':
        case 'L':
        case '0':
            // Upper-case letters and '0' are required positions; their lower-case forms and '9'
            // are optional. Every other character is a literal.
            Positions.push_back({c, true, true});
            break;
        case 'a':
        case 'l':
        case '9':
            Positions.push_back({c, true, false});
            break;
        default:
            Positions.push_back({c, false, false});
            break;
        }
    }
    ApplyMask();
}

void TMaskEdit::SetUpperCase(bool upper)
{
    UpperCase = upper;
    ApplyMask();
}

void TMaskEdit::ApplyMask()
{
    if (Positions.empty()) {
        setInputMask(QString());
        return;
    }
    // Qt's own mask letters: N letter-or-digit, A letter, 9 digit (each
    // required; lower case or 0 optional); a backslash makes a separator.
    QString qt;
    // '>' makes Qt convert all following letters to upper case.
    if (UpperCase)
        qt += QLatin1Char('>');
    for (const Position &p : Positions) {
        if (!p.Editable) {
            qt += QLatin1Char('\\');
            qt += p.Char;
            continue;
        }
        switch (p.Char.unicode()) {
        case 'A':
            qt += QLatin1Char('N');
            break;
        case 'a':
            qt += QLatin1Char('n');
            break;
        case 'L':
            qt += QLatin1Char('A');
            break;
        case 'l':
            qt += QLatin1Char('a');
            break;
        case '0':
            qt += QLatin1Char('9');
            break;
        case '9':
            qt += QLatin1Char('0');
            break;
        default:
            break;
        }
    }
    // The character after ';' is what Qt shows in unfilled positions.
    qt += QLatin1Char(';');
    qt += Blank;
    setInputMask(qt);
}

QString TMaskEdit::EditText() const
{
    if (Positions.empty())
        return text();
    // text() drops unfilled positions wherever they are; the positions
    // themselves have to be read from what the field shows.
    const QString shown = displayText();
    QString out;
    // Keeps the editable characters by position, plus the literals when SaveLiterals is set, then
    // trims trailing blanks. For example, mask "00-00;0;_" showing "12-3_" gives "123_" and then
    // "123".
    for (size_t i = 0; i < Positions.size() && qsizetype(i) < shown.size(); ++i)
        if (Positions[i].Editable || SaveLiterals)
            out += shown.at(qsizetype(i));
    qsizetype end = out.size();
    while (end > 0 && out.at(end - 1) == Blank)
        --end;
    out.truncate(end);
    return out;
}

void TMaskEdit::SetEditText(const QString &text)
{
    if (Positions.empty()) {
        setText(UpperCase ? text.toUpper() : text);
        return;
    }
    // Qt fills the editable positions in order, but takes a blank in the
    // text for a jump to the next separator: a text with blanks inside is
    // entered position by position instead.
    QString chars = text;
    // With SaveLiterals the text carries literals at their positions, so only the characters at
    // editable positions are kept for Qt to fill.
    if (SaveLiterals) {
        chars.clear();
        for (size_t i = 0; i < Positions.size() && qsizetype(i) < text.size(); ++i)
            if (Positions[i].Editable)
                chars += text.at(qsizetype(i));
    }
    if (!chars.contains(Blank)) {
        setText(chars);
        return;
    }
    setText(QString());
    qsizetype k = 0;
    for (size_t i = 0; i < Positions.size() && k < chars.size(); ++i) {
        if (!Positions[i].Editable)
            continue;
        const QChar c = chars.at(k++);
        if (c == Blank)
            continue;
        setCursorPosition(int(i));
        insert(QString(c));
    }
    // The inserts mark the field modified; clearing that keeps a set made in code from being
    // validated on exit.
    setModified(false);
    setCursorPosition(0);
}

bool TMaskEdit::IsComplete() const
{
    return Positions.empty() || hasAcceptableInput();
}

bool TMaskEdit::DoExit(QWidget *next)
{
    // A move to FreeExitTarget skips validation but still runs OnExit.
    if (!(next && next == FreeExitTarget) && !ValidateEdit())
        return false;
    if (OnExit)
        OnExit(next);
    return true;
}

bool TMaskEdit::ValidateEdit()
{
    // There is nothing to check without a mask, when the field is unmodified, or when Qt accepts
    // the input.
    if (Positions.empty() || !isModified() || IsComplete())
        return true;
    RefuseExit(this, InvalidInputMessage());
    // Put the cursor on the first required position still unfilled.
    const QString shown = displayText();
    for (size_t i = 0; i < Positions.size() && qsizetype(i) < shown.size(); ++i)
        if (Positions[i].Required && shown.at(qsizetype(i)) == Blank) {
            setCursorPosition(int(i));
            break;
        }
    return false;
}

void TMaskEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool printable =
        typed.size() == 1 && typed.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!printable) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar c = typed.at(0);
    if (KeyFilter)
        c = KeyFilter(c);
    if (UpperCase)
        c = c.toUpper();
    const QString shownBefore = displayText();
    const int cursorBefore = cursorPosition();
    // When KeyFilter or upper-casing changed the character, Qt gets a copy of the event carrying
    // the new text, and that copy's acceptance is passed back.
    if (c != typed.at(0)) {
        QKeyEvent substitute(event->type(), event->key(), event->modifiers(), QString(c), event->isAutoRepeat(),
                             quint16(event->count()));
        QLineEdit::keyPressEvent(&substitute);
        event->setAccepted(substitute.isAccepted());
    } else {
        QLineEdit::keyPressEvent(event);
    }
    // Qt drops a character its mask does not take without a sound.
    if (!Positions.empty() && displayText() == shownBefore && cursorPosition() == cursorBefore)
        MessageBeep(TBeep::Default);
}

void TMaskEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (IsFieldExit(this, event))
        DoExit(QApplication::focusWidget());
}

}  // namespace kivee
