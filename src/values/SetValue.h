// The one way a record's Value changes: the edit dialog's commit, and every
// later route that stores values (undo, commands over many files, import).
#pragma once

#include "entity/EntityTree.h"

#include <QByteArray>
#include <QString>

namespace kivee {

enum class SetValueResult {
    Changed,
    Unchanged,  // the bytes equal the Value already held
    BlockRecord,  // a block record's payload is not a property value
    HoldsNestedBlock,  // the record's value is a nested block (or a block followed it)
    WrongSize,  // not the size the record's type or kind holds
    BeginsWithBlock,  // a string beginning with "<" would read back as a nested block
};

// Stores `bytes` as the record's Value when they fit the record: a one-byte
// or packed value keeps its type's size, a type without a value holds no
// bytes, a record derived from an "<attribs>" payload holds 4 bytes. Bytes
// equal to the Value leave the record as it is, whatever they are.
SetValueResult SetValue(TKIVRec &record, const QByteArray &bytes);

// Whether the result left the record's Value as `bytes` asked.
inline bool ValueStored(SetValueResult r)
{
    return r == SetValueResult::Changed || r == SetValueResult::Unchanged;
}

// Why a value was not stored, in words for a message; empty when it was.
QString RefusalText(SetValueResult r);

}  // namespace kivee
