// A masked edit field, and the focus-leave checks that the editor's dialog
// fields share.
#pragma once

#include "values/InputMessages.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QFocusEvent;

namespace kivee {

// True while a focus-leave check runs. A check moves the focus itself (back to
// its field, around a message box); those moves must not start other checks.
bool ExitCheckRunning();

class ExitCheckScope {
public:
    ExitCheckScope();
    ~ExitCheckScope();
    ExitCheckScope(const ExitCheckScope &) = delete;
    ExitCheckScope &operator=(const ExitCheckScope &) = delete;

private:
    bool Outer;
};

// Whether a focus-out of `field` is the user leaving it: not a window
// (de)activation or popup, not a move made by a running check, and the
// field's window still shown.
bool IsFieldExit(const QWidget *field, const QFocusEvent *event);

// Refuses leaving `field`: the default beep, the focus back on the field, the
// error box, then the field's window made active again and the focus set once
// more (a closed message box does not always give the activation back).
void RefuseExit(QWidget *field, const QString &message);

// A line edit with an edit mask in the form "mask;save;blank":
//   "A" a required letter or digit, "a" an optional one,
//   "L" a required letter, "l" an optional one,
//   "0" a required digit, "9" an optional digit,
//   "\" takes the next character literally; any other character is a fixed
//   separator the user cannot overwrite.
// "save" is "0" when the field's text leaves the separators out ("1" keeps
// them); "blank" is the character an unfilled position shows.
// Leaving a changed field that still has an unfilled required position is
// refused with a beep and InvalidInputMessage(); the focus stays.
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget *parent = nullptr);

    // Sets the mask (empty: a plain field). Also sets the maximum length to
    // the number of visible positions.
    void SetEditMask(const QString &mask);
    QString EditMask() const { return Mask; }

    // Letters typed or set appear in upper case.
    void SetUpperCase(bool upper);

    // The text as the program reads it: without separators (unless the mask
    // saves them) and with unfilled positions at the end dropped. A blank left
    // between filled positions stays.
    QString EditText() const;
    // Fills the editable positions in order with the characters of `text`;
    // positions left over stay unfilled. Resets the modified state.
    void SetEditText(const QString &text);

    // True when every required position is filled.
    bool IsComplete() const;

    // The key filter: given a typed printable character, returns the one to
    // enter instead. A character that the mask does not take at the cursor is
    // refused with the default beep.
    std::function<QChar(QChar)> KeyFilter;
    // Runs when the user leaves the field and the mask check has passed;
    // `next` is the widget that gets the focus.
    std::function<void(QWidget *next)> OnExit;
    // Leaving toward this widget is never refused (the dialog's Cancel button).
    QPointer<QWidget> FreeExitTarget;

    // What leaving the field toward `next` does: the mask check, then OnExit.
    // Returns false when the mask check refused.
    bool DoExit(QWidget *next);
    // The mask check alone: refuses (beep, message, focus kept) a changed
    // field with an unfilled required position.
    bool ValidateEdit();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Position {
        QChar Char;  // the mask letter, or the separator itself
        bool Editable;
        bool Required;
    };
    void ApplyMask();

    QString Mask;
    std::vector<Position> Positions;
    bool SaveLiterals = false;
    QChar Blank = QLatin1Char(' ');
    bool UpperCase = false;
};

}  // namespace kivee
