// Values in memory encoding, written short in test tables.
#pragma once

#include <QByteArray>

namespace kivee::test {

// "0A1B2C3D" -> the bytes 0A 1B 2C 3D.
inline QByteArray Hex(const char *digits)
{
    return QByteArray::fromHex(QByteArray(digits));
}

// n bytes counting up from `from` (wrapping at 256).
inline QByteArray Counting(int n, int from = 0)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(char(from + i));
    return out;
}

}  // namespace kivee::test
