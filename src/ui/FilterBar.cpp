#include "FilterBar.h"

#include "RowFilter.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace kivee {

TFilterBar::TFilterBar(TRowFilterModel *filter, QAbstractItemView *list, QWidget *parent)
    : QWidget(parent), Filter(filter), List(list)
{
    setObjectName(QStringLiteral("FilterBar1"));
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

    connect(Edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        Filter->SetText(text);
        // The selected row, when it is still listed, stays in view.
        const QModelIndex current = List->currentIndex();
        if (current.isValid() && List->selectionModel()->isRowSelected(current.row()))
            List->scrollTo(current);
    });
    connect(CloseButton, &QToolButton::clicked, this, &TFilterBar::Close);
    hide();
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

bool TFilterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        Close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kivee
