// A many-way merge of mods by address: each mod's changes against one base
// tree, combined. Changes to different addresses combine; the same change
// made by several mods is one change; different changes to one address, or a
// change to a record another mod removes, are a conflict.
//
// Value and type changes of rows are merged. A mod that adds, removes,
// renames or reorders records, or changes a block's header or payload, is a
// shape change: the plan names it as a refusal, and the file is not merged.
#pragma once

#include "entity/EntityTree.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kivee {

// What one side holds at an address.
struct TMergeValue {
    bool Removed = false;  // the mod removes the record, or a block above it
    qint32 Type = 0;
    QByteArray Value;  // bytes of its own, in memory encoding
    QString Text;  // the display text, exact (Windows-1252 decoded)

    bool operator==(const TMergeValue &o) const { return Removed == o.Removed && Type == o.Type && Value == o.Value; }
};

struct TMergeSide {
    int Mod = 0;  // index into the mods merged
    TMergeValue Value;
};

// An address changed by one or more mods.
struct TMergeAddress {
    QString Address;  // in the base tree
    TMergeValue Base;
    // The mods that change it, in the order the mods were given. Without a
    // conflict they all make the same change.
    std::vector<TMergeSide> Sides;
    bool Conflict = false;
    // The side that wins a conflict, once a preference chose one (index
    // into Sides); -1: none chosen.
    int Winner = -1;
};

// A change of a mod the merge cannot make.
struct TMergeRefusal {
    int Mod = 0;
    QString Address;  // empty for the top level
    QString Reason;
};

struct TMergePlan {
    std::vector<TMergeAddress> Addresses;  // in the base's file order
    std::vector<TMergeRefusal> Refusals;
    int Conflicts() const;
    // Conflicts no preference decided.
    int Open() const;
};

// Which mod wins a conflict: the first or last of those that change the
// address (the mods in load order), or mod N (0-based) where it changes the
// address and otherwise the last that does.
struct TMergePreference {
    enum class Kind { First, Last, Mod } Which = Kind::Last;
    int Mod = 0;
};

// Compares each mod with `base` and combines their changes. The trees are
// only read; the plan holds copies of every value it names.
TMergePlan PlanMerge(const TKIVArr &base, const std::vector<const TKIVArr *> &mods);

// Chooses a winner for every conflict; a winner that removes the record is a
// shape change, named as a refusal.
void PreferInConflicts(TMergePlan &plan, const TMergePreference &preference);

// One value to store at an address.
struct TMergeEdit {
    QString Address;
    qint32 Type = 0;
    QByteArray Value;
};

// What the merge stores: every change without a conflict and every decided
// conflict's winner; an open conflict keeps the base's value.
std::vector<TMergeEdit> MergeEdits(const TMergePlan &plan);

// Stores one edit in `tree`: the type, then the value. Empty when done,
// otherwise why not.
QString ApplyMergeEdit(TKIVArr &tree, const TMergeEdit &edit);

}  // namespace kivee
