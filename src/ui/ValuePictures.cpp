/*
 * Turns the raw bytes of colour and image-rectangle records into pictures. Each colour row is four
 * CMYK bytes, read as a QColor and converted to RGB for a swatch that shows one band per row. An
 * image rectangle's four 4-byte corners become a drawing scaled by ImageRectPicture, which
 * ImageRectTip encodes as an inline PNG in an HTML tooltip together with the corners and size as
 * text.
 */
#include "ValuePictures.h"

#include "entity/TypeCodes.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kivee {

namespace {

// Longest side, in pixels, of the rectangle drawn in the tooltip.
constexpr int ImageRectRoom = 160;

QColor FrameColour()
{
    return QColor(64, 64, 64);
}

bool IsColour(const TKIVRec &rec)
{
    // Four bytes for each of the ColourRows rows, so at least 12; a longer value still passes, and
    // only its first 12 bytes are read.
    return rec.ValueType == qint32(TypeCode::Colour) && rec.Value.size() >= 4 * ColourRows;
}

qint32 Corner(const QByteArray &value, int i)
{
    // Corner i is the i-th 4-byte word: words 0 and 1 give x1 and y1, words 2 and 3 give x2 and
    // y2.
    return WordFromBytes(value.mid(4 * i, 4));
}

QString PngDataUrl(const QPixmap &picture)
{
    // The picture is written as PNG into memory and then base64-encoded, so the tooltip's rich
    // text can show it inline without a file.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

}  // namespace

QColor RowColour(const QByteArray &value, int row)
{
    // Row r needs bytes 4r to 4r+3; row 2, for instance, needs a value of at least 12 bytes, and a
    // negative row is black as well.
    if (row < 0 || value.size() < 4 * (row + 1))
        return QColor(Qt::black);
    const auto byte = [&value, row](int i) { return int(quint8(value.at(4 * row + i))); };
    // Each byte is read unsigned (0 to 255) before it is passed as a CMYK component, and the
    // result is returned as RGB.
    return QColor::fromCmyk(byte(0), byte(1), byte(2), byte(3)).toRgb();
}

QByteArray CmykBytes(const QColor &colour)
{
    const QColor cmyk = colour.toCmyk();
    // The same layout in reverse: QColor's CMYK components, each 0 to 255, as one byte each.
    QByteArray bytes(4, '\0');
    bytes[0] = char(cmyk.cyan());
    bytes[1] = char(cmyk.magenta());
    bytes[2] = char(cmyk.yellow());
    bytes[3] = char(cmyk.black());
    return bytes;
}

QPixmap ColourSwatch(const TKIVRec &rec, int side)
{
    // A side below ColourRows + 2 (5) would leave less than one pixel per band inside the frame.
    if (!IsColour(rec) || side < ColourRows + 2)
        return QPixmap();
    QPixmap swatch(side, side);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    // Inside a one-pixel frame, one band per row.
    const QRect inside(1, 1, side - 2, side - 2);
    for (int row = 0; row < ColourRows; ++row) {
        // Band edges come from each row's share of the inside width, so rounding spreads the
        // pixels left over; with side 20 the inside is 18 wide and the bands span 1–7, 7–13 and
        // 13–19.
        const int left = inside.left() + inside.width() * row / ColourRows;
        const int right = inside.left() + inside.width() * (row + 1) / ColourRows;
        painter.fillRect(QRect(left, inside.top(), right - left, inside.height()), RowColour(rec.Value, row));
    }
    painter.setPen(FrameColour());
    // With a one-pixel pen, a rectangle of size side - 1 puts the outline on pixels 0 to side - 1,
    // the pixmap's own edge.
    painter.drawRect(QRect(0, 0, side - 1, side - 1));
    return swatch;
}

QPixmap PlainSwatch(const QColor &colour, QSize size)
{
    QPixmap swatch(size);
    swatch.fill(colour);
    QPainter painter(&swatch);
    painter.setPen(FrameColour());
    painter.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    return swatch;
}

QPixmap ImageRectPicture(qint32 x1, qint32 y1, qint32 x2, qint32 y2, int room)
{
    // Taking the differences in double keeps x2 - x1 from overflowing qint32.
    const double width = std::abs(double(x2) - double(x1));
    const double height = std::abs(double(y2) - double(y1));
    const double longer = std::max({width, height, 1.0});
    // Scale is capped at 1, so a small rectangle is never enlarged; the floor of 1 on the longer
    // side avoids dividing by zero. For example, 800 × 400 with room 160 gives scale 0.2, a 160 ×
    // 80 rectangle and a 168 × 88 pixmap once the margins are added.
    const double scale = std::min(1.0, double(room) / longer);
    // At least a line for a side of length 0, so an empty rectangle shows.
    const int w = std::max(1, int(std::lround(width * scale)));
    const int h = std::max(1, int(std::lround(height * scale)));
    constexpr int margin = 4;
    QPixmap picture(w + 2 * margin, h + 2 * margin);
    picture.fill(QColor(245, 245, 245));
    QPainter painter(&picture);
    painter.fillRect(QRect(margin, margin, w, h), QColor(120, 160, 220));
    painter.setPen(QColor(30, 60, 120));
    painter.drawRect(QRect(margin, margin, w - 1, h - 1));
    return picture;
}

QString ImageRectTip(const TKIVRec &rec)
{
    if (rec.ValueType != qint32(TypeCode::ImageRect) || rec.Value.size() < 16)
        return QString();
    const qint32 x1 = Corner(rec.Value, 0), y1 = Corner(rec.Value, 1);
    const qint32 x2 = Corner(rec.Value, 2), y2 = Corner(rec.Value, 3);
    // The text sizes are computed in qint64 because the difference of two qint32 corners can
    // exceed qint32.
    const qint64 width = std::abs(qint64(x2) - qint64(x1));
    const qint64 height = std::abs(qint64(y2) - qint64(y1));
    const QPixmap picture = ImageRectPicture(x1, y1, x2, y2, ImageRectRoom);
    return QStringLiteral("<p style=\"white-space:pre\">(%1, %2) \u2013 (%3, %4): %5 \u00d7 %6</p>"
                          "<p><img src=\"%7\" width=\"%8\" height=\"%9\"></p>")
        .arg(x1)
        .arg(y1)
        .arg(x2)
        .arg(y2)
        .arg(width)
        .arg(height)
        .arg(PngDataUrl(picture))
        .arg(picture.width())
        .arg(picture.height());
}

}  // namespace kivee
