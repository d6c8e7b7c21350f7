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

// Where a record stands: the array that holds it and its index there. The
// array of a block is held by its record through a pointer, so it stays
// where it is while records move within and between arrays; a place taken
// before a change of the shape leads to the same record again once that
// change is undone, where a pointer to the record may not (an insertion can
// move every record of its array).
struct TRecordPlace {
    TKIVArr *Level = nullptr;  // null: no place
    size_t Index = 0;

    TKIVRec *Record() const { return Level && Index < Level->size() ? &(*Level)[Index] : nullptr; }
};

// The places of `records`, records of `root` compared by address, found in
// one walk of the tree; an empty place for one that is not there.
std::vector<TRecordPlace> PlacesOf(TKIVArr &root, const std::vector<const TKIVRec *> &records);
TRecordPlace PlaceOf(TKIVArr &root, const TKIVRec &rec);

// Removes the records at `picked` (indices of `level`, ascending).
void EraseRecords(TKIVArr &level, const std::vector<size_t> &picked);
// The same, giving the records removed, in order. One pass over the level.
std::vector<TKIVRec> TakeRecords(TKIVArr &level, const std::vector<size_t> &picked);
// Puts `records` into `level` so that they stand at `at` (ascending, one
// index each, counted after the insertion): the inverse of TakeRecords. One
// pass over the level.
void PutRecords(TKIVArr &level, const std::vector<size_t> &at, std::vector<TKIVRec> records);

// Puts a copy of each record at `picked` (ascending) right after it; returns
// where the copies stand now, ascending.
std::vector<size_t> DuplicateRecords(TKIVArr &level, const std::vector<size_t> &picked);
// Where the copies DuplicateRecords makes stand, ascending.
std::vector<size_t> CopiesAt(const std::vector<size_t> &picked);

// Moves the records at `picked` one place up (step -1) or down (step +1)
// among the records at `slots` (the indices a view lists, ascending; picked
// is among them); the records of the other indices stay where they are.
// Returns where the moved records stand now, ascending; none when the first
// picked is the first slot (up) or the last picked the last slot (down).
std::optional<std::vector<size_t>> MoveRecords(TKIVArr &level, const std::vector<size_t> &slots,
                                               const std::vector<size_t> &picked, int step);
// Where MoveRecords would put the records at `picked`, without moving them:
// each goes one slot up or down. A move of the records it returns by -step
// puts every record back where it was.
std::optional<std::vector<size_t>> MovedSlots(const std::vector<size_t> &slots, const std::vector<size_t> &picked,
                                              int step);

// A property's name from what a person typed, by the rules of a name in the
// tree's JSON: Windows-1252 text, and for a property not empty and not
// beginning with "<" (that is a block's). The bytes, or why it is refused.
struct TPropertyName {
    std::optional<QByteArray> Name;
    QString Problem;  // when refused, for people
};
TPropertyName PropertyNameFromText(const QString &text);

}  // namespace kivee
