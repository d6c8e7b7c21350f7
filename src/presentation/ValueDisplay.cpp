#include "ValueDisplay.h"

#include <algorithm>
#include <climits>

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

// The hex pairs of a group's bytes, one blank between pairs; built on the
// stack and appended once, as this runs for every packed value listed.
void AppendPairs(QByteArray &out, const QByteArray &value, Group grp)
{
    char buf[11];  // four pairs and three blanks at most
    char *p = buf;
    for (qsizetype i = grp.Begin; i < grp.End; ++i) {
        if (i != grp.Begin)
            *p++ = ' ';
        const quint8 b = quint8(value[i]);
        *p++ = HexDigits[b >> 4];
        *p++ = HexDigits[b & 0xF];
    }
    out.append(buf, p - buf);
}

void AppendDecimal(QByteArray &out, qint32 v)
{
    char buf[12];
    char *p = buf + sizeof buf;
    // Work on the magnitude as unsigned so that -2147483648 needs no special case.
    quint32 u = v < 0 ? 0u - quint32(v) : quint32(v);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0)
        *--p = '-';
    out.append(p, buf + sizeof buf - p);
}

// The decimal form of a group's word; the empty text for a group with no bytes.
void AppendGroupDecimal(QByteArray &out, const QByteArray &value, Group grp)
{
    if (grp.empty())
        return;
    AppendDecimal(out, WordFromBytes(QByteArray::fromRawData(value.constData() + grp.Begin, grp.End - grp.Begin)));
}

void AppendHexWords(QByteArray &out, const QByteArray &value, const QByteArray &separator, int count)
{
    for (int g = 0; g < count; ++g) {
        if (g != 0)
            out.append(separator);
        AppendPairs(out, value, GroupAt(value, g));
    }
}

} // namespace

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
    if (count <= 0)
        return out;
    out.reserve(qsizetype(count) * (11 + separator.size()));
    AppendHexWords(out, value, separator, count);
    return out;
}

const QByteArray &FormatValueInto(const TKIVRec &rec, QByteArray &buffer)
{
    const QByteArray &v = rec.Value;
    buffer.resize(0);  // keeps the capacity for the next record
    switch (rec.ValueType) {
    case 1:
        buffer.append(v.size() == 1 && v[0] == 1 ? QByteArrayView("TRUE") : QByteArrayView("FALSE"));
        break;
    case 2:
        AppendPairs(buffer, v, GroupAt(v, 0));
        break;
    case 3:
        AppendGroupDecimal(buffer, v, GroupAt(v, 0));
        break;
    case 4:
    case 8:
    case 9:
    case 11:
    case 26:
        return v;
    case 5:
        buffer.append('"');
        AppendHexWords(buffer, v, QByteArrayLiteral("\"   \""), 3);
        buffer.append('"');
        break;
    case 6:
    case 13: {
        const int count = int(std::min<qsizetype>(v.size() / 4, INT_MAX));
        buffer.append('[');
        AppendHexWords(buffer, v, QByteArrayLiteral("]   ["), count);
        buffer.append(']');
        break;
    }
    case 14:
        buffer.append('(');
        AppendGroupDecimal(buffer, v, GroupAt(v, 0));
        buffer.append("; ", 2);
        AppendGroupDecimal(buffer, v, GroupAt(v, 1));
        buffer.append("),   (", 6);
        AppendGroupDecimal(buffer, v, GroupAt(v, 2));
        buffer.append("; ", 2);
        AppendGroupDecimal(buffer, v, GroupAt(v, 3));
        buffer.append(')');
        break;
    default:
        break;
    }
    return buffer;
}

QByteArray FormatValue(const TKIVRec &rec)
{
    QByteArray buffer;
    return FormatValueInto(rec, buffer);
}

} // namespace kivee
