/*
 * Turns the selection in the block tree or the property list into one change of a single tree
 * level. It hands each change to CommitShapeChange with a menu text and the selection to restore
 * afterwards. Each edit first builds a TPick: the level, the picked indices, the indices the view
 * shows, and the current index. PickRows builds it for list rows and PickNode for a tree node, and
 * the new selection is worked out from those indices. TShapeActions creates the actions once, ties
 * their enabled state to the Save action and sends each trigger to the view that has the focus.
 */
#include "ShapeActions.h"

#include "AddPropertyDialog.h"
#include "KeptSelection.h"
#include "MainWindow.h"
#include "PropertyList.h"
#include "RowFilter.h"
#include "TreeBuild.h"
#include "TreeEditCommit.h"
#include "operations/Address.h"
#include "operations/ShapeEdit.h"
#include "platform/Dialogs.h"
#include "values/Win1252.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

namespace kivee {

namespace {

// The records an edit works on: indices of one level of the document's
// tree, the Children of the record whose node lists them.
struct TPick {
    TKIVArr *Level = nullptr;
    std::vector<size_t> Picked;  // ascending
    // The rows keep only records passing IsAddressRow and the nodes only those passing
    // IsAddressNode. Moves and the next selection step over these indices only.
    std::vector<size_t> Slots;  // the level's records the view lists, ascending
    size_t Current = 0;  // the picked record a one-record edit takes
    // The node that lists the level, and the one selected (the same for rows).
    const QTreeWidgetItem *Owner = nullptr;
    const QTreeWidgetItem *Node = nullptr;
};

void Refuse(const QString &text, const QString &why)
{
    // Beeps, then shows a modal error such as "Cannot Delete Speed: <why>.".
    MessageBeep(TBeep::Error);
    MessageDlg(QStringLiteral("Cannot %1: %2.").arg(text, why), TMsgDlgType::mtError, mbOK);
}

QString NameOf(const TKIVRec &rec)
{
    return VisibleText(rec.Name);
}

// "Delete Speed", or "Delete 3 rows".
QString EditText(const QString &verb, const TPick &pick)
{
    if (pick.Picked.size() == 1)
        return verb + u' ' + NameOf((*pick.Level)[pick.Picked.front()]);
    // Three picked rows with the verb "Delete" give "Delete 3 rows".
    return QStringLiteral("%1 %2 rows").arg(verb).arg(pick.Picked.size());
}

QTreeWidgetItem *SelectedNode(const MainWindow &form)
{
    const QList<QTreeWidgetItem *> nodes = form.BlockTree->selectedItems();
    return nodes.isEmpty() ? nullptr : nodes.first();
}

size_t IndexIn(const TKIVArr &level, const TKIVRec &rec)
{
    // A pointer difference: rec must lie in level's storage for the index to mean anything.
    return size_t(&rec - level.data());
}

// The record whose Children the selected node lists; null without a node.
TKIVRec *ShownOfSelectedNode(const MainWindow &form)
{
    QTreeWidgetItem *node = SelectedNode(form);
    // ShownRecord maps the node's record to the record whose Children the list shows.
    return node ? MainWindow::ShownRecord(NodeRecord(node)) : nullptr;
}

std::optional<TPick> PickRows(MainWindow &form)
{
    TKIVRec *shown = ShownOfSelectedNode(form);
    if (!shown || !shown->Children)
        return std::nullopt;
    TPick pick;
    pick.Level = shown->Children.get();
    pick.Owner = pick.Node = SelectedNode(form);
    // Rows for which RecordAt gives null are skipped. Every other selected row is taken to lie in
    // the shown level.
    for (const int row : SelectedSourceRows(form))
        if (const TKIVRec *rec = form.ListModel->RecordAt(row))
            pick.Picked.push_back(IndexIn(*pick.Level, *rec));
    if (pick.Picked.empty())
        return std::nullopt;
    // DeleteSelected's binary_search and lower_bound need Picked in ascending order.
    std::sort(pick.Picked.begin(), pick.Picked.end());
    const TKIVRec *current = form.ListModel->RecordAt(form.SelectedRow());
    // With no current row, the first picked record stands in for it.
    pick.Current = current ? IndexIn(*pick.Level, *current) : pick.Picked.front();
    for (size_t i = 0; i < pick.Level->size(); ++i)
        if (IsAddressRow((*pick.Level)[i]))
            pick.Slots.push_back(i);
    return pick;
}

// The selected node below the root; the root entity is refused for `text`.
std::optional<TPick> PickNode(MainWindow &form, const QString &verb)
{
    QTreeWidgetItem *node = SelectedNode(form);
    if (!node)
        return std::nullopt;
    // A top-level node has no parent level to change, so it is refused with a message rather than
    // skipped in silence.
    if (!node->parent()) {
        Refuse(verb + u' ' + node->text(0), QStringLiteral("it is the file's root entity"));
        return std::nullopt;
    }
    // The level that holds the node's record is the one its parent node lists.
    TKIVRec *shown = MainWindow::ShownRecord(NodeRecord(node->parent()));
    TPick pick;
    pick.Level = shown->Children.get();
    pick.Owner = node->parent();
    pick.Node = node;
    pick.Current = IndexIn(*pick.Level, *NodeRecord(node));
    pick.Picked = {pick.Current};
    for (size_t i = 0; i < pick.Level->size(); ++i)
        if (IsAddressNode((*pick.Level)[i]))
            pick.Slots.push_back(i);
    return pick;
}

std::optional<TPick> Pick(MainWindow &form, TShapeTarget target, const QString &verb)
{
    return target == TShapeTarget::Rows ? PickRows(form) : PickNode(form, verb);
}

// The selection after a change of the selected node's rows: the node, and
// the rows at `rows` of the changed level (the first of them current).
TPlaceSelection RowsAfter(const TPick &pick, std::vector<size_t> rows)
{
    TPlaceSelection after;
    after.Node = true;
    after.NodeRecord = NodePlace(pick.Node);
    after.RowLevel = pick.Level;
    after.Rows = std::move(rows);
    return after;
}

// The selection after a change of a node: the node at `index` of the
// changed level, or with none the node that lists the level.
TPlaceSelection NodeAfter(const TPick &pick, std::optional<size_t> index)
{
    TPlaceSelection after;
    after.Node = true;
    // With no index (after a node is deleted), the node that listed the level is selected instead.
    after.NodeRecord = index ? TRecordPlace{pick.Level, *index} : NodePlace(pick.Owner);
    return after;
}

}  // namespace

bool DeleteSelected(MainWindow &form, TShapeTarget target)
{
    const std::optional<TPick> pick = Pick(form, target, QStringLiteral("Delete"));
    if (!pick)
        return false;
    const QString text = EditText(QStringLiteral("Delete"), *pick);
    // The row after the last one deleted takes the selection, else the one before.
    const std::vector<size_t> &picked = pick->Picked;
    std::optional<size_t> next;
    for (size_t slot : pick->Slots)
        if (slot > picked.front() && !std::binary_search(picked.begin(), picked.end(), slot)) {
            // Counts the picked indices below slot to get its index once they are removed. With
            // Picked {2,3,6} and Slots {1,2,3,4,6,7}, slot 4 is found with two picked indices
            // before it, so next is 2.
            next = slot - size_t(std::lower_bound(picked.begin(), picked.end(), slot) - picked.begin());
            break;
        }
    // Runs only when no unpicked slot follows the first picked one. It takes the last slot before
    // that index, which keeps its place: with Picked {4,6} and Slots {1,4,6}, next is 1.
    for (auto it = pick->Slots.rbegin(); !next && it != pick->Slots.rend(); ++it)
        if (*it < pick->Picked.front())
            next = *it;
    // A deleted node leaves its owner node selected. Deleted rows leave the node with the next row
    // selected, or none.
    const TPlaceSelection after = target == TShapeTarget::Node
        ? NodeAfter(*pick, std::nullopt)
        : RowsAfter(*pick, next ? std::vector<size_t>{*next} : std::vector<size_t>{});
    return CommitShapeChange(form, RemoveChange(*pick->Level, pick->Picked), text, after);
}

bool DuplicateSelected(MainWindow &form, TShapeTarget target)
{
    const std::optional<TPick> pick = Pick(form, target, QStringLiteral("Duplicate"));
    if (!pick)
        return false;
    const QString text = EditText(QStringLiteral("Duplicate"), *pick);
    std::vector<TKIVRec> copies;
    copies.reserve(pick->Picked.size());
    for (size_t index : pick->Picked)
        copies.push_back(SharedRecordCopy((*pick->Level)[index]));
    std::vector<size_t> at = CopiesAt(pick->Picked);
    // A duplicated node selects its copy, while duplicated rows select all the copies.
    const TPlaceSelection after = target == TShapeTarget::Node ? NodeAfter(*pick, at.front()) : RowsAfter(*pick, at);
    return CommitShapeChange(form, InsertChange(*pick->Level, std::move(at), std::move(copies)), text, after);
}

bool MoveSelected(MainWindow &form, TShapeTarget target, int step)
{
    const QString verb = step < 0 ? QStringLiteral("Move Up") : QStringLiteral("Move Down");
    const std::optional<TPick> pick = Pick(form, target, verb);
    if (!pick)
        return false;
    const QString text = EditText(verb, *pick);
    // MovedSlots gives the moved records' new indices, or none when the step would carry one past
    // the end of Slots; that case is refused.
    const std::optional<std::vector<size_t>> moved = MovedSlots(pick->Slots, pick->Picked, step);
    if (!moved) {
        const QString what = target == TShapeTarget::Node ? QStringLiteral("block") : QStringLiteral("row");
        Refuse(text,
               step < 0 ? QStringLiteral("the first %1 cannot move up").arg(what)
                        : QStringLiteral("the last %1 cannot move down").arg(what));
        return false;
    }
    const TPlaceSelection after =
        target == TShapeTarget::Node ? NodeAfter(*pick, moved->front()) : RowsAfter(*pick, *moved);
    return CommitShapeChange(form, MoveChange(*pick->Level, target == TShapeTarget::Node, pick->Picked, step), text,
                             after);
}

bool RenameSelected(MainWindow &form, TShapeTarget target, const QString &text)
{
    std::optional<TPick> pick = Pick(form, target, QStringLiteral("Rename"));
    if (!pick)
        return false;
    // Only the current record is renamed, even with several rows selected, so the text names that
    // one record.
    pick->Picked = {pick->Current};
    const QString what = EditText(QStringLiteral("Rename"), *pick);
    const TPropertyName name = PropertyNameFromText(text);
    // A name that PropertyNameFromText does not accept has no value, and its Problem becomes the
    // reason in the message.
    if (!name.Name) {
        Refuse(what, name.Problem);
        return false;
    }
    const TPlaceSelection after =
        target == TShapeTarget::Node ? NodeAfter(*pick, pick->Current) : RowsAfter(*pick, {pick->Current});
    return CommitShapeChange(form, RenameChange(*pick->Level, pick->Current, *name.Name),
                             what + QStringLiteral(" to ") + VisibleText(*name.Name), after);
}

bool AddProperty(MainWindow &form, TKIVRec rec)
{
    TKIVRec *shown = ShownOfSelectedNode(form);
    if (!shown || !shown->Children)
        return false;
    TPick pick;
    pick.Level = shown->Children.get();
    pick.Owner = pick.Node = SelectedNode(form);
    const TKIVRec *current = form.ListModel->RecordAt(form.SelectedRow());
    // The new record goes after the current row: a current row at index 4 inserts at 5. With no
    // row, it goes at the end of the level.
    const size_t at = current ? IndexIn(*pick.Level, *current) + 1 : pick.Level->size();
    const QString text = QStringLiteral("Add Property ") + NameOf(rec);
    std::vector<TKIVRec> added;
    added.push_back(std::move(rec));
    return CommitShapeChange(form, InsertChange(*pick.Level, {at}, std::move(added)), text, RowsAfter(pick, {at}));
}

TShapeActions::TShapeActions(MainWindow &form) : QObject(&form), Form(form)
{
    setObjectName(QStringLiteral("ShapeActions"));
    // Each action is added to both views and parented to the window, so the window owns it.
    const auto make = [this](const QString &text, const QKeySequence &key, const char *name, auto handler) {
        auto *action = new QAction(text, &Form);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        // Only in the two views: the filter and find lines keep their keys.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, handler);
        Form.BlockTree->addAction(action);
        Form.PropertyView->addAction(action);
        // There is something to change while there is something to save.
        action->setEnabled(Form.SaveAction->isEnabled());
        // The action then follows every later change of Save's enabled state.
        connect(Form.SaveAction, &QAction::enabledChanged, action, &QAction::setEnabled);
        return action;
    };
    AddPropertyAction = make(QStringLiteral("&Add Property..."), QKeySequence(Qt::Key_Insert), "AddPropertyAction",
                             [this] { AddPropertyTriggered(); });
    DeleteAction = make(QStringLiteral("&Delete"), QKeySequence::Delete, "DeleteAction",
                        [this] { DeleteSelected(Form, FocusTarget()); });
    DuplicateAction = make(QStringLiteral("D&uplicate"), QKeySequence(Qt::CTRL | Qt::Key_D), "DuplicateAction",
                           [this] { DuplicateSelected(Form, FocusTarget()); });
    RenameAction = make(QStringLiteral("Re&name..."), QKeySequence(Qt::Key_F2), "RenameAction",
                        [this] { RenameTriggered(FocusTarget()); });
    MoveUpAction = make(QStringLiteral("Move &Up"), QKeySequence(Qt::ALT | Qt::Key_Up), "MoveUpAction",
                        [this] { MoveSelected(Form, FocusTarget(), -1); });
    MoveDownAction = make(QStringLiteral("Move Do&wn"), QKeySequence(Qt::ALT | Qt::Key_Down), "MoveDownAction",
                          [this] { MoveSelected(Form, FocusTarget(), +1); });

    // After Copy and Paste, before the separator that follows them.
    const QList<QAction *> items = Form.EditMenu->actions();
    const qsizetype copyAt = items.indexOf(Form.PasteAction);
    // before is the item after Paste. It is null, which appends at the menu's end, when Paste is
    // missing or is the menu's last item.
    QAction *before = copyAt >= 0 && copyAt + 1 < items.size() ? items.at(copyAt + 1) : nullptr;
    Form.EditMenu->insertSeparator(before);
    Form.EditMenu->insertActions(
        before, {AddPropertyAction, DeleteAction, DuplicateAction, RenameAction, MoveUpAction, MoveDownAction});
}

TShapeTarget TShapeActions::FocusTarget() const
{
    // Any focus other than the tree's, including a menu's, counts as the list.
    return Form.BlockTree->hasFocus() ? TShapeTarget::Node : TShapeTarget::Rows;
}

void TShapeActions::AddContextItems(QMenu &menu, TShapeTarget target)
{
    QWidget *view = target == TShapeTarget::Node ? static_cast<QWidget *>(Form.BlockTree) : Form.PropertyView;
    // The actions work on the view that has the focus.
    view->setFocus(Qt::PopupFocusReason);
    menu.addActions({AddPropertyAction, DeleteAction, DuplicateAction, RenameAction, MoveUpAction, MoveDownAction});
}

void TShapeActions::AddPropertyTriggered()
{
    // With no shown record the dialog is not opened at all.
    if (!ShownOfSelectedNode(Form))
        return;
    TAddPropertyDialog dialog(Form.Document.Tree(), &Form);
    // The dialog must have been accepted and must also hold a record.
    if (dialog.exec() == QDialog::Accepted && dialog.Result)
        AddProperty(Form, std::move(*dialog.Result));
}

void TShapeActions::RenameTriggered(TShapeTarget target)
{
    QString current;
    if (target == TShapeTarget::Node) {
        const QTreeWidgetItem *node = SelectedNode(Form);
        if (!node)
            return;
        if (!node->parent()) {
            // For the root node the input dialog is skipped: PickNode refuses the rename and shows
            // the reason.
            RenameSelected(Form, target, QString());  // refused with the reason
            return;
        }
        current = FromWin1252(NodeRecord(node)->Name);
    } else {
        const TKIVRec *rec = Form.ListModel->RecordAt(Form.SelectedRow());
        if (!rec)
            return;
        current = FromWin1252(rec->Name);
    }
    bool ok = false;
    const QString text = QInputDialog::getText(&Form, QStringLiteral("Rename"), QStringLiteral("New name:"),
                                               QLineEdit::Normal, current, &ok);
    // A cancelled dialog or an unchanged name makes no command.
    if (ok && text != current)
        RenameSelected(Form, target, text);
}

}  // namespace kivee
