// The dump of a tree as indented text for people, and the path dump: one
// line per record the editor lists. Both are written as UTF-8 record by
// record, so that a file of a million properties needs no second copy.
#pragma once

#include "entity/EntityTree.h"

#include <QHash>
#include <QString>

#include <cstdio>

namespace kivee {

// False when a write failed, with errno telling why.
bool WriteTextDump(FILE *to, const TKIVArr &tree);
// One line per record the editor lists, in file order: "ADDRESS [TYPE] = TEXT",
// the line that get, find and diff print too. False as above.
bool WritePathDump(FILE *to, const TKIVArr &tree);

// The path dump's line of one record, for commands that print some records
// and the editor's Copy: "ADDRESS [TYPE] = TEXT" (operations/ChangeLine.h,
// which reads it back) with TEXT drawn as the dump draws it, or with the
// value's bytes as hex (memory encoding) in its place. No end of line.
class PathLines {
public:
    enum Value { Text, Hex };
    // Appends the line to `to`; the address as UTF-8.
    void Append(QByteArray &to, const QString &address, const TKIVRec &rec, Value value = Text);

private:
    QByteArray m_text;  // the display text, its capacity reused from line to line
    QHash<qint32, QByteArray> m_typeNames;  // "Integer", "type 20", made once per type
};

}  // namespace kivee
