// Changes of a tree's shape between two trees (records added, removed,
// renamed and moved), as patch make records them and patch apply and diff
// use them, and one such change made in another tree.
//
// Records are matched level by level as DiffTrees matches them (name and
// occurrence), a row only with a row and a node only with a node. At each
// level, in this order:
//   renamed  a record of A and one of B that match nothing, stand at the same
//            place among the level's listed records and hold the same type,
//            value and records below, and as many records of the new name
//            stand before each: only the name changed;
//   removed  every other record of A that matches nothing;
//   added    every record of B that matches nothing, with its whole content;
//   moved    the fewest matched records that, put after their predecessor in
//            B, give B's order (the others keep their order).
// Each change's addresses are those of the tree as the changes before it
// leave it: those patch apply meets when it makes the changes in order. Then
// the same for the levels below the nodes both trees hold.
#pragma once

#include "Address.h"

#include "entity/EntityTree.h"

#include <QString>

#include <memory>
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
    AlreadyDone,  // the file holds the change already: nothing was changed
    Missing,  // the record to remove, rename or move, or the level, is not there
    Differs,  // the record to remove or rename holds other content
    PlaceGone,  // neither neighbour of the place is there
};

struct TShapeOutcome {
    TShapeResult Result = TShapeResult::Done;
    QString Message;  // what is wrong, for people
};

// Changes made one after another in one tree, each at the addresses the
// changes before it leave, as patch apply makes a patch's changes. Values are
// changed through the records Resolve gives, shapes by Apply.
//
// A level a change reaches is held as a list indexed by name until Finish
// (or the end of the object), so that finding a record and putting one in
// its place cost no walk of the level: until then the tree is read and
// changed only through this object.
class TTreeChanger {
public:
    explicit TTreeChanger(TKIVArr &tree);
    ~TTreeChanger();
    TTreeChanger(const TTreeChanger &) = delete;
    TTreeChanger &operator=(const TTreeChanger &) = delete;

    // The record an address names now, as ResolveAddress finds it.
    TResolvedAddress Resolve(const QString &address);

    // Makes `change`. With `force` a record that differs is removed or
    // renamed all the same, and a record whose place is gone goes to the end
    // of its level; a missing record or level stays a conflict. A change the
    // tree holds already (the record added stands after the record before
    // its place, the record moved stands there, the record renamed carries
    // the new name) is AlreadyDone and changes nothing.
    TShapeOutcome Apply(const TShapeChange &change, bool force);

    // Puts the tree back together.
    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

}  // namespace kivee
