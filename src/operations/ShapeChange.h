// Changes of a tree's shape between two trees (records added, removed,
// renamed and moved), as patch make records them and patch apply and diff
// use them, and one such change made in another tree.
//
// Records are matched level by level as DiffTrees matches them (name and
// occurrence), a row only with a row and a node only with a node. At each
// level, in this order:
//   renamed  a record of A and one of B that match nothing, stand at the same
//            place among the level's listed records and hold the same type,
//            value and records below: only the name changed;
//   removed  every other record of A that matches nothing;
//   added    every record of B that matches nothing, with its whole content;
//   moved    the fewest matched records that, put after their predecessor in
//            B, give B's order (the others keep their order).
// Each change is worked out on the tree as the changes before it left it, so
// its addresses are those patch apply meets when it makes the changes in
// order. Then the same for the levels below the nodes both trees hold.
#pragma once

#include "entity/EntityTree.h"

#include <QString>

#include <optional>
#include <vector>

namespace kivee {

enum class TShapeKind { Added, Removed, Renamed, Moved };

struct TShapeChange {
    TShapeKind Kind = TShapeKind::Added;
    // The record: where it stands before the change (removed, renamed,
    // moved), or where it stands once added.
    QString Address;
    // The node whose level holds it; empty for the top level.
    QString Level;
    // Added and moved: the listed records it goes between, as addresses in
    // the tree without it. No After: it goes first; no Before: it was last.
    // Removed: its neighbours before the change, for people.
    std::optional<QString> After;
    std::optional<QString> Before;
    // Added: the record, owning its bytes. Removed and renamed: the record as
    // it is expected (a record that changed since is a conflict). Moved: unset.
    std::optional<TKIVRec> Record;
    QByteArray NewName;  // renamed
};

// The shape changes that turn `a`'s levels into `b`'s, in the order they are
// made. Value changes of matched rows are left to DiffTrees.
std::vector<TShapeChange> ShapeChanges(const TKIVArr &a, const TKIVArr &b);

enum class TShapeResult {
    Done,
    Missing,  // the record to remove, rename or move, or the level, is not there
    Differs,  // the record to remove or rename holds other content
    PlaceGone,  // neither neighbour of the place is there
};

struct TShapeOutcome {
    TShapeResult Result = TShapeResult::Done;
    QString Message;  // what is wrong, for people
};

// Makes `change` in `tree`. With `force` a record that differs is removed or
// renamed all the same, and a record whose place is gone goes to the end of
// its level; a missing record or level stays a conflict.
TShapeOutcome ApplyShapeChange(TKIVArr &tree, const TShapeChange &change, bool force);

}  // namespace kivee
