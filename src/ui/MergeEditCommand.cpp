#include "MergeEditCommand.h"

#include "values/SetValue.h"

namespace kivee {

TMergeEditCommand::TMergeEditCommand(std::vector<TMergeStep> steps, const QString &text, TShow show)
    : Steps(std::move(steps)), Show(std::move(show))
{
    setText(text);
}

void TMergeEditCommand::undo()
{
    Put(false);
}

void TMergeEditCommand::redo()
{
    if (!Pushed) {
        Pushed = true;
        return;
    }
    Put(true);
}

void TMergeEditCommand::Put(bool after)
{
    std::vector<TKIVRec *> changed;
    for (TMergeStep &s : Steps) {
        s.Record->ValueType = after ? s.TypeAfter : s.TypeBefore;
        // Both values were held by the record with its type.
        SetValue(*s.Record, after ? s.After : s.Before);
        changed.push_back(s.Record);
    }
    if (Show)
        Show(changed);
}

}  // namespace kivee
