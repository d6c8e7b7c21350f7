// The find bar at the bottom of the main window: searches every property of
// the tree by name or value as listed, shows "3 of 17", and walks the
// matches, selecting each one's node and row. Hidden until asked for; Esc
// hides it and gives the focus back.
#pragma once

#include "operations/Find.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace kivee {

class MainWindow;

class TFindBar : public QWidget {
    Q_OBJECT
public:
    explicit TFindBar(MainWindow *form, QWidget *parent = nullptr);

    QLineEdit *Edit = nullptr;
    QToolButton *PreviousButton = nullptr;
    QToolButton *NextButton = nullptr;
    QCheckBox *CaseBox = nullptr;
    QLabel *CountLabel = nullptr;
    QToolButton *CloseButton = nullptr;
    // Runs while a typed text waits for its search.
    QTimer *TypingPause = nullptr;
    static constexpr int TypingPauseMs = 250;

    // Shows the bar with the focus in its line, the text selected.
    void Open();
    // Hides the bar; the focus goes back where it was, or to the list when
    // a match was shown meanwhile.
    void Close();
    // Steps to the next or previous match from the selected row; an empty
    // text opens the bar instead.
    void FindNext();
    void FindPrevious();
    // Searches now for a typed text still waiting for the pause. A step,
    // Enter and closing the bar do so first: they act on what was typed,
    // however fast.
    void SearchTyped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Search(TFindStep step);
    void ShowCount(const QString &text, bool found);

    MainWindow *Form;
    QPointer<QWidget> ReturnFocus;
    bool ShownMatch = false;
};

}  // namespace kivee
