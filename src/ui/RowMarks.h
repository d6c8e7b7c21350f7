// What the property list asks about each row beside its texts: whether the
// row is marked (drawn with a bold value) and the note its tooltip shows. A
// comparison with another file marks the rows that differ from it.
#pragma once

#include "entity/EntityTree.h"

#include <QString>

#include <optional>

namespace kivee {

class TRowMarks {
public:
    virtual ~TRowMarks() = default;
    // The tooltip of a marked row; empty for a row without a mark.
    virtual std::optional<QString> Mark(const TKIVRec &rec) const = 0;
};

}  // namespace kivee
