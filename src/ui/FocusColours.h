// Shows which pane has the keyboard focus: a view without it draws its
// selection in the colours of an inactive window, as desktop programs do.
#pragma once

#include <QList>

class QAbstractItemView;
class QPalette;

namespace kivee {

// Follows the focus for `views`, which stay alive as long as their window.
void ShowFocusInSelection(const QList<QAbstractItemView *> &views);

// The selection colours of a view without the focus: the inactive ones of
// `palette` where the style tells them apart, else a grey.
void SetUnfocusedSelection(QPalette &palette);

}  // namespace kivee
