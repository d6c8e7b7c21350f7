// The item delegate of the property list: a cell whose text is cut at the
// column's edge shows its whole text as a tooltip, in lines that fit a
// screen. A tooltip the model gives (a long text's length) goes first.
#pragma once

#include <QStyledItemDelegate>

namespace kivee {

class TCutTextTip : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the cell's text does not fit the room the view draws it in.
    static bool IsCut(const QAbstractItemView *view, const QModelIndex &index);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

}  // namespace kivee
