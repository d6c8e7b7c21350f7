// The line above the property list that narrows its rows to those holding a
// text, as one types. Hidden until asked for; Esc empties and hides it. Down
// moves into the list (its first row, or the row after the selected one);
// Enter asks for the selected row's edit, the first row's when none is.
#pragma once

#include <QWidget>

class QAbstractItemView;
class QLineEdit;
class QToolButton;

namespace kivee {

class TRowFilterModel;

class TFilterBar : public QWidget {
    Q_OBJECT
public:
    // `list` shows `filter`; it gets the focus when the bar closes.
    TFilterBar(TRowFilterModel *filter, QAbstractItemView *list, QWidget *parent = nullptr);

    QLineEdit *Edit = nullptr;
    QToolButton *CloseButton = nullptr;

    // Shows the bar with the focus in its line, the text selected.
    void Open();
    // Empties the line, hides the bar and gives the list the focus.
    void Close();
    // Every row again; the bar stays as it is.
    void Clear();

Q_SIGNALS:
    // Enter in the line: the list's current row is to be edited.
    void RowActivated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Lists the rows holding `text`; the current row stays current (and
    // selected) while it is listed, else a neighbour takes its place.
    void Narrow(const QString &text);
    void EnterList();
    void OpenCurrentRow();

    TRowFilterModel *Filter;
    QAbstractItemView *List;
};

}  // namespace kivee
