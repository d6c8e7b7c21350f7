#include "TreeEditCommit.h"

#include "CompareDock.h"
#include "MainWindow.h"
#include "TreeBuild.h"
#include "operations/Address.h"
#include "operations/TreeEdit.h"
#include "platform/Dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QUndoCommand>
#include <QUndoStack>

namespace kivee {

namespace {

// Removes records, or with `Inserts` puts them in; the records not in the
// level are held here.
class TSpliceChange : public TShapeChange {
public:
    TSpliceChange(TKIVArr &level, std::vector<size_t> at, std::vector<TKIVRec> held, bool inserts)
        : Level(level), At(std::move(at)), Held(std::move(held)), Inserts(inserts)
    {
    }
    void Apply() override { Inserts ? Put() : Take(); }
    void Revert() override { Inserts ? Take() : Put(); }

private:
    void Take() { Held = TakeRecords(Level, At); }
    void Put()
    {
        PutRecords(Level, At, std::move(Held));
        Held.clear();
    }

    TKIVArr &Level;
    std::vector<size_t> At;
    std::vector<TKIVRec> Held;
    bool Inserts;
};

class TMoveChange : public TShapeChange {
public:
    TMoveChange(TKIVArr &level, bool nodes, std::vector<size_t> picked, int step)
        : Level(level), Nodes(nodes), Picked(std::move(picked)), Step(step)
    {
    }
    void Apply() override { Moved = Move(Picked, Step); }
    void Revert() override { Move(Moved, -Step); }

private:
    std::vector<size_t> Move(const std::vector<size_t> &picked, int step)
    {
        // The records listed keep their indices in a move: no need to keep them.
        std::vector<size_t> slots;
        for (size_t i = 0; i < Level.size(); ++i)
            if (Nodes ? IsAddressNode(Level[i]) : IsAddressRow(Level[i]))
                slots.push_back(i);
        return MoveRecords(Level, slots, picked, step).value_or(std::vector<size_t>());
    }

    TKIVArr &Level;
    bool Nodes;
    std::vector<size_t> Picked;
    std::vector<size_t> Moved;
    int Step;
};

class TRenameChange : public TShapeChange {
public:
    TRenameChange(TKIVArr &level, size_t index, QByteArray name) : Level(level), Index(index), Name(std::move(name)) { }
    void Apply() override { Level[Index].Name.swap(Name); }
    void Revert() override { Level[Index].Name.swap(Name); }

private:
    TKIVArr &Level;
    size_t Index;
    QByteArray Name;  // the name the record does not hold now
};

// Empties the views, which point into the records, before they move;
// the warning above them stays as it is.
void EmptyViews(MainWindow &form)
{
    const bool warned = !form.ImageWarning->isHidden();
    form.ResetPanels();
    form.ImageWarning->setVisible(warned);
}

// Shows the document's tree anew after a change of its shape.
void ShowChangedTree(MainWindow &form, const TPlaceSelection &select)
{
    EmptyViews(form);
    BuildBlockTree(form.BlockTree, form.Document.Tree());
    form.BlockNameCaption->setEnabled(true);
    RestorePlaces(form, select);
}

// A change of the shape with the values its settle set, as the undo stack
// keeps it.
class TShapeCommand : public QUndoCommand {
public:
    TShapeCommand(MainWindow &form, std::unique_ptr<TShapeChange> change, std::vector<TSettledValue> settled,
                  const QString &text, TPlaceSelection before, TPlaceSelection after)
        : Form(form),
          Change(std::move(change)),
          Settled(std::move(settled)),
          Before(std::move(before)),
          After(std::move(after))
    {
        setText(text);
    }

    void undo() override
    {
        EmptyViews(Form);
        for (auto it = Settled.rbegin(); it != Settled.rend(); ++it)
            it->Place.Record()->Value = it->Before;
        Change->Revert();
        ShowChangedTree(Form, Before);
    }

    void redo() override
    {
        // The push calls redo once more; the commit has made the change.
        if (Pushed) {
            EmptyViews(Form);
            Change->Apply();
            for (const TSettledValue &value : Settled)
                value.Place.Record()->Value = value.After;
        }
        Pushed = true;
        ShowChangedTree(Form, After);
    }

private:
    MainWindow &Form;
    std::unique_ptr<TShapeChange> Change;
    std::vector<TSettledValue> Settled;
    TPlaceSelection Before;
    TPlaceSelection After;
    bool Pushed = false;
};

}  // namespace

std::unique_ptr<TShapeChange> RemoveChange(TKIVArr &level, std::vector<size_t> picked)
{
    return std::make_unique<TSpliceChange>(level, std::move(picked), std::vector<TKIVRec>(), false);
}

std::unique_ptr<TShapeChange> InsertChange(TKIVArr &level, std::vector<size_t> at, std::vector<TKIVRec> records)
{
    return std::make_unique<TSpliceChange>(level, std::move(at), std::move(records), true);
}

std::unique_ptr<TShapeChange> MoveChange(TKIVArr &level, bool nodes, std::vector<size_t> picked, int step)
{
    return std::make_unique<TMoveChange>(level, nodes, std::move(picked), step);
}

std::unique_ptr<TShapeChange> RenameChange(TKIVArr &level, size_t index, QByteArray name)
{
    return std::make_unique<TRenameChange>(level, index, std::move(name));
}

bool CommitShapeChange(MainWindow &form, std::unique_ptr<TShapeChange> change, const QString &text,
                       const TPlaceSelection &after)
{
    TPlaceSelection before = KeepPlaces(form);
    EmptyViews(form);
    change->Apply();
    TSettledInPlace settled = SettleInPlace(form.Document.Tree());
    if (!settled.Settled) {
        change->Revert();
        // The records are back, though not always where they stood while
        // the views and the comparison pointed at them.
        ShowChangedTree(form, before);
        form.CompareDock->Update();
        MessageBeep(TBeep::Error);
        MessageDlg(QStringLiteral("Cannot %1: %2.").arg(text, settled.Refusal), TMsgDlgType::mtError, mbOK);
        return false;
    }
    QString name = text;
    name.replace(u'&', QStringLiteral("&&"));  // the menu reads "&" as the mark of a key
    form.UndoStack->push(
        new TShapeCommand(form, std::move(change), std::move(settled.Changed), name, std::move(before), after));
    return true;
}

void ShowReplacedTree(MainWindow &form, const TKeptSelection &select)
{
    const bool warned = !form.ImageWarning->isHidden();
    form.ResetPanels();
    BuildBlockTree(form.BlockTree, form.Document.Tree());
    form.BlockNameCaption->setEnabled(true);
    form.ImageWarning->setVisible(warned);
    RestoreSelection(form, select);
}

}  // namespace kivee
