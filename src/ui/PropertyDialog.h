// The property edit dialog: one editor per kind of value, checks when the
// focus leaves a field, and the commit of the entry into the record's Value.
// The rules for the entries and the change of the value live below, in
// editing/; the dialog gathers the entries and shows what the rules say.
#pragma once

#include "entity/EntityTree.h"
#include "values/ValueFromText.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kivee {

class TMaskEdit;

class PropertyDialog : public QDialog {
    Q_OBJECT
public:
    explicit PropertyDialog(QWidget *parent = nullptr);
    // Makes the row's record the one edited, resets the dialog and fills and shows
    // the editor for its type; `caption` is the row's caption (the property
    // name as the list shows it). Does not show the dialog.
    void PrepareEditor(TKIVRec *rec, const QString &caption);

    // The record being edited; null before the first PrepareEditor.
    TKIVRec *Record() const { return EditRec; }
    // Set by an exit check that refused an entry; cleared when the dialog
    // is prepared and when OK starts.
    bool CheckFailed() const { return Refused; }

    // The outer height PrepareEditor chose (title bar and frame included).
    int OuterHeight() const { return Outer; }
    // The control that gets the focus when the dialog opens.
    QWidget *ActiveControl() const { return Active; }

    // The commit (OK).
    void OkClicked();
    // Key filter of HexEdit: a non-hex character becomes "*", which no hex
    // mask takes, so the field refuses it with a beep.
    static QChar CheckChar(QChar key);
    // Focus-leave checks; `next` is the control that gets the focus.
    void CheckIntegerRange(QLineEdit *field, QWidget *next);
    void CheckColourBytes(TMaskEdit *field, QWidget *next);

    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QGroupBox *FieldsFrame = nullptr;
    QGroupBox *ColourFrame = nullptr;
    QGroupBox *SecondCornerFrame = nullptr;
    QGroupBox *FirstCornerFrame = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *ValueLabel = nullptr;
    QLineEdit *NameEdit = nullptr;
    QLineEdit *ValueEdit = nullptr;
    QComboBox *BooleanBox = nullptr;
    TMaskEdit *HexEdit = nullptr;
    QLineEdit *FirstCornerXEdit = nullptr;
    QLineEdit *FirstCornerYEdit = nullptr;
    QLineEdit *SecondCornerXEdit = nullptr;
    QLineEdit *SecondCornerYEdit = nullptr;
    // ColourEdit0 to ColourEdit11, row by row from C to K: byte i of a colour
    // value is in ColourEdits[i].
    std::array<TMaskEdit *, 12> ColourEdits{};
    std::array<QLineEdit *, 4> CornerEdits{};  // FirstCornerXEdit to SecondCornerYEdit
    // Right of each row of the colour grid, shown with it: the row's colour
    // as its fields give it, and a button that picks it in the platform's
    // colour dialog (mouse only: the dialog's tab order stays as it is).
    std::array<QLabel *, 3> ColourSwatches{};
    std::array<QPushButton *, 3> PickButtons{};

    // The colour of the grid's row (0 to 2) as its fields give it now; an
    // entry that is not a number counts as 0, one above 255 as 255.
    QByteArray RowEntryBytes(int row) const;
    // Asks for a colour for the row and, when one is chosen, fills its fields.
    void PickColour(int row);

    // The designed client height; PrepareEditor's outer heights include the
    // title bar and frame on top of it.
    static constexpr int ClientWidth = 435;
    static constexpr int FrameHeight = 27;

Q_SIGNALS:
    // OK stored the entry in `record` (or found nothing to store); the record
    // held `before` until then. The document is modified either way.
    void Committed(kivee::TKIVRec *record, const QByteArray &before);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void SetOuterHeight(int outer);
    ValueEntries Entries() const;
    QWidget *FieldOf(const TextValue &refused) const;
    void RunExitCheck(QWidget *field, QWidget *next);
    void CreateColourPictures();
    void ShowRowColour(int row);
    void ShowColourPictures(bool shown);

    TKIVRec *EditRec = nullptr;
    bool Refused = false;
    int Outer = 126;
    QWidget *Active = nullptr;
    QString OpenedText;  // ValueEdit as PrepareEditor left it
};

}  // namespace kivee
