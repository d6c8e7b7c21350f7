/*
 * Compares another entity file with the open document and lists their differences in a dock.
 * Compare reads the other file into a tree of its own (side A) and diffs it against the open tree
 * (side B). Update runs the diff again and passes the result to the row marks, the block tree's
 * node marks and the dock's list. Each line of the list stores the index of its entry in
 * Diff.Entries, so Fill must rebuild the list whenever Diff changes. F8 and Shift+F8 walk the
 * lines, and Alt+Enter copies the other file's value into the selected row. Suspend and Resume
 * pause the comparison, and End drops it and hides the dock.
 */
#include "CompareDock.h"

#include "CompareJump.h"
#include "CompareNodeMarks.h"
#include "FileReportBox.h"
#include "LongText.h"
#include "MainWindow.h"
#include "PropertyList.h"
#include "entity/ReadFile.h"
#include "values/HelpTable.h"
#include "values/SetValue.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kivee {

namespace {

// Item data holding the line's index into Diff.Entries, which Jump reads back.
constexpr int EntryRole = Qt::UserRole;

QString TypeLabel(qint32 code)
{
    // A code with no known name falls back to a label such as "type 7".
    return TypeName(code).value_or(QStringLiteral("type %1").arg(code));
}

QString Shown(const TKIVRec *rec)
{
    // A side without a record, such as the open file in OnlyInA, shows as an empty string.
    return rec ? BoundedVisibleText(FormatValue(*rec)) : QString();
}

QString Properties(int n)
{
    // Singular only for exactly 1; 0 reads "block of 0 properties".
    return n == 1 ? QStringLiteral("block of 1 property") : QStringLiteral("block of %1 properties").arg(n);
}

// A is the other file, B the open one.
QString ChangeText(const TDiffEntry &e)
{
    switch (e.Kind) {
    case TDiffKind::Changed:
        return Shown(e.A) + QStringLiteral(" \u2192 ") + Shown(e.B);
    case TDiffKind::TypeChanged:
        return QStringLiteral("%1 [%2] \u2192 %3 [%4]")
            .arg(Shown(e.A), TypeLabel(e.TypeA), Shown(e.B), TypeLabel(e.TypeB));
    case TDiffKind::OnlyInA:
        return QStringLiteral("only there: ") + Shown(e.A);
    case TDiffKind::OnlyInB:
        return QStringLiteral("only here: ") + Shown(e.B);
    case TDiffKind::BlockOnlyInA:
        return QStringLiteral("only there: ") + Properties(e.Properties);
    case TDiffKind::BlockOnlyInB:
        return QStringLiteral("only here: ") + Properties(e.Properties);
    case TDiffKind::BlockChanged:
    case TDiffKind::Reordered: {
        // The diff names the sides A and B; here they are there and here.
        QString detail = e.Detail;
        detail.replace(QStringLiteral("only in A"), QStringLiteral("only there"));
        detail.replace(QStringLiteral("only in B"), QStringLiteral("only here"));
        return detail;
    }
    }
    return QString();
}

QString AddressText(const TDiffEntry &e)
{
    // Where the two files number a duplicate differently, the open file's
    // address is the one the user can go to.
    const QString here = e.OtherAddress.isEmpty() ? e.Address : e.OtherAddress;
    // An entry with no address on either side is at the top level of the tree.
    return here.isEmpty() ? QStringLiteral("(top)") : here;
}

// Reads `path` into a tree of its own, reporting a failure as a load does.
std::optional<TKIVArr> ReadOtherTree(const QString &path)
{
    TKIVArr other;
    // A failed load has already been reported to the user, so callers only need to stop.
    if (const TFileReport report = LoadEntityFile(path, other, TEmptyTree::Refuse, TOpenFor::Reading);
        report.Failed()) {
        ShowFileReport(report);
        return std::nullopt;
    }
    return other;
}

}  // namespace

