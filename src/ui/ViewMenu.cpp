#include "ViewMenu.h"

#include "CompareDock.h"
#include "FilterBar.h"
#include "FindBar.h"
#include "MainWindow.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace kivee {

namespace {

// Keeps a checkable action's mark on whether a view is shown, however it
// was shown or hidden (its own keys, its close button, the menu).
class TShownMark : public QObject {
public:
    TShownMark(QWidget *view, QAction *action) : QObject(action), View(view), Action(action)
    {
        view->installEventFilter(this);
        Action->setChecked(Shown());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == View && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            Action->setChecked(Shown());
        return false;
    }

private:
    bool Shown() const { return View->isVisibleTo(View->window()); }

    QWidget *View;
    QAction *Action;
};

QAction *ViewItem(QMenu *menu, const QString &text, const char *name, QWidget *view,
                  const std::function<void(bool)> &toggle)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    new TShownMark(view, action);
    QObject::connect(action, &QAction::triggered, menu, toggle);
    return action;
}

}  // namespace

QMenu *CreateViewMenu(MainWindow &form)
{
    auto *menu = new QMenu(QStringLiteral("&View"), form.MenuBar);
    menu->setObjectName(QStringLiteral("ViewMenu"));
    form.MenuBar->insertMenu(form.HelpMenu->menuAction(), menu);

    TCompareDock *dock = form.CompareDock;
    QAction *compare = ViewItem(menu, QStringLiteral("&Comparison"), "ViewCompareAction", dock, [dock](bool on) {
        if (!on)
            dock->close();
        else if (dock->Comparing())
            dock->show();
        else
            dock->Choose();
    });
    // There is something to compare while a file is open.
    compare->setEnabled(form.CompareAction->isEnabled());
    QObject::connect(form.CompareAction, &QAction::enabledChanged, compare, &QAction::setEnabled);
    // A file not chosen leaves the dock as it was, and the mark with it.
    QObject::connect(compare, &QAction::triggered, compare,
                     [compare, dock] { compare->setChecked(dock->isVisible()); });

    TFindBar *find = form.FindBar;
    ViewItem(menu, QStringLiteral("&Find Bar"), "ViewFindAction", find, [find](bool on) {
        if (on)
            find->Open();
        else
            find->Close();
    });
    TFilterBar *filter = form.FilterBar;
    ViewItem(menu, QStringLiteral("F&ilter Bar"), "ViewFilterAction", filter, [filter](bool on) {
        if (on)
            filter->Open();
        else
            filter->Close();
    });
    return menu;
}

}  // namespace kivee
