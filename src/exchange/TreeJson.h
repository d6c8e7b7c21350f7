// The tree JSON: what kivee-ent dump --json and the editor's export write,
// and what kivee-ent build and the editor's import make a tree from again.
//
// The JSON is an array of records, each an object with the keys
//   "name"      the name as Windows-1252 characters (a block record's name is
//               its header: tag, \u0000, version character, \u0000)
//   "type"      the type code, a whole number
//   "value"     the value in memory encoding, as hex digits
//   "text"      the value's display text
//   "children"  the records below it, when it has any (an empty array is
//               kept: a nested block without records)
// in any order; any other key is refused.
//
// What the JSON leaves out, each record's kind, follows from the shapes the
// reader makes: an entity, actor or "<attribs>" block record is alone in its
// array, named by its header, of type 0, and an "<attribs>" one holds the 788
// bytes of its payload; the records below an "<attribs>" block record named
// as its derived records, in their places, of type 3, are those. A lone
// property of type 0 without a value named exactly like an entity or actor
// header reads as that block record: the JSON of the two is the same.
//
// Hand edits. A record whose text is not the display text of its value was
// edited: by default the text is taken, read by the edit dialog's rules
// (TextEntries.h, ValueFromText.h). With a base tree (the one the JSON was
// made from, as the editor has it), the record of the same address there
// tells which of the two was edited: only the text, then the text; only the
// value, then the value; both, and they disagree: an error. A record with
// only "value" takes it; with only "text", the value the text stands for.
// Every value goes in through SetValue, so it has its type's size, and an
// edited derived record ends up in its "<attribs>" payload on save.
#pragma once

#include "entity/EntityTree.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace kivee {

// How the JSON is laid out: all on one line, or one record per line with
// the records indented two blanks per depth (the same keys in the same order).
enum class TJsonLayout { Compact, Pretty };

// Writes the JSON of the tree, as UTF-8 record by record, and an end of line.
// False when a write failed, with errno telling why.
bool WriteTreeJson(FILE *to, const TKIVArr &tree, TJsonLayout layout = TJsonLayout::Compact);

// What the reading of a tree's JSON makes of a record the file written
// from the tree would not hold (entity/WriteFile.h, ForEachDroppedRecord): a
// record without a name, one below a property whose type holds no nested
// block (as the dump of a file whose list was followed by a block shows it),
// and the like.
enum class TDroppedRecords {
    Kept,  // kept in the tree, unremarked: records that are not saved as a file as they stand
    Refused,  // the JSON is refused, naming the first of them
    Listed,  // kept, each named in Dropped: a save leaves them out, as the save of the file dumped did
};

struct TJsonImport {
    bool Ok = false;
    TKIVArr Tree;
    // With TDroppedRecords::Listed, each record a save leaves out, in the
    // order of the JSON: "LINE:COLUMN: ADDRESS: PROBLEM".
    QStringList Dropped;
    // Not Ok for the first record a save would leave out (Refused).
    bool RefusedDropped = false;
    // When not Ok: where (1-based line and column, in characters), the
    // address of the record at fault (as get and set take it; empty outside
    // any record) and what is wrong, and those together as one line:
    // "LINE:COLUMN: ADDRESS: PROBLEM".
    qint64 Line = 0;
    qint64 Column = 0;
    QString Address;
    QString Problem;
    QString Error;
};

// Reads the JSON; never throws for bad input, whatever it holds (a
// std::bad_alloc still propagates).
TJsonImport ImportJson(QByteArrayView json, const TKIVArr *base = nullptr,
                       TDroppedRecords dropped = TDroppedRecords::Kept);

// Records picked from a tree (the editor's Copy): the JSON of an array of
// them, each with everything below it, as the tree JSON writes it; UTF-8,
// with an end of line.
QByteArray RecordsJson(const std::vector<const TKIVRec *> &records);

// Records read back from such JSON (the editor's Paste), by the rules of the
// tree JSON. A record named like a block header stays a block record only
// when it is the one record of the array, as in a tree.
TJsonImport ImportRecordsJson(QByteArrayView json);

}  // namespace kivee
