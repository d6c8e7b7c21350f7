// The find bar at the bottom of the main window: searches every property of
// the tree by name or value as listed, shows "3 of 17", and walks the
// matches, selecting each one's node and row. Hidden until asked for; Esc
// hides it and gives the focus back.
#pragma once

#include "editing/Find.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kivee {

class TForm1;

class TFindBar : public QWidget {
    Q_OBJECT
public:
    explicit TFindBar(TForm1 *form, QWidget *parent = nullptr);

    QLineEdit *Edit = nullptr;
    QToolButton *PreviousButton = nullptr;
    QToolButton *NextButton = nullptr;
    QCheckBox *CaseBox = nullptr;
    QLabel *CountLabel = nullptr;
    QToolButton *CloseButton = nullptr;

    // Shows the bar with the focus in its line, the text selected.
    void Open();
    // Hides the bar; the focus goes back where it was, or to the list when
    // a match was shown meanwhile.
    void Close();
    // Steps to the next or previous match from the selected row; an empty
    // text opens the bar instead.
    void FindNext();
    void FindPrevious();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Search(TFindStep step);
    void ShowCount(const QString &text, bool found);

    TForm1 *Form;
    QPointer<QWidget> ReturnFocus;
    bool ShownMatch = false;
};

} // namespace kivee
