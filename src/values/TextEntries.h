// A value written as one line of text (a command-line argument, a patch, a
// hand-edited JSON text) read into the edit dialog's entries, so that it is
// taken by exactly the dialog's rules and refused with its messages.
//
// What the line may be, by editor; the display text of a value always reads
// back as that value:
//   TrueFalseList: TRUE or FALSE, in any case.
//   Hex:           the hex digits; blanks and the display's "[" "]" are left out.
//   Decimal:       the number, as the dialog's entry reads it.
//   Rectangle:     X(1), Y(1), X(2), Y(2) separated by ";" or "," (blanks
//                  without either), within the display's "(" ")" or not.
//   ColourGrid:    twelve numbers from 0 to 255 separated by "," (blanks
//                  without commas), the grid row by row; or the display text,
//                  twelve hex pairs in quotes.
//   Text:          the text as the dialog shows it (control bytes as the
//                  symbols U+2400...), "<" refused unless it is the old text.
// Blanks around a separator are left out.
#pragma once

#include "ValueEntries.h"
#include "ValueFromText.h"
#include "entity/EntityTree.h"

#include <QString>

namespace kivee {

// The entries `text` fills for the record's editor. More entries than the
// editor holds are refused here (Accepted false); otherwise
// ValueFromText(rec, entries) gives the outcome.
struct TextEntries {
    ValueEntries Entries;
    TextValue Refusal;  // Accepted unless the text has too many entries or a bad TRUE/FALSE
};
TextEntries EntriesFromText(const TKIVRec &rec, const QString &text);

// The value `text` stands for under the record's type, or the refusal.
// A record the editors may not change (CanCommit false) is refused with a
// message that says why.
TextValue ValueFromLine(const TKIVRec &rec, const QString &text);

}  // namespace kivee
