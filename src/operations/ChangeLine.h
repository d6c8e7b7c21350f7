// Lines that change a value, "ADDRESS=TEXT": what kivee-ent set takes after
// -e, and what the editor's Paste reads from plain text.
#pragma once

#include <QString>

#include <optional>

namespace kivee {

struct TChangeLine {
    QString Address;  // with its escapes, as the address reader takes it
    QString Text;  // the value as text, as the edit dialog reads it
};

// ADDRESS=TEXT split at the first "=" that no "\" escapes; nothing when the
// line has none.
std::optional<TChangeLine> SplitChangeLine(const QString &line);

// The same for a line as Edit > Copy writes it, "ADDRESS = TEXT": the blank
// on each side of the "=" belongs to neither part. A line without both
// blanks is read as SplitChangeLine reads it.
std::optional<TChangeLine> SplitCopiedLine(const QString &line);

}  // namespace kivee
