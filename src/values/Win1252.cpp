#include "Win1252.h"

#include <array>

namespace kivee {

namespace {

// 0x80-0x9F; the rest of the byte range is Latin-1. The five bytes without a
// character keep their C1 code point so every byte string survives a round trip.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr char16_t Decode(quint8 b)
{
    return (b >= 0x80 && b < 0xA0) ? High[b - 0x80] : char16_t(b);
}

// The byte for a character, or -1.
int Encode(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (High[i] == c)
            return 0x80 + i;
    return -1;
}

}  // namespace

QString FromWin1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(Decode(quint8(bytes[i])));
    return out;
}

std::optional<QByteArray> ToWin1252(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = Encode(text[i].unicode());
        if (b < 0)
            return std::nullopt;
        dst[i] = char(b);
    }
    return out;
}

std::optional<QChar> FirstUnencodable(const QString &text)
{
    for (const QChar c : text)
        if (Encode(c.unicode()) < 0)
            return c;
    return std::nullopt;
}

QString VisibleText(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x20)
            dst[i] = QChar(char16_t(0x2400 + b));  // SYMBOL FOR NULL ... UNIT SEPARATOR
        else if (b == 0x7F)
            dst[i] = QChar(char16_t(0x2421));  // SYMBOL FOR DELETE
        else
            dst[i] = QChar(Decode(b));
    }
    return out;
}

}  // namespace kivee
