// The rows of the open file that a comparison found different from the
// other file, for the property list: a changed row's tooltip gives the other
// file's text, a row only here says so.
#pragma once

#include "RowMarks.h"
#include "operations/Diff.h"

#include <QHash>

namespace kivee {

class TCompareMarks : public TRowMarks {
public:
    // `diff` is DiffTrees(other, the open tree): its B side is the open file.
    // `otherName` names the other file in the notes.
    void Set(const TTreeDiff &diff, const QString &otherName);
    void Clear() { Notes.clear(); }
    bool Empty() const { return Notes.isEmpty(); }

    std::optional<QString> Mark(const TKIVRec &rec) const override;

private:
    QHash<const TKIVRec *, QString> Notes;
};

}  // namespace kivee
