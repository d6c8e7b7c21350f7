// Values stored by a merge as one undoable step: each record's type and
// value before and after.
#pragma once

#include "entity/EntityTree.h"
#include "operations/ShapeEdit.h"

#include <QByteArray>
#include <QUndoCommand>

#include <functional>
#include <vector>

namespace kivee {

struct TMergeStep {
    TKIVRec *Record = nullptr;
    qint32 TypeBefore = 0;
    QByteArray Before;
    qint32 TypeAfter = 0;
    QByteArray After;
};

class TMergeEditCommand : public QUndoCommand {
public:
    // Called after every undo and redo with the records changed.
    using TShow = std::function<void(const std::vector<TKIVRec *> &)>;

    // Made after the steps were stored in records of `root`; the command
    // keeps their places, which changes of the tree's shape undone in order
    // leave as they are (the stack is emptied by every load).
    TMergeEditCommand(TKIVArr &root, std::vector<TMergeStep> steps, const QString &text, TShow show);

    void undo() override;
    void redo() override;

private:
    void Put(bool after);

    std::vector<TMergeStep> Steps;
    std::vector<TRecordPlace> Places;  // of each step's record
    TShow Show;
    // The push calls redo once more; the merge has done that step already.
    bool Pushed = false;
};

}  // namespace kivee
