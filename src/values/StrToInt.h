// Text to 32-bit integer, as the edit dialog's checks and commit expect it.
#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace kivee {

// The conversion error; message() is "'TEXT' is not a valid integer value".
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message);
    QString message() const { return Message; }

private:
    QString Message;
};

// Leading blanks are skipped; then either an optional sign and decimal digits
// within the 32-bit range, or "$", "x", "X", "0x", "0X" and up to eight
// significant hex digits giving the bit pattern. The whole text must be used.
std::optional<qint32> TryStrToInt(const QString &text);
// As TryStrToInt, throwing EConvertError when the text is not a number.
qint32 StrToInt(const QString &text);

}  // namespace kivee
