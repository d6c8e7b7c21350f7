// The property edit dialog: one editor per kind of value, checks when the
// focus leaves a field, and the commit of the entry into the record's Value.
// The rules for the entries and the change of the value live below, in
// editing/; the dialog gathers the entries and shows what the rules say.
#pragma once

#include "document/common.h"
#include "editing/ValueFromText.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kivee {

class TMaskEdit;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    // Sets EditRec to the row's record, resets the dialog and fills and shows
    // the editor for its type; `caption` is the row's caption (the property
    // name as the list shows it). Does not show the dialog.
    void PrepareEditor(TKIVRec *rec, const QString &caption);

    // The outer height PrepareEditor chose (title bar and frame included).
    int OuterHeight() const { return Outer; }
    // The control that gets the focus when the dialog opens.
    QWidget *ActiveControl() const { return Active; }

    // The commit (OK).
    void Button1Click();
    // Key filter of MaskEdit2: a non-hex character becomes "*", which no hex
    // mask takes, so the field refuses it with a beep.
    static QChar CheckChar(QChar key);
    // Focus-leave checks; `next` is the control that gets the focus.
    void CheckINTRng(QLineEdit *field, QWidget *next);
    void CheckCMYKRng(TMaskEdit *field, QWidget *next);

    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    TMaskEdit *MaskEdit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLineEdit *Edit5 = nullptr;
    QLineEdit *Edit6 = nullptr;
    // MaskEdit3 to MaskEdit14, row by row from C to K: byte i of a colour
    // value is in ColourEdits[i].
    std::array<TMaskEdit *, 12> ColourEdits{};
    std::array<QLineEdit *, 4> CornerEdits{};  // Edit3 to Edit6

    // The designed client height; PrepareEditor's outer heights include the
    // title bar and frame on top of it.
    static constexpr int ClientWidth = 435;
    static constexpr int FrameHeight = 27;

Q_SIGNALS:
    // OK stored the entry in `record` (or found nothing to store); the record
    // held `before` until then.
    void Committed(kivee::TKIVRec *record, const QByteArray &before);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void SetOuterHeight(int outer);
    ValueEntries Entries() const;
    QWidget *FieldOf(const TextValue &refused) const;
    void RunExitCheck(QWidget *field, QWidget *next);

    int Outer = 126;
    QWidget *Active = nullptr;
    QString OpenedText;  // Edit2 as PrepareEditor left it
};

// The one edit dialog, created at start-up.
extern TForm2 *Form2;
// The record being edited.
extern TKIVRec *EditRec;
// Set by an exit check that refused an entry; cleared when OK starts.
extern bool CheckFailed;

} // namespace kivee
