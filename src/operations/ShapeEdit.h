// The changes of a tree's shape that the editor offers: records of one level
// deleted, duplicated, moved among the records a view lists, renamed, or a
// property added. Each works on a copy of the tree (SharedCopy) that is then
// settled (SettleTree); none of them settles or refuses on its own, except
// for what a name may be.
#pragma once

#include "entity/EntityTree.h"

#include <QString>

#include <optional>
#include <vector>

namespace kivee {

// A copy of one record and everything below it that shares its bytes, as
// SharedCopy does: it must not outlive `rec`'s tree.
TKIVRec SharedRecordCopy(const TKIVRec &rec);

// Removes the records at `picked` (indices of `level`, ascending).
void EraseRecords(TKIVArr &level, const std::vector<size_t> &picked);

// Puts a copy of each record at `picked` (ascending) right after it; returns
// where the copies stand now, ascending.
std::vector<size_t> DuplicateRecords(TKIVArr &level, const std::vector<size_t> &picked);

// Moves the records at `picked` one place up (step -1) or down (step +1)
// among the records at `slots` (the indices a view lists, ascending; picked
// is among them); the records of the other indices stay where they are.
// Returns where the moved records stand now, ascending; none when the first
// picked is the first slot (up) or the last picked the last slot (down).
std::optional<std::vector<size_t>> MoveRecords(TKIVArr &level, const std::vector<size_t> &slots,
                                               const std::vector<size_t> &picked, int step);

// A property's name from what a person typed, by the rules of a name in the
// tree's JSON: Windows-1252 text, and for a property not empty and not
// beginning with "<" (that is a block's). The bytes, or why it is refused.
struct TPropertyName {
    std::optional<QByteArray> Name;
    QString Problem;  // when refused, for people
};
TPropertyName PropertyNameFromText(const QString &text);

}  // namespace kivee
