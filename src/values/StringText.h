// A string value as one line of editable text, and back.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivee {

// Windows-1252 text, with control bytes (zero bytes included) drawn as the
// visible symbols U+2400 to U+241F and U+2421, so that they can be seen and
// kept.
QString StringEditText(const QByteArray &value);
// The inverse: the symbols become their control bytes again. None when a
// character has no Windows-1252 byte.
std::optional<QByteArray> StringEditBytes(const QString &text);

}  // namespace kivee
