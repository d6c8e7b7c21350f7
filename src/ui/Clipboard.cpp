#include "Clipboard.h"

#include "KeptSelection.h"
#include "MainWindow.h"
#include "PropertyList.h"
#include "RowCopyText.h"
#include "RowFilter.h"
#include "SetValueCommand.h"
#include "TreeBuild.h"
#include "TreeEditCommit.h"
#include "entity/TypeCodes.h"
#include "exchange/TreeJson.h"
#include "operations/Address.h"
#include "operations/ChangeLine.h"
#include "operations/TreeEdit.h"
#include "platform/Dialogs.h"
#include "values/InputMessages.h"
#include "values/SetValue.h"
#include "values/TextEntries.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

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
    std::vector<int> rows = SelectedSourceRows(form);
    if (rows.empty() && form.PropertyView->currentIndex().isValid())
        rows.push_back(form.ListFilter->mapToSource(form.PropertyView->currentIndex()).row());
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
    // A reason may be a sentence of its own, with its full stop.
    const QString end = why.endsWith(u'.') ? QString() : QStringLiteral(".");
    MessageDlg(QStringLiteral("Cannot %1: %2%3").arg(text, why, end), TMsgDlgType::mtError, mbOK);
}

// The edit dialog refuses a masked field left part empty with a message
// about its Esc key; a pasted text is refused for what it lacks. `rec`: the
// record the text is for, when known.
QString PastedTextProblem(const QString &message, const TKIVRec *rec)
{
    if (!message.endsWith(InvalidInputMessage()))
        return message;
    QString why = QStringLiteral("the text does not give every hex digit or colour number of the value");
    if (rec && HexDigitCount(rec->ValueType) > 0)
        why = QStringLiteral("a value of type %1 is written as %2 hex digits")
                  .arg(rec->ValueType)
                  .arg(HexDigitCount(rec->ValueType));
    else if (rec && FactsOf(rec->ValueType).Editor == EditorKind::ColourGrid)
        why = QStringLiteral("a colour is written as twelve numbers from 0 to 255, separated by commas");
    return message.chopped(InvalidInputMessage().size()) + why;
}

// A record of `level` (or below it) without a name: the file keeps none, its
// writer leaves them out. Where it is for people, or empty when all have one.
QString UnnamedRecord(const TKIVArr &level, const QString &above)
{
    for (size_t i = 0; i < level.size(); ++i) {
        const TKIVRec &rec = level[i];
        if (rec.Name.isEmpty())
            return above.isEmpty() ? QStringLiteral("record %1").arg(i + 1)
                                   : QStringLiteral("a record below \"%1\"").arg(above);
        if (rec.Children) {
            const QString below = UnnamedRecord(*rec.Children, IsBlockRecord(rec) ? above : VisibleText(rec.Name));
            if (!below.isEmpty())
                return below;
        }
    }
    return QString();
}

// Why pasted records could not go in as the views would show them, or
// empty: each must be a row of the list or a node of the tree, and have a
// name the file keeps.
QString PasteProblem(const TKIVArr &records)
{
    if (const QString unnamed = UnnamedRecord(records, QString()); !unnamed.isEmpty())
        return unnamed + QStringLiteral(" has no name, and a file keeps no record without one");
    static const QByteArray esbin("esbin");
    for (const TKIVRec &rec : records) {
        if (IsAddressRow(rec) || IsAddressNode(rec))
            continue;
        if (rec.Name == esbin)
            return QStringLiteral("the list never shows a record named \"esbin\", so it would go in unseen");
        return QStringLiteral("\"%1\" holds a block with nothing to list, which the views never show")
            .arg(VisibleText(rec.Name));
    }
    return QString();
}

// What is selected once `count` records are in at `at` of `level`: the
// last of them, as a row or as a node; the selection as it is for a record
// that is neither.
TPlaceSelection SelectionAfterPaste(const MainWindow &form, TKIVArr &level, size_t at, size_t count,
                                    const TKIVRec &last)
{
    TPlaceSelection kept = KeepPlaces(form);
    const TRecordPlace lastPlace{&level, at + count - 1};
    if (IsAddressRow(last) || IsAddressNode(last)) {
        kept.Node = true;
        if (IsAddressRow(last)) {
            kept.RowLevel = &level;
            kept.Rows = {lastPlace.Index};
        } else {
            kept.NodeRecord = lastPlace;
            kept.Rows.clear();
        }
        return kept;
    }
    // The records selected now stand after the pasted ones where they follow them.
    if (kept.NodeRecord.Level == &level && kept.NodeRecord.Index >= at)
        kept.NodeRecord.Index += count;
    if (kept.RowLevel == &level)
        for (size_t &row : kept.Rows)
            if (row >= at)
                row += count;
    return kept;
}

