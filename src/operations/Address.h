// Addresses of records: the names on the way from the root block to a
// record, joined by "/", as kivee-ent prints and reads them. Every record the
// editor lists as a row has exactly one address.
//
// A step is a record's name as Windows-1252 text, with "/", "#", "\" and "="
// escaped by "\" and bytes without a visible character written \xHH. A name
// that more than one addressable record of the same level carries takes #N
// (1-based, in file order). The path goes through the property records that
// hold nested blocks (the editor's tree nodes); block records are never steps.
#pragma once

#include "entity/EntityTree.h"

#include <QString>

#include <functional>

namespace kivee {

// The escaped form of one name, without any #N.
QString EscapeAddressStep(const QByteArray &name);

// The step of record `index` of `level`: its escaped name, with #N when more
// than one addressable record of the level carries that name. For a record
// outside a finished tree (the JSON import names records as it reads them).
QString AddressStep(const TKIVArr &level, size_t index);

// Calls `visit` for every record the editor lists as a row, in file order,
// with its address. Only the first top-level record is walked, as the editor does.
void ForEachAddress(const TKIVArr &root, const std::function<void(const QString &, const TKIVRec &)> &visit);
// The same for the rows `wanted` accepts, asked in file order; the others are
// passed over before an address is made for them (most of a walk's cost).
void ForEachAddress(const TKIVArr &root, const std::function<bool(const TKIVRec &)> &wanted,
                    const std::function<void(const QString &, const TKIVRec &)> &visit);

// The rules the walk above follows, for walks of their own (the diff): a
// listed row; a property whose nested block the editor shows as a tree node;
// the records listed at the top and below such a node (null: none).
bool IsAddressRow(const TKIVRec &rec);
bool IsAddressNode(const TKIVRec &rec);
const TKIVArr *TopAddressLevel(const TKIVArr &root);
const TKIVArr *AddressLevel(const TKIVRec &node);

// The address of `rec`, a listed row or a property that holds a nested
// block, in `root`; empty when `root` has no such record.
QString AddressOf(const TKIVArr &root, const TKIVRec &rec);

enum class TAddressError { None, Missing, Ambiguous, Malformed };

struct TResolvedAddress {
    const TKIVRec *Record = nullptr;  // set when Error is None
    TAddressError Error = TAddressError::None;
    QString Message;  // for people: what is wrong, and for an ambiguous step its choices
};

// The record an address names: a listed row, or a property that holds a
// nested block. Names match byte for byte, case-sensitively.
TResolvedAddress ResolveAddress(const TKIVArr &root, const QString &address);

// How a resolve finds the records a level lists under a name: how many there
// are, and the one at `index` (from 0, in the level's order).
class TNameLookup {
public:
    virtual ~TNameLookup() = default;
    virtual int Count(const TKIVArr &level, const QByteArray &name) = 0;
    virtual const TKIVRec *At(const TKIVArr &level, const QByteArray &name, int index) = 0;
};
// The same, the levels read through `lookup` (an index kept over changes).
TResolvedAddress ResolveAddress(const TKIVArr &root, const QString &address, TNameLookup &lookup);
// Whether a record is a listed row or a tree node: one an address names.
bool IsAddressRecord(const TKIVRec &rec);

// The same for a tree about to be changed.
inline TKIVRec *ResolveAddressForChange(TKIVArr &root, const QString &address, TResolvedAddress *result = nullptr)
{
    const TResolvedAddress r = ResolveAddress(root, address);
    if (result)
        *result = r;
    return const_cast<TKIVRec *>(r.Record);
}

}  // namespace kivee
