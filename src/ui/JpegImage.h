// Decoding of the splash picture with libjpeg.
#pragma once

#include <QByteArray>
#include <QImage>

namespace kivee {

// Decodes a JPEG image held in memory into an RGB888 image. Grey pictures
// come out as RGB; a malformed or CMYK picture gives a null image.
QImage DecodeJpeg(const QByteArray &data);

}  // namespace kivee
