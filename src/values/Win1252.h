// Names and values are single-byte Windows-1252 text; the program shows Unicode.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivee {

// Every byte maps to one character; the five bytes without a character
// (81 8D 8F 90 9D) map to the C1 control characters of the same number.
QString FromWin1252(const QByteArray &bytes);
// The exact inverse; none when the text holds a character without a byte.
std::optional<QByteArray> ToWin1252(const QString &text);
// The first character of `text` that has no Windows-1252 byte, if any.
std::optional<QChar> FirstUnencodable(const QString &text);

// For lists and labels: the decoded text with zero and other control bytes
// drawn as visible symbols (U+2400 block). The data itself is not changed.
QString VisibleText(const QByteArray &bytes);

}  // namespace kivee
