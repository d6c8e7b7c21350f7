// Pictures of values, where a look says more than the text: the colours of
// a colour value as a swatch, and an image rectangle drawn to scale.
#pragma once

#include "entity/EntityTree.h"

#include <QColor>
#include <QPixmap>
#include <QString>

namespace kivee {

// A colour value holds three colours, one per row of its grid; a row is
// four bytes, cyan, magenta, yellow and black from 0 to 255.
inline constexpr int ColourRows = 3;

// The colour of `row` (0 to 2) of a colour value; black where the value is
// too short to hold it.
QColor RowColour(const QByteArray &value, int row);
// The four bytes (C, M, Y, K) that give `colour`.
QByteArray CmykBytes(const QColor &colour);

// A filled square showing the value's three colours side by side, first
// row on the left; null for a record that is not a colour.
QPixmap ColourSwatch(const TKIVRec &rec, int side);
// A filled square of one colour, framed.
QPixmap PlainSwatch(const QColor &colour, QSize size);

// The tooltip of an image rectangle: its corners and size, and the
// rectangle drawn to scale as an inline picture; empty for another record.
QString ImageRectTip(const TKIVRec &rec);
// The picture in that tooltip: the rectangle scaled to fit `room` pixels
// on its longer side (never enlarged past its own size), on a light ground.
QPixmap ImageRectPicture(qint32 x1, qint32 y1, qint32 x2, qint32 y2, int room);

}  // namespace kivee
