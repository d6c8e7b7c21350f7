// Texts from a file may be megabytes long: a list row, a panel label or a
// tooltip shows a bounded part of them, so drawing, eliding and hovering cost
// the same for a value of a megabyte as for a short one. The edit dialog
// still holds the whole value.
#pragma once

#include <QByteArray>
#include <QString>

namespace kivee {

// The characters a view shows of a text at most, before "…".
constexpr qsizetype ShownTextLength = 1000;
// The characters of one line of a tooltip at most.
constexpr qsizetype TipLineLength = 100;

// The first ShownTextLength characters of `bytes` as VisibleText shows
// them, then "…"; the whole text when it is no longer. Only the part shown
// is converted.
QString BoundedVisibleText(const QByteArray &bytes);

// A tooltip of `text`, broken into lines of at most TipLineLength
// characters (after a blank where one is near the line's end).
QString WrappedTip(const QString &text);

// The tooltip of a text of `length` characters whose first characters
// `shown` holds (BoundedVisibleText's text, "…" included): the length, then
// the part shown, wrapped.
QString LongTextTip(const QString &shown, qsizetype length);

}  // namespace kivee
