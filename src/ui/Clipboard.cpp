#include "Clipboard.h"

#include "KeptSelection.h"
#include "MainWindow.h"
#include "PropertyList.h"
#include "RowCopyText.h"
#include "RowFilter.h"
#include "SetValueCommand.h"
#include "TreeBuild.h"
#include "TreeEditCommit.h"
#include "exchange/TreeJson.h"
#include "operations/Address.h"
#include "operations/ChangeLine.h"
#include "operations/TreeEdit.h"
#include "platform/Dialogs.h"
#include "values/SetValue.h"
#include "values/TextEntries.h"
#include "values/ValueDisplay.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace kivee {

namespace {

// A message lists this many faults at most, and how many more there were.
constexpr qsizetype ListedFaults = 20;

QTreeWidgetItem *SelectedNode(const MainWindow &form)
{
    const QList<QTreeWidgetItem *> nodes = form.BlockTree->selectedItems();
    return nodes.isEmpty() ? nullptr : nodes.first();
}

// The selected rows of the list in their order, else its current row.
std::vector<const TKIVRec *> SelectedRecords(const MainWindow &form)
{
    QModelIndexList indexes = form.PropertyView->selectionModel()->selectedRows();
    if (indexes.isEmpty() && form.PropertyView->currentIndex().isValid())
        indexes.append(form.PropertyView->currentIndex());
    std::vector<int> rows;
    for (const QModelIndex &index : indexes)
        rows.push_back(form.ListFilter->mapToSource(index).row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<const TKIVRec *> records;
    for (int row : rows)
        if (const TKIVRec *rec = form.ListModel->RecordAt(row))
            records.push_back(rec);
    return records;
}

void PutOnClipboard(const QString &text, const QByteArray &json)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(RecordsMimeType(), json);
    QGuiApplication::clipboard()->setMimeData(data);
}

// Where pasted records go: the array of the record at `Holder` (the top
// array when empty) receives them at `Index`.
struct TPastePlace {
    bool Found = false;
    TRecordPath Holder;
    size_t Index = 0;
};

TPastePlace After(const TKIVArr &tree, const TKIVRec &rec)
{
    TPastePlace place;
    place.Holder = PathOf(tree, rec);
    if (place.Holder.empty())
        return place;
    place.Index = place.Holder.back() + 1;
    place.Holder.pop_back();
    place.Found = true;
    return place;
}

TPastePlace PastePlace(MainWindow &form, TClipView view)
{
    const TKIVArr &tree = form.Document.Tree();
    QTreeWidgetItem *node = SelectedNode(form);
    if (view == TClipView::Tree && node && node->parent())
        return After(tree, *NodeRecord(node));
    if (view == TClipView::List) {
        const std::vector<const TKIVRec *> rows = SelectedRecords(form);
        if (!rows.empty())
            return After(tree, *rows.back());
    }
    TPastePlace place;
    const TKIVRec *shown = node ? MainWindow::ShownRecord(NodeRecord(node)) : nullptr;
    if (!shown || !shown->Children)
        return place;
    place.Holder = PathOf(tree, *shown);
    place.Index = shown->Children->size();
    place.Found = !place.Holder.empty();
    return place;
}

TKIVArr *Receiving(TKIVArr &root, const TRecordPath &holder)
{
    if (holder.empty())
        return &root;
    TKIVRec *rec = RecordAt(root, holder);
    return rec ? rec->Children.get() : nullptr;
}

QString CountText(qsizetype n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

void Refuse(const QString &text, const QString &why)
{
    MessageBeep(TBeep::Error);
    MessageDlg(QStringLiteral("Cannot %1: %2.").arg(text, why), TMsgDlgType::mtError, mbOK);
}

// What is selected once the records are in: the last of them, as a row or
// as a node; the selection as it is for a record that is neither.
TKeptSelection SelectionAfterPaste(const MainWindow &form, const TKIVArr &edited, const TKIVRec &last)
{
    TKeptSelection kept = KeepSelection(form, form.Document.Tree());
    const QString address = AddressOf(edited, last);
    if (address.isEmpty())
        return kept;
    kept.Node = true;
    if (IsAddressRow(last)) {
        kept.RowAddress = address;
    } else {
        kept.NodeAddress = address;
        kept.RowAddress.clear();
    }
    return kept;
}

void PasteRecords(MainWindow &form, TClipView view, const QByteArray &json)
{
    TJsonImport read = ImportRecordsJson(json);
    const QString text = QStringLiteral("Paste ") + CountText(qsizetype(read.Tree.size()), "record", "records");
    if (!read.Ok) {
        Refuse(QStringLiteral("Paste"), QStringLiteral("the records on the clipboard are not valid: ") + read.Error);
        return;
    }
    if (read.Tree.empty())
        return;
    if (std::any_of(read.Tree.begin(), read.Tree.end(),
                    [](const TKIVRec &rec) { return rec.Kind == TRecordKind::Block; })) {
        Refuse(text, QStringLiteral("a block record has no place among the records of a block"));
        return;
    }
    const TPastePlace place = PastePlace(form, view);
    if (!place.Found)
        return;
    TKIVArr edited = SharedCopy(form.Document.Tree());
    TKIVArr *level = Receiving(edited, place.Holder);
    if (!level || place.Index > level->size())
        return;
    const size_t count = read.Tree.size();
    level->insert(level->begin() + std::ptrdiff_t(place.Index), std::make_move_iterator(read.Tree.begin()),
                  std::make_move_iterator(read.Tree.end()));
    const TKeptSelection after = SelectionAfterPaste(form, edited, (*level)[place.Index + count - 1]);
    CommitTreeEdit(form, edited, text, after);
}

// Values set by one paste of lines, undone and redone together.
class TPasteValuesCommand : public QUndoCommand {
public:
    struct TChange {
        TKIVRec *Record;
        QByteArray Before;
        QByteArray After;
    };

    TPasteValuesCommand(MainWindow &form, std::vector<TChange> changes) : Form(form), Changes(std::move(changes))
    {
        setText(QStringLiteral("Paste ") + CountText(qsizetype(Changes.size()), "value", "values"));
    }

    void undo() override
    {
        for (auto change = Changes.rbegin(); change != Changes.rend(); ++change)
            Put(*change->Record, change->Before);
        Show();
    }

    void redo() override
    {
        // The push calls redo once more; the paste has made the changes.
        if (!Pushed) {
            Pushed = true;
            return;
        }
        for (const TChange &change : Changes)
            Put(*change.Record, change.After);
        Show();
    }

    // The rows listed show their new values; the first changed is shown.
    void Show()
    {
        for (const TChange &change : Changes)
            if (const int row = Form.ListModel->RowOf(change.Record); row >= 0)
                Form.ListModel->SetValueText(row, FormatValue(*change.Record));
        Form.ShowEditedRecord(*Changes.front().Record);
    }

private:
    static void Put(TKIVRec &rec, const QByteArray &bytes)
    {
        // Both values have been held by the record.
        [[maybe_unused]] const SetValueResult set = SetValue(rec, bytes);
        Q_ASSERT(ValueStored(set));
    }

    MainWindow &Form;
    std::vector<TChange> Changes;
    bool Pushed = false;
};

// Sets the value of one line, adding it to `changes` when it changed; the
// fault when it could not be set, else empty.
QString SetLine(TKIVArr &tree, const QString &line, std::vector<TPasteValuesCommand::TChange> &changes)
{
    const std::optional<TChangeLine> change = ReadChangeLine(line);
    if (!change)
        return QStringLiteral("\"%1\": not ADDRESS = TEXT").arg(line);
    const TLineTarget target = ResolveChangeLine(tree, *change);
    if (!target.Record)
        return change->Address + QStringLiteral(": ") + target.Message;
    TKIVRec *rec = target.Record;
    const TextValue value = ValueFromLine(*rec, change->Text);
    if (!value.Accepted || !value.Value)
        return QStringLiteral("%1: \"%2\": %3").arg(change->Address, change->Text, value.Message);
    QByteArray before = rec->Value;
    const SetValueResult result = SetValue(*rec, *value.Value);
    if (!ValueStored(result))
        return change->Address + QStringLiteral(": ") + RefusalText(result);
    if (result == SetValueResult::Changed)
        changes.push_back({rec, std::move(before), rec->Value});
    return QString();
}

QString FaultList(const QStringList &faults)
{
    QStringList shown = faults.mid(0, ListedFaults);
    if (faults.size() > ListedFaults)
        shown.append(QStringLiteral("and %1 more").arg(faults.size() - ListedFaults));
    return shown.join(u'\n');
}

void PasteValueLines(MainWindow &form, const QString &text)
{
    std::vector<TPasteValuesCommand::TChange> changes;
    QStringList faults;
    qsizetype lines = 0;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        ++lines;
        const QString fault = SetLine(form.Document.Tree(), line, changes);
        if (!fault.isEmpty())
            faults.append(fault);
    }
    if (!changes.empty()) {
        auto *step = new TPasteValuesCommand(form, std::move(changes));
        form.UndoStack->push(step);
        step->Show();
    }
    if (faults.isEmpty())
        return;
    MessageBeep(TBeep::Error);
    const bool none = faults.size() == lines;
    const QString head = none ? QStringLiteral("No value was pasted:")
                              : QStringLiteral("%1 of %2 values were not pasted:").arg(faults.size()).arg(lines);
    MessageDlg(head + u'\n' + FaultList(faults), none ? TMsgDlgType::mtError : TMsgDlgType::mtWarning, mbOK);
}

}  // namespace

