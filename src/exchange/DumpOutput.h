// What the dumps share: each byte's text as JSON and as visible text, and a
// buffer that hands the output to stdio in large pieces.
#pragma once

#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kivee::dump {

// Per byte, its UTF-8 text: decoded as Windows-1252 and then either escaped
// for a JSON string or drawn visibly (zero and control bytes as U+2400
// symbols). Tables keep the inner loop to one short copy per byte.
struct ByteText {
    char Text[7];
    quint8 Size;
};
using ByteMap = std::array<ByteText, 256>;

inline ByteText MakeByteText(const QByteArray &utf8)
{
    ByteText t{};
    Q_ASSERT(utf8.size() <= qsizetype(sizeof t.Text));
    std::memcpy(t.Text, utf8.constData(), size_t(utf8.size()));
    t.Size = quint8(utf8.size());
    return t;
}

struct ByteTexts {
    ByteMap Json;
    ByteMap Visible;

    ByteTexts()
    {
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            Visible[size_t(b)] = MakeByteText(VisibleText(one).toUtf8());
            const QString ch = FromWin1252(one);
            const char16_t c = ch.at(0).unicode();
            QByteArray json;
            switch (c) {
            case u'"':
                json = "\\\"";
                break;
            case u'\\':
                json = "\\\\";
                break;
            case u'\b':
                json = "\\b";
                break;
            case u'\f':
                json = "\\f";
                break;
            case u'\n':
                json = "\\n";
                break;
            case u'\r':
                json = "\\r";
                break;
            case u'\t':
                json = "\\t";
                break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(c));
                    json = esc;
                } else {
                    json = ch.toUtf8();
                }
            }
            Json[size_t(b)] = MakeByteText(json);
        }
    }
};

inline const ByteTexts &Texts()
{
    static const ByteTexts texts;
    return texts;
}

// Collects output in a fixed buffer and hands it to stdio in large pieces.
class Out {
public:
    explicit Out(FILE *to) : m_to(to), m_buf(new char[Capacity]) { }
    ~Out() { Flush(); }

    // Where the display text of the record being written is built, reused
    // from record to record.
    QByteArray TextBuffer;

    void Put(char c)
    {
        Reserve(1);
        m_buf[m_used++] = c;
    }
    void Put(const char *s, size_t n)
    {
        if (n > Capacity / 2) {  // large pieces bypass the buffer
            Spill();
            Write(s, n);
            return;
        }
        Reserve(n);
        std::memcpy(m_buf.get() + m_used, s, n);
        m_used += n;
    }
    void Put(const char *s) { Put(s, std::strlen(s)); }
    void Put(const QByteArray &s) { Put(s.constData(), size_t(s.size())); }
    void PutInt(qint64 v)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        Put(digits, size_t(end - digits));
    }

    // Both loops below write through a local pointer into room reserved
    // for a whole run: with the count in the object, every byte stored
    // could alias it and the compiler would reload it each time.
    // `plainEnd` finds where a run of bytes that stand for themselves ends.
    template <class PlainEnd> void PutMapped(const QByteArray &bytes, const ByteMap &map, PlainEnd plainEnd)
    {
        constexpr size_t most = sizeof(ByteText::Text);
        const char *in = bytes.constData();
        for (qsizetype left = bytes.size(); left > 0;) {
            const qsizetype run = std::min<qsizetype>(left, qsizetype(Capacity / (2 * most)));
            Reserve(size_t(run) * most);
            char *out = m_buf.get() + m_used;
            const char *end = in + run;
            for (const char *p = in; p < end;) {
                // A run of bytes that stand for themselves, as most bytes of
                // names and texts do, in one copy; then one that does not.
                const char *q = plainEnd(p, end);
                std::memcpy(out, p, size_t(q - p));
                out += q - p;
                if (q < end) {
                    const ByteText &t = map[quint8(*q)];
                    std::memcpy(out, t.Text, most);  // fixed size: one move
                    out += t.Size;
                    ++q;
                }
                p = q;
            }
            m_used = size_t(out - m_buf.get());
            in += run;
            left -= run;
        }
    }
    void PutMapped(const QByteArray &bytes, const ByteMap &map)
    {
        PutMapped(bytes, map, [&map](const char *q, const char *end) {
            while (q < end && map[quint8(*q)].Size == 1 && map[quint8(*q)].Text[0] == *q)
                ++q;
            return q;
        });
    }
    void PutHex(const QByteArray &bytes)
    {
        static constexpr char digits[] = "0123456789abcdef";
        const char *in = bytes.constData();
        for (qsizetype left = bytes.size(); left > 0;) {
            const qsizetype run = std::min<qsizetype>(left, qsizetype(Capacity / 4));
            Reserve(size_t(run) * 2);
            char *out = m_buf.get() + m_used;
            for (qsizetype k = 0; k < run; ++k) {
                const quint8 u = quint8(in[k]);
                out[2 * k] = digits[u >> 4];
                out[2 * k + 1] = digits[u & 0xF];
            }
            m_used += size_t(run) * 2;
            in += run;
            left -= run;
        }
    }

    // False when any write failed (a full disk, a closed pipe).
    bool Flush()
    {
        Spill();
        if (!m_failed && std::fflush(m_to) != 0)
            Fail();
        return !m_failed;
    }
    // The errno of the first failed write.
    int Error() const { return m_error; }

private:
    static constexpr size_t Capacity = size_t(1) << 20;

    void Reserve(size_t n)
    {
        if (m_used + n > Capacity)
            Spill();
    }
    void Spill()
    {
        Write(m_buf.get(), m_used);
        m_used = 0;
    }
    void Write(const char *s, size_t n)
    {
        if (n != 0 && !m_failed && std::fwrite(s, 1, n, m_to) != n)
            Fail();
    }
    void Fail()
    {
        m_failed = true;
        m_error = errno;
    }

    FILE *m_to;
    std::unique_ptr<char[]> m_buf;
    size_t m_used = 0;
    bool m_failed = false;
    int m_error = 0;
};

}  // namespace kivee::dump
