// Changes of a tree's shape (records added, removed, renamed or moved) are
// made on a copy of the tree, then settled: the copy is written as a file
// image and read back, and the tree read back is the result, so what the
// views show after a change is exactly what a save and a reload show. A copy
// that would not load back as it was made is refused, with the reason.
#pragma once

#include "ShapeEdit.h"
#include "entity/EntityTree.h"

#include <QString>

#include <optional>
#include <vector>

namespace kivee {

// A copy whose bytes are its own: it may outlive the tree it came from (the
// clipboard, another document).
TKIVRec DetachedCopy(const TKIVRec &rec);
TKIVArr DetachedCopy(const TKIVArr &arr);
// A copy that shares the bytes of `arr`, as cheap as copying the records:
// it must not outlive `arr`. What a change is made on before it is settled.
TKIVArr SharedCopy(const TKIVArr &arr);

// Where a record stands in a tree: its index in the top array, then in the
// Children of each record on the way down.
using TRecordPath = std::vector<size_t>;
// The path of `rec`, which must be a record of `root` (compared by address);
// empty when it is not.
TRecordPath PathOf(const TKIVArr &root, const TKIVRec &rec);
// The array that holds the record at `path` (the record is at path.back()),
// and the record itself; null when the path leads nowhere in `root`.
TKIVArr *LevelAt(TKIVArr &root, const TRecordPath &path);
TKIVRec *RecordAt(TKIVArr &root, const TRecordPath &path);

struct TSettledTree {
    std::optional<TKIVArr> Tree;  // as a save and a reload give it
    QString Refusal;  // otherwise why it cannot be saved, for people
};
// Writes `edited` as a file image and reads it back. The tree read back owns
// its bytes. Refused when a record is too large for the file's fields or the
// image would load as other records than `edited` holds.
TSettledTree SettleTree(const TKIVArr &edited);

// A value a settle changed in place: an "<attribs>" block's payload as the
// reload gives it (its bytes its own).
struct TSettledValue {
    TRecordPlace Place;
    QByteArray Before;
    QByteArray After;
};
struct TSettledInPlace {
    bool Settled = false;
    QString Refusal;  // when not settled, as SettleTree gives it
    std::vector<TSettledValue> Changed;  // when settled
};
// Settles a changed tree where it stands, without a tree of its own: refused
// as SettleTree refuses `tree`, else `tree` is made what SettleTree gives
// (the values a reload gives otherwise are set, and returned).
TSettledInPlace SettleInPlace(TKIVArr &tree);

}  // namespace kivee
