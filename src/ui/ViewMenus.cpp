/*
 * Gives the property list and the block tree each a context menu that is built afresh on every
 * request: clipboard items for that view, then the shape-change items for its target, and for the
 * list only, the comparison's items. After the menu closes, the compare dock is always told,
 * whether or not it added items.
 */
#include "ViewMenus.h"

#include "Clipboard.h"
#include "CompareDock.h"
#include "MainWindow.h"
#include "ShapeActions.h"

#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

namespace kivee {

void InstallViewContextMenus(MainWindow &form)
{
    const auto install = [&form](QAbstractItemView *view, TClipView clip, TShapeTarget shape) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view, &QWidget::customContextMenuRequested, &form,
                         [&form, view, clip, shape](const QPoint &at) {
                             QMenu menu(view);
                             AddClipboardItems(menu, form, clip);
                             menu.addSeparator();
                             form.ShapeActions->AddContextItems(menu, shape);
                             if (clip == TClipView::List)
                                 form.CompareDock->AddListMenuItems(menu);
                             // exec blocks until the menu closes; the menu is local and goes at
                             // the end of the request.
                             menu.exec(view->viewport()->mapToGlobal(at));
                             form.CompareDock->ListMenuClosed();
                         });
    };
    install(form.PropertyView, TClipView::List, TShapeTarget::Rows);
    install(form.BlockTree, TClipView::Tree, TShapeTarget::Node);
}

}  // namespace kivee