QString RecordsMimeType()
{
    return QStringLiteral("application/x-kivee-records+json");
}

TClipView FocusedClipView(const MainWindow &form)
{
    return form.BlockTree->hasFocus() ? TClipView::Tree : TClipView::List;
}

void CopySelection(MainWindow &form, TClipView view)
{
    const TKIVArr &tree = form.Document.Tree();
    if (view == TClipView::Tree) {
        QTreeWidgetItem *node = SelectedNode(form);
        // The root's record is the file's block: there is no record to carry.
        if (!node || !node->parent())
            return;
        const TKIVRec *rec = NodeRecord(node);
        PutOnClipboard(AddressOf(tree, *rec), RecordsJson({rec}));
        return;
    }
    const std::vector<const TKIVRec *> rows = SelectedRecords(form);
    if (rows.empty())
        return;
    const QString text = RowsCopyText(tree, rows);
    if (!text.isEmpty())
        PutOnClipboard(text, RecordsJson(rows));
}

void PasteClipboard(MainWindow &form, TClipView view)
{
    if (form.BlockTree->topLevelItemCount() == 0)
        return;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    if (data->hasFormat(RecordsMimeType()))
        PasteRecords(form, view, data->data(RecordsMimeType()));
    else if (data->hasText())
        PasteValueLines(form, data->text());
}

void AddClipboardItems(QMenu &menu, MainWindow &form, TClipView view)
{
    QAction *copy = menu.addAction(form.CopyAction->text(), &form, [&form, view] { CopySelection(form, view); });
    copy->setShortcut(form.CopyAction->shortcut());
    QAction *paste = menu.addAction(form.PasteAction->text(), &form, [&form, view] { PasteClipboard(form, view); });
    paste->setShortcut(form.PasteAction->shortcut());
    paste->setEnabled(form.PasteAction->isEnabled());
}

}  // namespace kivee
