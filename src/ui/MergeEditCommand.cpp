/*
 * Applies or reverts the values a merge stored, as one undo step. The constructor turns each
 * step's record into a place in the tree. Put looks each record up again through its place, writes
 * the type and value before or after, skips places that no longer resolve, and hands the changed
 * records to the Show callback. The first redo, the one pushing the command runs, is skipped
 * because the merge has already stored the values.
 */
#include "MergeEditCommand.h"

#include "values/SetValue.h"

namespace kivee {

TMergeEditCommand::TMergeEditCommand(TKIVArr &root, std::vector<TMergeStep> steps, const QString &text, TShow show)
    : Steps(std::move(steps)), Show(std::move(show))
{
    setText(text);
    std::vector<const TKIVRec *> records;
    records.reserve(Steps.size());
    for (const TMergeStep &s : Steps)
        records.push_back(s.Record);
    // Places are worked out once, from the tree as it stands right after the merge.
    Places = PlacesOf(root, records);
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
    for (size_t i = 0; i < Steps.size(); ++i) {
        const TMergeStep &s = Steps[i];
        TKIVRec *rec = Places[i].Record();
        // A place that no longer leads to a record is skipped rather than failing the whole step.
        if (!rec)
            continue;
        rec->ValueType = after ? s.TypeAfter : s.TypeBefore;
        // Both values were held by the record with its type.
        SetValue(*rec, after ? s.After : s.Before);
        changed.push_back(rec);
    }
    if (Show)
        Show(changed);
}

}  // namespace kivee
