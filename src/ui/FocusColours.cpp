/*
 * Each view keeps two palettes: its own, and a copy whose selection is dimmed by
 * SetUnfocusedSelection. One object, owned by the first view's window, listens to every
 * application focus change. It gives each view the palette that matches whether that view is its
 * window's focus widget.
 */
#include "FocusColours.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPalette>

namespace kivee {

namespace {

// The focus is the window's: a dialog or a menu over it changes nothing here.
bool HasWindowFocus(const QAbstractItemView *view)
{
    return view->window()->focusWidget() == view;
}

class TFocusSelection : public QObject {
public:
    TFocusSelection(const QList<QAbstractItemView *> &views, QObject *parent) : QObject(parent)
    {
        for (QAbstractItemView *view : views) {
            TPane pane{view, view->palette(), view->palette()};
            SetUnfocusedSelection(pane.Unfocused);
            Panes.push_back(pane);
        }
        // Update runs once at once, because the focus may already sit in one of the views and no
        // focusChanged comes until it moves.
        connect(qApp, &QApplication::focusChanged, this, &TFocusSelection::Update);
        Update();
    }

private:
    struct TPane {
        QAbstractItemView *View;
        QPalette Focused;
        QPalette Unfocused;
    };

    void Update()
    {
        for (const TPane &pane : Panes) {
            const QPalette &wanted = HasWindowFocus(pane.View) ? pane.Focused : pane.Unfocused;
            // Only the active highlight is compared, so a view that already shows the wanted
            // palette is not set again on each focus change.
            if (pane.View->palette().color(QPalette::Active, QPalette::Highlight)
                != wanted.color(QPalette::Active, QPalette::Highlight))
                pane.View->setPalette(wanted);
        }
    }

    QList<TPane> Panes;
};

}  // namespace

void SetUnfocusedSelection(QPalette &palette)
{
    QColor back = palette.color(QPalette::Inactive, QPalette::Highlight);
    QColor text = palette.color(QPalette::Inactive, QPalette::HighlightedText);
    // Equal inactive and active highlights mean the style does not dim the selection, so the
    // button colour darkened by factor 120 takes its place.
    if (back == palette.color(QPalette::Active, QPalette::Highlight)) {
        back = palette.color(QPalette::Active, QPalette::Button).darker(120);
        text = palette.color(QPalette::Active, QPalette::ButtonText);
    }
    // Both groups: however the window system reports the window's state,
    // the pane without the focus is the dimmed one.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, back);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
}

void ShowFocusInSelection(const QList<QAbstractItemView *> &views)
{
    if (!views.isEmpty())
        new TFocusSelection(views, views.front()->window());
}

}  // namespace kivee
