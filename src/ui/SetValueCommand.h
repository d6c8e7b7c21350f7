// One committed edit of a record's Value, as the window's undo stack keeps it.
#pragma once

#include "entity/EntityTree.h"

#include <QByteArray>
#include <QUndoCommand>

#include <functional>

namespace kivee {

class TSetValueCommand : public QUndoCommand {
public:
    // Called after every undo and redo with the record changed.
    using TShow = std::function<void(TKIVRec &)>;

    // Made after the commit stored the new Value through SetValue: `before`
    // is what the record held until then. The record must stay where it is
    // while the command lives: the stack is emptied by every load.
    TSetValueCommand(TKIVRec &record, QByteArray before, TShow show);

    void undo() override;
    void redo() override;

    // "Magazine capacity = 25": the change as the menu names it.
    static QString ChangeText(const TKIVRec &record);

private:
    void Put(const QByteArray &bytes);

    TKIVRec *Record;
    QByteArray Before;
    QByteArray After;
    TShow Show;
    // The push calls redo once more; the commit has done that step already.
    bool Pushed = false;
};

}  // namespace kivee
