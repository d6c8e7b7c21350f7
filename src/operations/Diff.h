// Two trees compared field by field, by address: what kivee-ent diff prints,
// what patch make keeps of it, and what the editor's compare view lists.
//
// Records are matched level by level by name, kind and occurrence: the k-th
// row (or nested block) of a name in A with the k-th row (or nested block) of
// that name in B, wherever it stands; a value that became a nested block is
// one record gone and another come. So a
// record moved among others of other names is still the same field, and its
// value is compared; the level is then reported as reordered. Among records
// of one name, order is their identity: two duplicates that swap values are
// two changed values. Addresses are those of A's tree (B's for records only
// in B); where #N differs between the files (one "Dup" in A, two in B) the
// record's address in B is kept beside it.
#pragma once

#include "entity/EntityTree.h"

#include <QString>

#include <vector>

namespace kivee {

enum class TDiffKind {
    Changed,  // a value of the same type, different bytes
    TypeChanged,  // a value of another type
    OnlyInA,  // a row A lists and B does not
    OnlyInB,
    BlockOnlyInA,  // a nested block (tree node) A holds and B does not
    BlockOnlyInB,
    BlockChanged,  // what no row shows: a block's header or payload, unlisted records
    Reordered,  // the same records of a level in another order
};

struct TDiffEntry {
    TDiffKind Kind = TDiffKind::Changed;
    QString Address;  // in A; in B for OnlyInB and BlockOnlyInB; empty for the top level
    QString OtherAddress;  // in B, when both hold the record and it differs from Address
    // The record (row or node) in A, when A holds it; for a block-level
    // difference the node, null at the top level.
    const TKIVRec *A = nullptr;
    const TKIVRec *B = nullptr;
    qint32 TypeA = 0;  // value types of A and B, where the record is a row
    qint32 TypeB = 0;
    QString TextA;  // display texts, exact (Windows-1252 decoded), of the rows
    QString TextB;
    QByteArray ValueA;  // value bytes in memory encoding, of the rows
    QByteArray ValueB;
    int Properties = 0;  // BlockOnlyIn*: the rows listed below the block, at every depth
    QString Detail;  // BlockChanged and Reordered: what differs, for people
};

struct TTreeDiff {
    std::vector<TDiffEntry> Entries;  // in file order, B's own records after their predecessor
    bool Same() const { return Entries.empty(); }
};

// Compares the trees as loaded; the records pointed to must outlive the result.
// Empty exactly when the trees are equal record for record.
TTreeDiff DiffTrees(const TKIVArr &a, const TKIVArr &b);

// Whether two records and everything below them are equal, byte for byte.
bool SameRecord(const TKIVRec &a, const TKIVRec &b);

}  // namespace kivee
