// The line of one value, as every part of the program writes and reads it:
//
//     ADDRESS [TYPE] = TEXT
//
// dump --paths, get and find (after "FILE: ") print it, Edit > Copy puts it
// on the clipboard; kivee-ent set -e and Edit > Paste read it. ADDRESS is an
// address as the address module writes it ("=" in a name is "\="), TYPE the
// type name the views show ("type N" for a type without one), TEXT the value
// as the list shows it and the edit dialog reads it.
//
// A reader splits the line at its first "=" that no "\" escapes. Where that
// "=" has a blank on each side (the one after it may be missing at the end of
// the line), those blanks belong to neither part, and an ADDRESS ending in
// " [TYPE]" names the type the record must have. Where it has not (the
// "ADDRESS=TEXT" of set), the parts are taken as they stand, blanks and all.
#pragma once

#include "Address.h"
#include "entity/EntityTree.h"

#include <QString>

#include <functional>
#include <optional>

namespace kivee {

struct TChangeLine {
    QString Address;  // with its escapes, as the address reader takes it
    QString Text;  // the value as text, as the edit dialog reads it
    std::optional<QString> Type;  // the [TYPE] the line gave, without the brackets
};

// The line split into its parts; nothing when it has no "=" that no "\"
// escapes.
std::optional<TChangeLine> ReadChangeLine(const QString &line);

// The TYPE of the line of a record of type `code`: its type name, or
// "type N" for a code without one.
QString LineTypeText(qint32 code);

struct TLineTarget {
    TKIVRec *Record = nullptr;
    QString Message;  // when there is no record: why, for people
};

// The record a line names in `root`. With a [TYPE], the record must have
// that type; where the address so read names no record of that type, but
// the address with its " [TYPE]" taken as part of the last name does name
// one, that record is the one (a name may end so: such lines keep the
// meaning they had).
TLineTarget ResolveChangeLine(TKIVArr &root, const TChangeLine &line);
// The same, finding records through `resolve` (a lookup of the caller's own
// over the tree it changes).
TLineTarget ResolveChangeLine(const std::function<TResolvedAddress(const QString &)> &resolve, const TChangeLine &line);

}  // namespace kivee
