/*
 * Merges another entity file into the open document against a base, then lists the conflicts for
 * the user to settle. Merge reads the other file and the base, plans the merge over this
 * document's tree and the other tree, and stores every change that only the other file makes. It
 * stores them through Store as one undoable TMergeEditCommand. Conflicts holds each conflicting
 * address with a Kept flag. StateOf works out each row's state afresh from the live tree, so Fill,
 * run after every action and through Update after edits, undo and redo, always shows current
 * states. End clears everything, and closing the dock calls it.
 */
#include "MergeDock.h"

#include "FileReportBox.h"
#include "LongText.h"
#include "MainWindow.h"
#include "MergeEditCommand.h"
#include "PropertyList.h"
#include "RecordNavigation.h"
#include "entity/ReadFile.h"
#include "operations/Address.h"
#include "values/HelpTable.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace kivee {

namespace {

// Column 0 of each row carries the row's index into Conflicts. Activation and CurrentRow map rows
// back to conflicts through it.
constexpr int RowRole = Qt::UserRole;

// Gives the cell text for a merged value: "(removed)", or its bounded text. A type name is added
// in brackets when the type differs from baseType, falling back to "type N". For example, base
// type 3 and value type 5 give "text [name of 5]".
QString Shown(const TMergeValue &v, qint32 baseType)
{
    if (v.Removed)
        return QStringLiteral("(removed)");
    const QString text = BoundedVisibleText(ToWin1252(v.Text).value_or(QByteArray()));
    if (v.Type == baseType)
        return text;
    return QStringLiteral("%1 [%2]").arg(text, TypeName(v.Type).value_or(QStringLiteral("type %1").arg(v.Type)));
}

// Why a conflict's address leads nowhere now.
QString GoneText()
{
    return QStringLiteral("no longer in this file (renamed, moved or deleted after the merge)");
}

// Loads the file, refusing an empty tree. A failed load is reported to the user here, so callers
// only need to stop on nullopt.
std::optional<TKIVArr> ReadTree(const QString &path)
{
    TKIVArr tree;
    if (const TFileReport report = LoadEntityFile(path, tree, TEmptyTree::Refuse, TOpenFor::Reading); report.Failed()) {
        ShowFileReport(report);
        return std::nullopt;
    }
    return tree;
}

}  // namespace

