#include "CutTextTip.h"

#include "LongText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace kivee {

bool TCutTextTip::IsCut(const QAbstractItemView *view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = index.data(Qt::DisplayRole).toString();
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    QStyle *style = view->style();
    // The style draws the text inside this rectangle, less a margin each side.
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return option.fontMetrics.horizontalAdvance(option.text) > room.width() - 2 * margin;
}

bool TCutTextTip::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    // A tooltip the model gives (one that says more than the text) goes first.
    if (event->type() != QEvent::ToolTip || !view || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (!IsCut(view, index)) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), WrappedTip(index.data(Qt::DisplayRole).toString()), view->viewport(),
                       view->visualRect(index));
    return true;
}

}  // namespace kivee
