#include "ValueDisplay.h"

#include "entity/TypeCodes.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Packed values shorter than their type's size (never made by the reader or
// the edit dialog, but possible in a tree built some other way) are shown
// from the bytes they have, never from bytes past the end and never with
// invented digits:
//  - a group that is cut short shows the hex pairs of the bytes it has, and
//    as a number the value of those bytes read first-most-significant (the
//    same reading WordFromBytes gives a short string: 00 2A shows 42);
//  - a group with no bytes at all shows as the empty text in its place, so
//    the surrounding form stays recognisable: type 5 with four bytes shows
//    "0A 0B 0C 0D"   ""   "", type 14 with twelve bytes (1; 2),   (3; ).

namespace kivee {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The bytes of group `g` that exist: [begin, end).
struct Group {
    qsizetype Begin;
    qsizetype End;
    bool empty() const { return Begin >= End; }
};

Group GroupAt(const QByteArray &value, qsizetype g)
{
    const qsizetype begin = std::min<qsizetype>(4 * g, value.size());
    const qsizetype end = std::min<qsizetype>(begin + 4, value.size());
    return {begin, end};
}

// Display texts are written through a plain pointer into room reserved up
// front: one resize per text instead of a library call per piece, as this runs
// for every row listed and every record dumped.
class TextWriter {
public:
    TextWriter(QByteArray &buffer, qsizetype room) : m_buffer(buffer)
    {
        m_buffer.resize(room);
        m_start = m_p = m_buffer.data();
    }
    ~TextWriter() { m_buffer.resize(m_p - m_start); }

    void Put(char c) { *m_p++ = c; }
    void Put(const char *s, qsizetype n)
    {
        std::memcpy(m_p, s, size_t(n));
        m_p += n;
    }
    void Put(const QByteArray &s) { Put(s.constData(), s.size()); }

    // The hex pairs of a group's bytes, one blank between pairs: 11 at most.
    void Pairs(const QByteArray &value, Group grp)
    {
        for (qsizetype i = grp.Begin; i < grp.End; ++i) {
            if (i != grp.Begin)
                Put(' ');
            const quint8 b = quint8(value[i]);
            Put(HexDigits[b >> 4]);
            Put(HexDigits[b & 0xF]);
        }
    }

    // 11 at most. Works on the magnitude as unsigned so that -2147483648
    // needs no special case.
    void Decimal(qint32 v)
    {
        char buf[12];
        char *p = buf + sizeof buf;
        quint32 u = v < 0 ? 0u - quint32(v) : quint32(v);
        do {
            *--p = char('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0)
            *--p = '-';
        Put(p, buf + sizeof buf - p);
    }

    // The decimal form of a group's word; the empty text for a group with no bytes.
    void GroupDecimal(const QByteArray &value, Group grp)
    {
        if (!grp.empty())
            Decimal(WordFromBytes(QByteArray::fromRawData(value.constData() + grp.Begin, grp.End - grp.Begin)));
    }

    void HexWords(const QByteArray &value, const QByteArray &separator, int count)
    {
        for (int g = 0; g < count; ++g) {
            if (g != 0)
                Put(separator);
            Pairs(value, GroupAt(value, g));
        }
    }

private:
    QByteArray &m_buffer;
    char *m_start;
    char *m_p;
};

// Groups past the value's end show no pairs, only their separators.
qsizetype HexWordsRoom(const QByteArray &value, const QByteArray &separator, int count)
{
    if (count <= 0)
        return 0;
    const qsizetype withBytes = std::min<qsizetype>(count, (value.size() + 3) / 4);
    return withBytes * 11 + qsizetype(count - 1) * separator.size();
}

}  // namespace

QByteArray HexPairs(const QByteArray &digits)
{
    // Digits go out in pairs; an odd last digit never completes a pair and
    // is dropped.
    QByteArray out;
    const qsizetype pairs = digits.size() / 2;
    if (pairs == 0)
        return out;
    out.reserve(pairs * 3 - 1);
    for (qsizetype p = 0; p < pairs; ++p) {
        if (p != 0)
            out.append(' ');
        out.append(digits.constData() + 2 * p, 2);
    }
    return out;
}

QByteArray HexWords(const QByteArray &value, const QByteArray &separator, int count)
{
    QByteArray out;
    TextWriter(out, HexWordsRoom(value, separator, count)).HexWords(value, separator, count);
    return out;
}

const QByteArray &FormatValueInto(const TKIVRec &rec, QByteArray &buffer)
{
    static const QByteArray ColourSeparator = QByteArrayLiteral("\"   \"");
    static const QByteArray GroupSeparator = QByteArrayLiteral("]   [");
    const QByteArray &v = rec.Value;
    switch (TypeCode(rec.ValueType)) {
    case TypeCode::Boolean: {
        TextWriter out(buffer, 5);
        if (v.size() == 1 && v[0] == 1)
            out.Put("TRUE", 4);
        else
            out.Put("FALSE", 5);
        break;
    }
    case TypeCode::HexWord:
        TextWriter(buffer, 11).Pairs(v, GroupAt(v, 0));
        break;
    case TypeCode::Integer:
        TextWriter(buffer, 11).GroupDecimal(v, GroupAt(v, 0));
        break;
    case TypeCode::CustomString:
    case TypeCode::SpritePath:
    case TypeCode::PredefinedString:
    case TypeCode::Esbin:
    case TypeCode::WavPath:
        return v;
    case TypeCode::Colour: {
        TextWriter out(buffer, 2 + HexWordsRoom(v, ColourSeparator, 3));
        out.Put('"');
        out.HexWords(v, ColourSeparator, 3);
        out.Put('"');
        break;
    }
    case TypeCode::HexGroups5:
    case TypeCode::HexGroups12: {
        const int count = int(std::min<qsizetype>(v.size() / 4, INT_MAX));
        TextWriter out(buffer, 2 + HexWordsRoom(v, GroupSeparator, count));
        out.Put('[');
        out.HexWords(v, GroupSeparator, count);
        out.Put(']');
        break;
    }
    case TypeCode::ImageRect: {
        TextWriter out(buffer, 4 * 11 + 12);
        out.Put('(');
        out.GroupDecimal(v, GroupAt(v, 0));
        out.Put("; ", 2);
        out.GroupDecimal(v, GroupAt(v, 1));
        out.Put("),   (", 6);
        out.GroupDecimal(v, GroupAt(v, 2));
        out.Put("; ", 2);
        out.GroupDecimal(v, GroupAt(v, 3));
        out.Put(')');
        break;
    }
    default:
        buffer.resize(0);
        break;
    }
    return buffer;
}

QByteArray FormatValue(const TKIVRec &rec)
{
    QByteArray buffer;
    return FormatValueInto(rec, buffer);
}

}  // namespace kivee
