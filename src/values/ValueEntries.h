// A value as the entries of the property editors: what the edit dialog opens
// with, and what ValueFromText reads back.
#pragma once

#include "entity/EntityTree.h"

#include <QString>
#include <QStringList>

namespace kivee {

// The entries that stand for one value, as the editors hold them.
struct ValueEntries {
    int BooleanIndex = -1;  // the TRUE / FALSE list: 0 TRUE, 1 FALSE, -1 nothing chosen
    QString HexText;  // the hex digits, separators left out
    QString Text;  // the one-line entry (number or text)
    QString OpenedText;  // that entry as the editor opened with it
    QStringList Corners;  // X(1), Y(1), X(2), Y(2)
    QStringList Colours;  // byte i of a colour value is entry i
};

// The entries of the editor the record's type opens, filled from its Value;
// the others stay empty, and all of them for a block record. esbin and a
// nested block show an empty text. ValueFromText of the result gives the
// Value back.
ValueEntries EntriesFromValue(const TKIVRec &rec);

}  // namespace kivee
