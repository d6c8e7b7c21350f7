#include "FilterBar.h"

#include "RowFilter.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace kivee {

TFilterBar::TFilterBar(TRowFilterModel *filter, QAbstractItemView *list, QWidget *parent)
    : QWidget(parent), Filter(filter), List(list)
{
    setObjectName(QStringLiteral("FilterBar"));
    auto *label = new QLabel(QStringLiteral("Fi&lter:"), this);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("FilterEdit"));
    Edit->setPlaceholderText(QStringLiteral("Name or value"));
    Edit->setClearButtonEnabled(true);
    Edit->installEventFilter(this);
    label->setBuddy(Edit);
    CloseButton = new QToolButton(this);
    CloseButton->setObjectName(QStringLiteral("FilterClose"));
    CloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    CloseButton->setToolTip(QStringLiteral("Close the filter (Esc)"));
    CloseButton->setAutoRaise(true);
    CloseButton->setFocusPolicy(Qt::NoFocus);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 2, 2);
    row->setSpacing(4);
    row->addWidget(label);
    row->addWidget(Edit, 1);
    row->addWidget(CloseButton);

    connect(Edit, &QLineEdit::textChanged, this, &TFilterBar::Narrow);
    connect(CloseButton, &QToolButton::clicked, this, &TFilterBar::Close);
    hide();
}

void TFilterBar::Narrow(const QString &text)
{
    QItemSelectionModel *selection = List->selectionModel();
    const QModelIndex current = List->currentIndex();
    const int sourceRow = Filter->SourceRow(current.row());
    const bool selected = current.isValid() && selection->isRowSelected(current.row());
    Filter->SetText(text);
    if (sourceRow < 0)
        return;
    const int row = Filter->RowOfSource(sourceRow);
    if (row >= 0) {
        // The row is still listed: to the rest of the window nothing changed,
        // so the selection comes back without a word.
        const QSignalBlocker quiet(selection);
        const auto keep = selected ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                   : QItemSelectionModel::SelectionFlags(QItemSelectionModel::NoUpdate);
        selection->setCurrentIndex(Filter->index(row, 0), keep);
    } else {
        // The row went: the next row listed takes its place, else the last
        // one before it, selected as a single-selection view does.
        int next = Filter->RowAtOrAfterSource(sourceRow);
        if (next < 0)
            next = Filter->rowCount() - 1;
        if (next < 0)
            return;
        List->setCurrentIndex(Filter->index(next, 0));
    }
    // The selected row stays in view.
    if (selection->isRowSelected(List->currentIndex().row()))
        List->scrollTo(List->currentIndex());
}

void TFilterBar::Open()
{
    show();
    Edit->setFocus(Qt::ShortcutFocusReason);
    Edit->selectAll();
}

void TFilterBar::Close()
{
    Clear();
    // Before hiding: a hidden focus widget would pass the focus on as a Tab
    // does, and a view that gets it so selects an item.
    if (Edit->hasFocus())
        List->setFocus(Qt::OtherFocusReason);
    hide();
}

void TFilterBar::Clear()
{
    Edit->clear();
}

void TFilterBar::EnterList()
{
    const int rows = Filter->rowCount();
    if (rows == 0)
        return;
    // Down goes to the first row listed, or past the selected one.
    const QModelIndex current = List->currentIndex();
    const bool selected = current.isValid() && List->selectionModel()->isRowSelected(current.row());
    const int row = !selected ? 0 : qMin(current.row() + 1, rows - 1);
    List->setFocus(Qt::OtherFocusReason);
    List->setCurrentIndex(Filter->index(row, 0));
    List->scrollTo(List->currentIndex());
}

void TFilterBar::OpenCurrentRow()
{
    if (Filter->rowCount() == 0)
        return;
    // The row Enter edits in the list: the selected one, else the first listed.
    const QModelIndex current = List->currentIndex();
    if (!current.isValid() || !List->selectionModel()->isRowSelected(current.row()))
        List->setCurrentIndex(Filter->index(0, 0));
    Q_EMIT RowActivated();
}

bool TFilterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return QWidget::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Escape:
            Close();
            return true;
        case Qt::Key_Down:
            EnterList();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenCurrentRow();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kivee
