// The byte scans of the JSON reader: where a string's plain run ends, and hex
// digits decoded in pairs. The JSON of a large file is mostly strings, so
// both go sixteen bytes at a time where the processor has SSE2 (every x86-64
// one), a byte or a pair at a time otherwise and for the last few bytes.
#pragma once

#include <QtGlobal>

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivee::json {

// A hex digit's value; -1 for any other byte.
inline int HexDigit(char c)
{
    static constexpr std::array<qint8, 256> digits = [] {
        std::array<qint8, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 10; ++i)
            t[size_t('0' + i)] = qint8(i);
        for (int i = 0; i < 6; ++i) {
            t[size_t('a' + i)] = qint8(10 + i);
            t[size_t('A' + i)] = qint8(10 + i);
        }
        return t;
    }();
    return digits[quint8(c)];
}

// A byte of a string that stands for itself: printable ASCII, no quote and
// no escape.
inline bool IsPlain(char c)
{
    return quint8(c) >= 0x20 && quint8(c) < 0x80 && c != '"' && c != '\\';
}

// The first byte from p on that is not plain; end when there is none.
inline const char *PlainEnd(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i blank = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Compared as signed bytes, 0x80 and above are below the blank too.
        const __m128i stop = _mm_or_si128(_mm_cmplt_epi8(c, blank),
                                          _mm_or_si128(_mm_cmpeq_epi8(c, quote), _mm_cmpeq_epi8(c, backslash)));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(stop)))
            return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    while (p < end && IsPlain(*p))
        ++p;
    return p;
}

// Decodes pairs of hex digits from `digits` into `out` while both digits of
// a pair are hex digits before `end` and fewer than `room` bytes are
// written; gives the number of bytes decoded, so the first pair not taken
// is at digits + 2 * that. Bytes of the room past those may be written too.
inline qsizetype DecodeHexPairs(const char *digits, const char *end, char *out, qsizetype room)
{
    qsizetype n = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i lower = _mm_set1_epi8(0x20);
    const __m128i a = _mm_set1_epi8('a');
    const __m128i five = _mm_set1_epi8(5);
    const __m128i ten = _mm_set1_epi8(10);
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    while (room - n >= 8 && end - (digits + 2 * n) >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(digits + 2 * n));
        // Unsigned: c - '0' is at most 9 only for a decimal digit, and
        // (c | 0x20) - 'a' at most 5 only for a letter from A to F, any case.
        const __m128i d = _mm_sub_epi8(c, zero);
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
        const __m128i l = _mm_sub_epi8(_mm_or_si128(c, lower), a);
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(l, five), l);
        const unsigned valid = unsigned(_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)));
        const __m128i v = _mm_or_si128(_mm_and_si128(isDigit, d), _mm_and_si128(isLetter, _mm_add_epi8(l, ten)));
        // A pair in each 16-bit lane, its first digit in the low byte.
        const __m128i bytes = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, lowByte), 4), _mm_srli_epi16(v, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + n), _mm_packus_epi16(bytes, bytes));
        if (valid != 0xFFFF)  // the pairs before the first byte that is no digit
            return n + std::countr_one(valid) / 2;
        n += 8;
    }
#endif
    while (n < room && end - (digits + 2 * n) >= 2) {
        const int hi = HexDigit(digits[2 * n]), lo = HexDigit(digits[2 * n + 1]);
        if (hi < 0 || lo < 0)
            break;
        out[n++] = char(hi << 4 | lo);
    }
    return n;
}

} // namespace kivee::json
