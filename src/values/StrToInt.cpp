/*
 * Parses text into a signed 32-bit integer by hand, in decimal or as a hexadecimal bit pattern.
 * TryStrToInt reports a failure as an empty optional, and StrToInt turns that failure into an
 * EConvertError that carries its message as a QString.
 */
#include "StrToInt.h"

namespace kivee {

EConvertError::EConvertError(const QString &message) : std::runtime_error(message.toStdString()), Message(message) { }

namespace {
// Gives 0 to 15 for a hex digit in either case and -1 for any other character, which makes the hex
// loop fail.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<qint32> TryStrToInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only the space character is skipped, not tabs. Trailing spaces are not skipped, so they fail
    // later as non-digits.
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i == n)
        return std::nullopt;

    // Hexadecimal: "$", "x", "X", "0x" or "0X", no sign.
    qsizetype hexStart = -1;
    if (text.at(i) == QLatin1Char('$') || text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))
        hexStart = i + 1;
    else if (text.at(i) == QLatin1Char('0') && i + 1 < n
             && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X')))
        hexStart = i + 2;
    if (hexStart >= 0) {
        if (hexStart == n)
            return std::nullopt;
        quint64 value = 0;
        for (qsizetype k = hexStart; k < n; ++k) {
            const int d = HexDigit(text.at(k));
            if (d < 0)
                return std::nullopt;
            value = (value << 4) | quint64(d);
            // The check runs after each digit, so leading zeros never count: "$000000001" passes,
            // while "$100000000" fails at its ninth digit.
            if (value > 0xFFFFFFFFull)  // a ninth significant digit
                return std::nullopt;
        }
        // The hex value is the raw bit pattern, so "$FFFFFFFF" gives -1.
        return qint32(quint32(value));
    }

    bool negative = false;
    if (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        return std::nullopt;
    // The negative limit is one larger, so "-2147483648" parses while "2147483648" fails.
    const quint64 limit = negative ? 2147483648ull : 2147483647ull;
    quint64 value = 0;
    for (; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        value = value * 10 + (u - '0');
        if (value > limit)
            return std::nullopt;
    }
    // The negation is done in 64 bits, where a magnitude of 2147483648 still fits before it
    // narrows to -2147483648.
    return negative ? qint32(-qint64(value)) : qint32(value);
}

qint32 StrToInt(const QString &text)
{
    if (const auto v = TryStrToInt(text))
        return *v;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

}  // namespace kivee
