// One committed edit of a record's Value, as the window's undo stack keeps it.
#pragma once

#include "entity/EntityTree.h"
#include "operations/ShapeEdit.h"

#include <QByteArray>
#include <QUndoCommand>

#include <functional>

namespace kivee {

class TSetValueCommand : public QUndoCommand {
public:
    // Called after every undo and redo with the record changed.
    using TShow = std::function<void(TKIVRec &)>;

    // Made after the commit stored the new Value through SetValue: `before`
    // is what the record of `root` held until then. The command keeps the
    // record's place, which changes of the tree's shape undone in order leave
    // as it is; the stack is emptied by every load. `row`: the record's
    // 1-based row in its block's list, naming a row whose name is blank (0:
    // not known).
    TSetValueCommand(TKIVArr &root, TKIVRec &record, QByteArray before, TShow show, int row = 0);

    void undo() override;
    void redo() override;

    // "Magazine capacity = 25": the change as the menu names it; for a row
    // with a blank name "edit of Integer row 3".
    static QString ChangeText(const TKIVRec &record, int row = 0);

private:
    void Put(const QByteArray &bytes);

    TRecordPlace Place;
    QByteArray Before;
    QByteArray After;
    TShow Show;
    // The push calls redo once more; the commit has done that step already.
    bool Pushed = false;
};

}  // namespace kivee