TCompareDock::TCompareDock(MainWindow *form)
    : QDockWidget(form), Form(form), Rows(form->ListModel), ListView(form->PropertyView)
{
    // The object name gives the dock an identity apart from its title, which Fill later rewrites
    // with the file name and count.
    setObjectName(QStringLiteral("CompareDock"));
    setWindowTitle(QStringLiteral("Compare"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    CompareDialog.Title = QStringLiteral("Compare With");
    // Defaults for the open dialog that Choose shows.
    CompareDialog.Filter = QStringLiteral("Entity files (*.ent) |*.ENT");
    CompareDialog.DefaultExt = QStringLiteral("ent");

    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("CompareList"));
    List->setColumnCount(2);
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setAllColumnsShowFocus(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->header()->setSectionsMovable(false);
    List->header()->setStretchLastSection(true);
    List->header()->resizeSection(0, 240);
    // A double click and Enter both activate a line.
    connect(List, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { Jump(item->data(0, EntryRole).toInt()); });
    // Moving to a line without activating it marks that line as not yet shown, so the next F8
    // shows it rather than skipping past it.
    connect(List, &QTreeWidget::currentItemChanged, this, [this] { CurrentShown = false; });
    CreateActions();

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QToolBar(body);
    bar->setObjectName(QStringLiteral("CompareBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(PreviousAction);
    bar->addAction(NextAction);
    column->addWidget(bar);
    column->addWidget(List, 1);
    setWidget(body);
    // Esc in the dock closes it, as the find and filter bars close.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &TCompareDock::CloseFromKeyboard,
                                 Qt::WidgetWithChildrenShortcut);
    escape->setObjectName(QStringLiteral("CompareEscape"));
    // The dock stays hidden until Compare succeeds.
    hide();
}

void TCompareDock::CreateActions()
{
    PreviousAction = new QAction(QStringLiteral("Previous Difference"), this);
    PreviousAction->setObjectName(QStringLiteral("PreviousDifferenceAction"));
    PreviousAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    NextAction = new QAction(QStringLiteral("Next Difference"), this);
    NextAction->setObjectName(QStringLiteral("NextDifferenceAction"));
    NextAction->setShortcut(QKeySequence(Qt::Key_F8));
    for (QAction *action : {PreviousAction, NextAction}) {
        // Anywhere in the window, while the dock shows.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(action->text() + QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText)
                           + u')');
        // The actions belong to the dock, so their shortcuts work only while the dock is shown.
        addAction(action);
    }
    connect(NextAction, &QAction::triggered, this, &TCompareDock::Next);
    connect(PreviousAction, &QAction::triggered, this, &TCompareDock::Previous);

    QTreeView *view = Form->PropertyView;
    // Parented to the property view, whose context menu receives it in AddListMenuItems.
    TakeOtherAction = new QAction(QStringLiteral("Take the Other File's Value"), view);
    TakeOtherAction->setObjectName(QStringLiteral("TakeOtherValueAction"));
    connect(TakeOtherAction, &QAction::triggered, this, &TCompareDock::TakeOtherValue);
    // The list's own key handling takes Alt+Enter as Enter: a filter of the
    // list, installed after the window's, sees the key first.
    view->installEventFilter(this);
    ShowActions();
}

void TCompareDock::ShowActions()
{
    // The item appears in the list's menu only while a comparison is active.
    TakeOtherAction->setVisible(Active);
    if (!OtherPath.isEmpty()) {
        // The menu reads "&" as the mark of a key.
        QString name = QFileInfo(OtherPath).fileName();
        // For example, a file named "a&b.ent" becomes "a&&b.ent", which the menu shows as
        // "a&b.ent".
        name.replace(u'&', QStringLiteral("&&"));
        TakeOtherAction->setText(QStringLiteral("Take Value from ") + name + QStringLiteral("\tAlt+Enter"));
    }
}

void TCompareDock::AddListMenuItems(QMenu &menu)
{
    if (!Active)
        return;
    // Disabled in the menu when the selected row has no Changed entry; ListMenuClosed enables it
    // again afterwards.
    TakeOtherAction->setEnabled(TakeableEntry(Rows->RecordAt(Form->SelectedRow())) != nullptr);
    menu.addSeparator();
    menu.addAction(TakeOtherAction);
}

void TCompareDock::ListMenuClosed()
{
    // The shortcut answers for itself (a beep where there is nothing to take).
    TakeOtherAction->setEnabled(true);
}

const TDiffEntry *TCompareDock::TakeableEntry(const TKIVRec *rec) const
{
    if (!rec)
        return nullptr;
    // Linear scan for the first entry whose open-file side is this record. A TypeChanged entry is
    // not takeable, because only a same-type value is copied.
    for (const TDiffEntry &e : Diff.Entries)
        if (e.B == rec)
            return e.Kind == TDiffKind::Changed ? &e : nullptr;
    return nullptr;
}

void TCompareDock::TakeOtherValue()
{
    TKIVRec *rec = Rows->RecordAt(Form->SelectedRow());
    const TDiffEntry *e = TakeableEntry(rec);
    // Suspended means Diff has been emptied, so there is no entry whose value could be taken.
    if (!Active || Suspended || !e) {
        MessageBeep(TBeep::Default);
        return;
    }
    // Copies of their own: the push compares again, which replaces the entry,
    // and the record's value may be a view of the file's image.
    const QByteArray before(rec->Value.constData(), rec->Value.size());
    const QByteArray other(e->ValueA.constData(), e->ValueA.size());
    // If SetValue refuses the value, nothing is committed and the record keeps its value.
    if (!ValueStored(SetValue(*rec, other))) {
        MessageBeep(TBeep::Default);
        return;
    }
    // The commit takes the old value so the change can be undone. Per the comment above, this also
    // runs the comparison again.
    Form->RecordCommit(rec, before);
    Form->ShowEditedRecord(*rec);
}

void TCompareDock::Next()
{
    Step(1);
}

void TCompareDock::Previous()
{
    Step(-1);
}

void TCompareDock::Step(int direction)
{
    const int n = List->topLevelItemCount();
    if (!Active || n == 0) {
        MessageBeep(TBeep::Default);
        return;
    }
    int line = List->indexOfTopLevelItem(List->currentItem());
    // With no current line, forward starts at the first line and backward at the last.
    if (line < 0)
        line = direction > 0 ? 0 : n - 1;
    else if (direction < 0)
        line = (line + n - 1) % n;
    else if (CurrentShown)
        line = (line + 1) % n;
    QTreeWidgetItem *item = List->topLevelItem(line);
    // This fires currentItemChanged, which clears CurrentShown; Jump then sets it again.
    List->setCurrentItem(item);
    List->scrollToItem(item);
    Jump(item->data(0, EntryRole).toInt());
}

void TCompareDock::Choose()
{
    if (!Platform().OpenDialog(CompareDialog))
        return;
    // An absolute path, so the tooltip and the later comparisons do not depend on the working
    // directory.
    Compare(QFileInfo(CompareDialog.FileName).absoluteFilePath());
}

bool TCompareDock::Compare(const QString &path)
{
    std::optional<TKIVArr> other = ReadOtherTree(path);
    // On a failed read, the comparison already in place, if any, is left untouched.
    if (!other)
        return false;
    // The marks and lines point into the tree being replaced.
    Marks.Clear();
    Rows->SetMarks(nullptr);
    Diff = TTreeDiff();
    Other = std::move(*other);
    OtherPath = path;
    Active = true;
    // Cleared before Update, which does nothing while suspended.
    Suspended = false;
    ShowActions();
    Update();
    show();
    raise();
    List->setFocus(Qt::OtherFocusReason);
    return true;
}

void TCompareDock::Update()
{
    if (!Active || Suspended)
        return;
    // The other file is side A and the open document side B, which is why ChangeText reads "there"
    // for A and "here" for B.
    Diff = DiffTrees(Other, Form->Document.Tree());
    Marks.Set(Diff, QFileInfo(OtherPath).fileName());
    Rows->SetMarks(&Marks);
    MarkDifferenceNodes(Form->BlockTree, Form->Document.Tree(), Diff, QFileInfo(OtherPath).fileName());
    Fill();
}

void TCompareDock::Fill()
{
    const int current = List->indexOfTopLevelItem(List->currentItem());
    const QString currentAddress = current >= 0 ? List->currentItem()->text(0) : QString();
    // Saved first because clear() and setCurrentItem below fire currentItemChanged, which resets
    // CurrentShown.
    const bool shown = CurrentShown;
    const QString name = QFileInfo(OtherPath).fileName();
    List->setHeaderLabels({QStringLiteral("Address"), name + QStringLiteral(" \u2192 this file")});
    const size_t n = Diff.Entries.size();
    setWindowTitle(n == 0       ? QStringLiteral("Compare with %1: no differences").arg(name)
                       : n == 1 ? QStringLiteral("Compare with %1: 1 difference").arg(name)
                                : QStringLiteral("Compare with %1: %2 differences").arg(name).arg(n));
    setToolTip(OtherPath);
    List->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i) {
        auto *item = new QTreeWidgetItem({AddressText(Diff.Entries[i]), ChangeText(Diff.Entries[i])});
        // The index ties the line to Diff.Entries for Jump.
        item->setData(0, EntryRole, int(i));
        item->setToolTip(1, WrappedTip(item->text(1)));
        items.append(item);
    }
    List->addTopLevelItems(items);
    // The line the user was at stays current, so walking the list goes on
    // from there after an edit.
    if (current >= 0 && !items.isEmpty()) {
        QTreeWidgetItem *now = items.at(std::min<qsizetype>(current, items.size() - 1));
        List->setCurrentItem(now);
        // The line counts as shown only if it still names the same address it did before the
        // refill.
        CurrentShown = shown && now->text(0) == currentAddress;
    }
}

void TCompareDock::Suspend()
{
    if (!Active)
        return;
    Suspended = true;
    // The marks and entries point into the open tree, so they are dropped while the comparison is
    // paused. Update does nothing until Resume.
    Marks.Clear();
    Rows->SetMarks(nullptr);
    ClearNodeMarks(Form->BlockTree);
    Diff = TTreeDiff();
    List->clear();
}

void TCompareDock::Resume()
{
    if (!Active)
        return;
    Suspended = false;
    // Resume recomputes the diff from scratch, because Suspend threw the old one away.
    Update();
}

void TCompareDock::End()
{
    Active = false;
    Suspended = false;
    Marks.Clear();
    Rows->SetMarks(nullptr);
    ClearNodeMarks(Form->BlockTree);
    Diff = TTreeDiff();
    List->clear();
    // Swapping with an empty array releases the other file's records; clear() alone might keep the
    // storage.
    TKIVArr().swap(Other);
    OtherPath.clear();
    ShowActions();
    hide();
}

bool TCompareDock::eventFilter(QObject *watched, QEvent *event)
{
    if (Active && watched == ListView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter is masked out so it counts too. The equality test means Alt with Shift or
        // Ctrl added is not taken.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
            TakeOtherValue();
            // The key is consumed, so the list's own Enter handling never sees it.
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void TCompareDock::CloseFromKeyboard()
{
    // Before hiding: a hidden focus widget would pass the focus on as a Tab
    // does, and a view that gets it so selects an item.
    if (isAncestorOf(QApplication::focusWidget()))
        Form->PropertyView->setFocus(Qt::OtherFocusReason);
    close();
}

void TCompareDock::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    // Closing the dock by any means, including its title bar button, ends the comparison.
    if (event->isAccepted())
        End();
}

void TCompareDock::Jump(int entry)
{
    // Guards against an index left over from a list that no longer matches Diff.Entries.
    if (entry < 0 || size_t(entry) >= Diff.Entries.size())
        return;
    ShowDifference(*Form, Diff.Entries[size_t(entry)]);
    CurrentShown = true;
}

}  // namespace kivee