// Builds the dock hidden. It is shown only once a merge succeeds.
TMergeDock::TMergeDock(MainWindow *form) : QDockWidget(form), Form(form)
{
    setObjectName(QStringLiteral("MergeDock"));
    setWindowTitle(QStringLiteral("Merge"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    OtherDialog.Title = QStringLiteral("Merge From");
    OtherDialog.Filter = QStringLiteral("Entity files (*.ent) |*.ENT");
    OtherDialog.DefaultExt = QStringLiteral("ent");
    // The copy is made after the title, filter and extension are set, so the base dialog shares
    // the filter and extension and only its title differs.
    BaseDialog = OtherDialog;
    BaseDialog.Title = QStringLiteral("Base of the Merge");

    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    Remaining = new QLabel(panel);
    Remaining->setObjectName(QStringLiteral("MergeRemaining"));
    KeepButton = new QPushButton(QStringLiteral("&Keep This"), panel);
    TakeButton = new QPushButton(QStringLiteral("&Take Theirs"), panel);
    EditButton = new QPushButton(QStringLiteral("E&dit..."), panel);
    KeepButton->setToolTip(QStringLiteral("Keep this file's value"));
    TakeButton->setToolTip(QStringLiteral("Store the other file's value (undoable)"));
    EditButton->setToolTip(QStringLiteral("Go to the property and edit its value"));
    bar->addWidget(Remaining, 1);
    for (QPushButton *b : {KeepButton, TakeButton, EditButton}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    column->addLayout(bar);
    List = new QTreeWidget(panel);
    List->setObjectName(QStringLiteral("MergeList"));
    List->setColumnCount(5);
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setAllColumnsShowFocus(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->header()->setSectionsMovable(false);
    List->header()->setStretchLastSection(true);
    List->header()->resizeSection(0, 240);
    column->addWidget(List, 1);
    setWidget(panel);

    // A double click and Enter both go to the row, as in the compare dock.
    connect(List, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { Jump(item->data(0, RowRole).toInt()); });
    // Every change of the current row re-enables the buttons for that row's conflict.
    connect(List, &QTreeWidget::currentItemChanged, this, &TMergeDock::UpdateButtons);
    connect(KeepButton, &QPushButton::clicked, this, [this] { Keep(CurrentRow()); });
    connect(TakeButton, &QPushButton::clicked, this, [this] { Take(CurrentRow()); });
    connect(EditButton, &QPushButton::clicked, this, [this] { Edit(CurrentRow()); });
    hide();
}

// A cancelled dialog merges nothing. The chosen name is made absolute before merging.
void TMergeDock::Choose()
{
    if (Platform().OpenDialog(OtherDialog))
        Merge(QFileInfo(OtherDialog.FileName).absoluteFilePath());
}

// The base is asked for first. Cancelling either dialog ends the command without merging.
void TMergeDock::ChooseWithBase()
{
    if (!Platform().OpenDialog(BaseDialog))
        return;
    const QString base = QFileInfo(BaseDialog.FileName).absoluteFilePath();
    if (Platform().OpenDialog(OtherDialog))
        Merge(QFileInfo(OtherDialog.FileName).absoluteFilePath(), base);
}

bool TMergeDock::Refuse(const QString &why)
{
    MessageBeep(TBeep::Error);
    MessageDlg(QStringLiteral("Cannot merge: %1").arg(why), TMsgDlgType::mtError, mbOK);
    return false;
}

// Reads the other file first, then the base. An empty base falls back to the open document's saved
// file. Any read failure stops the merge before anything changes.
bool TMergeDock::Merge(const QString &other, const QString &base)
{
    const std::optional<TKIVArr> theirs = ReadTree(other);
    if (!theirs)
        return false;
    const std::optional<TKIVArr> baseTree = ReadTree(base.isEmpty() ? Form->Document.Path() : base);
    if (!baseTree)
        return false;
    // Sides are ordered this document, then the other tree. A side's Mod of 0 therefore means this
    // file and 1 means the other.
    const TMergePlan plan = PlanMerge(*baseTree, {&Form->Document.Tree(), &*theirs});
    // The base's addresses lead to this file's records only while this file
    // keeps the base's shape.
    if (!plan.Refusals.empty()) {
        // Only the first refusal is reported. An empty address is named "top".
        const TMergeRefusal &r = plan.Refusals.front();
        return Refuse(QStringLiteral("%1 %2 (%3); shape changes are not merged yet")
                          .arg(r.Mod == 0 ? QStringLiteral("this file") : QFileInfo(other).fileName(), r.Reason,
                               r.Address.isEmpty() ? QStringLiteral("top") : r.Address));
    }
    std::vector<TMergeEdit> edits;
    std::vector<Conflict> conflicts;
    for (const TMergeAddress &a : plan.Addresses) {
        if (a.Conflict) {
            // A conflict where this file removed the value refuses the whole merge, not just that
            // row.
            if (a.Sides.front().Value.Removed)
                return Refuse(QStringLiteral("this file removes %1; shape changes are not merged yet").arg(a.Address));
            // Every conflict starts unresolved, with Kept false.
            conflicts.push_back({a, false});
        } else if (a.Sides.front().Mod == 1) {
            // Only the other file makes it: this file does not hold it yet.
            const TMergeValue &v = a.Sides.back().Value;
            edits.push_back({a.Address, v.Type, v.Value});
        }
    }
    // The other path and the conflicts are set before the edits are stored, because Fill reads
    // both.
    OtherPath = other;
    Conflicts = std::move(conflicts);
    // With no edits, nothing is pushed and the dock opens on the conflicts alone.
    if (!edits.empty() && !Store(edits, QStringLiteral("Merge from %1").arg(QFileInfo(other).fileName())))
        return false;
    Fill();
    show();
    raise();
    List->setFocus(Qt::OtherFocusReason);
    return true;
}

// Each step records the record's type and a copy of its value before the edit, then applies the
// edit. If an edit fails, the steps stored so far are rolled back through a throwaway command's
// undo, so the tree is left as it was.
bool TMergeDock::Store(const std::vector<TMergeEdit> &edits, const QString &text)
{
    TKIVArr &tree = Form->Document.Tree();
    std::vector<TMergeStep> steps;
    for (const TMergeEdit &e : edits) {
        TKIVRec *rec = ResolveAddressForChange(tree, e.Address);
        TMergeStep step;
        if (rec) {
            // The value is copied into a new array, so later edits to the record cannot change the
            // saved value.
            step = {rec, rec->ValueType, QByteArray(rec->Value.constData(), rec->Value.size()), e.Type, e.Value};
        }
        const QString problem = ApplyMergeEdit(tree, e);
        if (!problem.isEmpty()) {
            // What was stored goes back: the merge is one step or none.
            TMergeEditCommand undoSteps(tree, std::move(steps), QString(), {});
            undoSteps.undo();
            Refuse(QStringLiteral("%1: %2").arg(e.Address, problem));
            return false;
        }
        steps.push_back(std::move(step));
    }
    // Runs only when every edit succeeded, so the document is marked modified and the command
    // pushed once for the whole batch.
    Form->Document.SetModified(true);
    // The callback captures the window, not the dock. After each undo or redo it refreshes the
    // list rows of the changed records and shows the first one.
    MainWindow *form = Form;
    Form->UndoStack->push(
        new TMergeEditCommand(tree, std::move(steps), text, [form](const std::vector<TKIVRec *> &recs) {
            for (TKIVRec *rec : recs)
                if (const int row = form->ListModel->RowOf(rec); row >= 0)
                    form->ListModel->SetValueText(row, FormatValue(*rec));
            if (!recs.empty())
                ShowRecord(*form, recs.front());
        }));
    return true;
}

// The checks run in a fixed order. A row that no longer resolves is Gone even if kept, and a kept
// row shows Kept even if its value now matches theirs. Otherwise a record matching the other
// file's type and value is Taken, one differing from this file's merged value is Edited, and the
// rest are Open.
TMergeDock::State TMergeDock::StateOf(const Conflict &c) const
{
    const TKIVRec *rec = ResolveAddress(Form->Document.Tree(), c.Address.Address).Record;
    if (!rec)
        return State::Gone;
    if (c.Kept)
        return State::Kept;
    const TMergeValue &mine = c.Address.Sides.front().Value;
    const TMergeValue &theirs = c.Address.Sides.back().Value;
    if (!theirs.Removed && rec->ValueType == theirs.Type && rec->Value == theirs.Value)
        return State::Taken;
    if (rec->ValueType != mine.Type || rec->Value != mine.Value)
        return State::Edited;
    return State::Open;
}

// Counts only rows whose state works out to Open, so gone, kept, taken and edited rows are all
// treated as settled.
int TMergeDock::Open() const
{
    return int(std::count_if(Conflicts.begin(), Conflicts.end(),
                             [this](const Conflict &c) { return StateOf(c) == State::Open; }));
}

// Rebuilds every row from the live tree. The row that was current is restored, clamped into range.
// For example, if row 4 was current and only 3 rows remain, row 2 becomes current; with no current
// row (-1), row 0 does.
void TMergeDock::Fill()
{
    const int current = CurrentRow();
    const QString name = QFileInfo(OtherPath).fileName();
    List->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("Base"), QStringLiteral("This file"), name,
                           QStringLiteral("State")});
    List->clear();
    for (size_t i = 0; i < Conflicts.size(); ++i) {
        const Conflict &c = Conflicts[i];
        const TResolvedAddress resolved = ResolveAddress(Form->Document.Tree(), c.Address.Address);
        // This order must match the State enum (Open, Kept, Taken, Edited, Gone), because the
        // state's value indexes the array.
        static const char *const states[] = {"open", "kept", "taken", "edited", "gone"};
        auto *item = new QTreeWidgetItem(
            {c.Address.Address, Shown(c.Address.Base, c.Address.Base.Type),
             resolved.Record ? BoundedVisibleText(FormatValue(*resolved.Record)) : QStringLiteral("(gone)"),
             Shown(c.Address.Sides.back().Value, c.Address.Base.Type), QLatin1String(states[int(StateOf(c))])});
        item->setData(0, RowRole, int(i));
        for (int col = 0; col < 4; ++col)
            item->setToolTip(col, WrappedTip(item->text(col)));
        // Only a gone row gets a state tooltip, which says why the address leads nowhere.
        if (!resolved.Record)
            item->setToolTip(4, QStringLiteral("%1 is %2: %3").arg(c.Address.Address, GoneText(), resolved.Message));
        List->addTopLevelItem(item);
    }
    const int open = Open();
    const QString remaining = Conflicts.empty() ? QStringLiteral("No conflicts")
        : open == 1                             ? QStringLiteral("1 conflict remains")
                                                : QStringLiteral("%1 conflicts remain").arg(open);
    // For example, 2 open out of 5 reads "2 conflicts remain of 5". With no conflicts, the next
    // line replaces this with just "No conflicts".
    Remaining->setText(QStringLiteral("%1 of %2").arg(remaining).arg(Conflicts.size()));
    if (Conflicts.empty())
        Remaining->setText(remaining);
    setWindowTitle(QStringLiteral("Merge from %1: %2").arg(name, remaining.toLower()));
    setToolTip(OtherPath);
    if (List->topLevelItemCount() > 0)
        List->setCurrentItem(List->topLevelItem(std::clamp(current, 0, List->topLevelItemCount() - 1)));
    UpdateButtons();
}

void TMergeDock::UpdateButtons()
{
    const int row = CurrentRow();
    const bool any = row >= 0;
    KeepButton->setEnabled(any);
    EditButton->setEnabled(any);
    // Take has nothing to store when the other file removed the value, so it is disabled for such
    // rows.
    TakeButton->setEnabled(any && !Conflicts[size_t(row)].Address.Sides.back().Value.Removed);
}

int TMergeDock::CurrentRow() const
{
    const QTreeWidgetItem *item = List->currentItem();
    if (!item)
        return -1;
    const int row = item->data(0, RowRole).toInt();
    // The stored index is checked against Conflicts, because the list can hold rows while
    // Conflicts is being cleared or refilled.
    return row >= 0 && size_t(row) < Conflicts.size() ? row : -1;
}

// Reports a missing record to the user, so callers only need to stop on null.
TKIVRec *TMergeDock::RecordOf(int row, const QString &action)
{
    const QString &address = Conflicts[size_t(row)].Address.Address;
    TKIVRec *rec = ResolveAddressForChange(Form->Document.Tree(), address);
    if (!rec) {
        MessageBeep(TBeep::Error);
        MessageDlg(QStringLiteral("Cannot %1: it is %2.").arg(action, GoneText()), TMsgDlgType::mtError, mbOK);
    }
    return rec;
}

bool TMergeDock::Jump(int row)
{
    if (row < 0 || size_t(row) >= Conflicts.size())
        return false;
    const TKIVRec *rec = RecordOf(row, QStringLiteral("go to ") + Conflicts[size_t(row)].Address.Address);
    return rec && ShowRecord(*Form, rec);
}

// Keeping changes no record; it only marks the row so that its state reads Kept and it no longer
// counts as open.
void TMergeDock::Keep(int row)
{
    if (row < 0 || size_t(row) >= Conflicts.size())
        return;
    Conflicts[size_t(row)].Kept = true;
    Fill();
}

void TMergeDock::Take(int row)
{
    if (row < 0 || size_t(row) >= Conflicts.size())
        return;
    Conflict &c = Conflicts[size_t(row)];
    const TMergeValue &theirs = c.Address.Sides.back().Value;
    if (theirs.Removed)
        return;
    // When the record is gone, the message is shown and the list refreshed so the row reads gone.
    if (!RecordOf(
            row,
            QStringLiteral("take the value of %1 from %2").arg(c.Address.Address, QFileInfo(OtherPath).fileName())))
        return Fill();
    // Kept is cleared so that StateOf can report the row as Taken once the value is stored.
    c.Kept = false;
    Store({{c.Address.Address, theirs.Type, theirs.Value}},
          QStringLiteral("Take %1 from %2").arg(c.Address.Address, QFileInfo(OtherPath).fileName()));
    Fill();
}

void TMergeDock::Edit(int row)
{
    if (row < 0 || size_t(row) >= Conflicts.size())
        return;
    if (!RecordOf(row, QStringLiteral("edit ") + Conflicts[size_t(row)].Address.Address))
        return Fill();
    // Kept is cleared so the row shows Taken, Edited or Open after the dialog, depending on what
    // the user stores.
    Conflicts[size_t(row)].Kept = false;
    // The dialog opens on the conflict's row, never on another one left
    // selected when the record could not be shown.
    if (Jump(row))
        Form->PropertyViewDoubleClick();
    // Refreshes even when the jump failed, since the row may now be gone.
    Fill();
}

// Refreshes only while a merge is in progress or the dock is shown, so edits outside a merge cost
// nothing here.
void TMergeDock::Update()
{
    if (!Conflicts.empty() || isVisible())
        Fill();
}

void TMergeDock::End()
{
    Conflicts.clear();
    OtherPath.clear();
    List->clear();
    hide();
}

// The merge ends only when the close is accepted. A refused close leaves the conflicts in place.
void TMergeDock::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    if (event->isAccepted())
        End();
}

}  // namespace kivee