void PasteRecords(MainWindow &form, TClipView view, const QByteArray &json)
{
    TJsonImport read = ImportRecordsJson(json);
    const QString text = QStringLiteral("Paste ") + CountText(qsizetype(read.Tree.size()), "record", "records");
    if (!read.Ok) {
        Refuse(QStringLiteral("Paste"),
               QStringLiteral("the records on the clipboard are not valid: ") + PastedTextProblem(read.Error, nullptr));
        return;
    }
    if (read.Tree.empty())
        return;
    if (std::any_of(read.Tree.begin(), read.Tree.end(),
                    [](const TKIVRec &rec) { return rec.Kind == TRecordKind::Block; })) {
        Refuse(text, QStringLiteral("a block record has no place among the records of a block"));
        return;
    }
    if (const QString problem = PasteProblem(read.Tree); !problem.isEmpty()) {
        Refuse(text, problem);
        return;
    }
    const TPastePlace place = PastePlace(form, view);
    if (!place.Found)
        return;
    TKIVArr *level = Receiving(form.Document.Tree(), place.Holder);
    if (!level || place.Index > level->size())
        return;
    const size_t count = read.Tree.size();
    const TPlaceSelection after = SelectionAfterPaste(form, *level, place.Index, count, read.Tree.back());
    std::vector<size_t> at(count);
    for (size_t i = 0; i < count; ++i)
        at[i] = place.Index + i;
    std::vector<TKIVRec> records(std::make_move_iterator(read.Tree.begin()), std::make_move_iterator(read.Tree.end()));
    CommitShapeChange(form, InsertChange(*level, std::move(at), std::move(records)), text, after);
}

// Values set by one paste of lines, undone and redone together.
class TPasteValuesCommand : public QUndoCommand {
public:
    struct TChange {
        TKIVRec *Record;  // while the paste runs; the command keeps its place
        QByteArray Before;
        QByteArray After;
    };

    TPasteValuesCommand(MainWindow &form, std::vector<TChange> changes) : Form(form), Changes(std::move(changes))
    {
        setText(QStringLiteral("Paste ") + CountText(qsizetype(Changes.size()), "value", "values"));
        // A change of the tree's shape may move the records; their places stay.
        std::vector<const TKIVRec *> records;
        records.reserve(Changes.size());
        for (const TChange &change : Changes)
            records.push_back(change.Record);
        Places = PlacesOf(Form.Document.Tree(), records);
    }

    void undo() override
    {
        for (size_t i = Changes.size(); i-- > 0;)
            Put(*Places[i].Record(), Changes[i].Before);
        Show();
    }

    void redo() override
    {
        // The push calls redo once more; the paste has made the changes.
        if (!Pushed) {
            Pushed = true;
            return;
        }
        for (size_t i = 0; i < Changes.size(); ++i)
            Put(*Places[i].Record(), Changes[i].After);
        Show();
    }

    // The rows listed show their new values; the first changed is shown.
    void Show()
    {
        for (const TRecordPlace &place : Places)
            if (const int row = Form.ListModel->RowOf(place.Record()); row >= 0)
                Form.ListModel->SetValueText(row, FormatValue(*place.Record()));
        Form.ShowEditedRecord(*Places.front().Record());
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
    std::vector<TRecordPlace> Places;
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
        return QStringLiteral("%1: \"%2\": %3")
            .arg(change->Address, change->Text, PastedTextProblem(value.Message, rec));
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
        if (!node)
            return;
        if (!node->parent()) {
            // The root's record is the file's own block, which no paste could
            // place among the records of a block: said, so that a later Paste
            // is not taken for this copy.
            MessageBeep(TBeep::Default);
            MessageDlg(QStringLiteral("Cannot copy %1: it is the file's own block, which has no place among the "
                                      "records of a block. Select its rows in the list to copy them.")
                           .arg(node->text(0)),
                       TMsgDlgType::mtInformation, mbOK);
            return;
        }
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
