#include "JsonImport.h"

#include "Address.h"
#include "JsonScan.h"
#include "SetValue.h"
#include "TextEntries.h"
#include "document/BlockDepth.h"
#include "document/TypeCodes.h"
#include "presentation/ValueDisplay.h"
#include "presentation/Win1252.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kivee {

namespace {

using json::HexDigit;

// Code points to Windows-1252 bytes, from the same table FromWin1252 uses.
class Win1252Bytes {
public:
    Win1252Bytes()
    {
        m_low.fill(-1);
        for (int b = 0; b < 256; ++b) {
            const QString ch = FromWin1252(QByteArray(1, char(b)));
            const char32_t cp = ch.at(0).unicode();
            if (cp < 0x100)
                m_low[cp] = qint16(b);
            else
                m_high.push_back({cp, quint8(b)});
        }
        std::sort(m_high.begin(), m_high.end());
    }
    // -1 for a code point without a byte.
    int ByteOf(char32_t cp) const
    {
        if (cp < 0x100)
            return m_low[cp];
        const auto it = std::lower_bound(m_high.begin(), m_high.end(), std::pair<char32_t, quint8>{cp, 0});
        return it != m_high.end() && it->first == cp ? it->second : -1;
    }

private:
    std::array<qint16, 0x100> m_low;
    std::vector<std::pair<char32_t, quint8>> m_high;
};

const Win1252Bytes &Encoding()
{
    static const Win1252Bytes table;
    return table;
}

struct EJsonError {
    const char *At;
    QString Problem;
};

// Decoded JSON string text, as Windows-1252 bytes (with the first character
// that has none) or as UTF-16.
struct ByteSink {
    explicit ByteSink(QByteArray &out) : Out(out) {}
    QByteArray &Out;
    std::optional<char32_t> Unencodable;
    void Run(const char *s, qsizetype n) { Out.append(s, n); }
    void CodePoint(char32_t cp)
    {
        const int b = Encoding().ByteOf(cp);
        if (b >= 0)
            Out.append(char(b));
        else if (!Unencodable)
            Unencodable = cp;
    }
};

// Decoded text compared with bytes as it comes, without keeping it: the
// whole string is still decoded, so that a fault in it is found as before.
struct MatchSink {
    explicit MatchSink(QByteArrayView want) : Want(want) {}
    QByteArrayView Want;
    qsizetype At = 0;
    bool Same = true;
    void Run(const char *s, qsizetype n)
    {
        if (Same && (Want.size() - At < n || std::memcmp(Want.data() + At, s, size_t(n)) != 0))
            Same = false;
        At += n;
    }
    void CodePoint(char32_t cp)
    {
        const int b = Encoding().ByteOf(cp);
        if (Same && (b < 0 || At >= Want.size() || Want[At] != char(b)))
            Same = false;
        ++At;
    }
    bool Matched() const { return Same && At == Want.size(); }
};

struct TextSink {
    explicit TextSink(QString &out) : Out(out) {}
    QString &Out;
    void Run(const char *s, qsizetype n) { Out.append(QLatin1String(s, n)); }
    void CodePoint(char32_t cp)
    {
        const char32_t one[1] = {cp};
        Out.append(QString::fromUcs4(one, 1));
    }
};

QString CodePointText(char32_t cp)
{
    const char32_t one[1] = {cp};
    return QStringLiteral("\"%1\" (U+%2)")
        .arg(QString::fromUcs4(one, 1), QString::number(quint32(cp), 16).toUpper().rightJustified(4, u'0'));
}

// The record being read at one level: its array and its place there.
struct Frame {
    TKIVArr *Array;
    size_t Index = size_t(-1);  // the record at fault when not the last one read
};

// A record whose text and value disagree, decided after the whole tree is
// read, when the base tree can be consulted.
struct PendingEdit {
    std::vector<size_t> Path;  // indexes from the root
    const char *At;            // the record's "{"
    const char *Text;          // the text's opening quote
};

// Where the names and values of the records are made: a block that text is
// decoded into, each record's bytes then copied out.
class Arena {
public:
    // The blocks grow with the JSON: a quarter of it each (names and values
    // take about a third), within bounds.
    explicit Arena(qsizetype jsonSize) : m_blockSize(std::clamp<qsizetype>(jsonSize / 4, MinBlock, MaxBlock)) {}
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;

    // Room for n bytes, written before Take(n).
    char *Room(qsizetype n)
    {
        if (m_block.isEmpty() || n > m_block.size() - m_used) {
            m_block = QByteArray(std::max(n, m_blockSize), Qt::Uninitialized);
            m_used = 0;
        }
        return m_block.data() + m_used;
    }
    // The room left in the block, at least some: bytes written there may be
    // taken with Take.
    char *Rest(qsizetype &room)
    {
        char *p = Room(1);
        room = m_block.size() - m_used;
        return p;
    }
    // A copy of the n bytes written at the room.
    QByteArray Take(qsizetype n)
    {
        if (n == 0)
            return QByteArray();
        QByteArray slice(m_block.constData() + m_used, n);
        m_used += n;
        return slice;
    }
    QByteArray Copy(const QByteArray &bytes)
    {
        std::memcpy(Room(bytes.size()), bytes.constData(), size_t(bytes.size()));
        return Take(bytes.size());
    }

private:
    static constexpr qsizetype MinBlock = qsizetype(64) << 10;
    static constexpr qsizetype MaxBlock = qsizetype(64) << 20;
    qsizetype m_blockSize;
    QByteArray m_block;
    qsizetype m_used = 0;
};

class JsonReader {
public:
    JsonReader(QByteArrayView json, const TKIVArr *base)
        : m_begin(json.data()), m_p(json.data()), m_end(json.data() + json.size()), m_base(base),
          m_arena(json.size())
    {
    }

    TJsonImport Read()
    {
        TJsonImport result;
        try {
            // A byte order mark some editors put in front.
            if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
                m_p += 3;
            SkipBlanks();
            if (m_p == m_end || *m_p != '[')
                Fail(m_p, QStringLiteral("expected \"[\": the JSON of a tree is an array of records"));
            ReadArray(result.Tree, 0);
            SkipBlanks();
            if (m_p != m_end)
                Fail(m_p, QStringLiteral("unexpected text after the array of records"));
            for (const PendingEdit &edit : m_pending)
                ResolveEdit(result.Tree, edit);
            result.Ok = true;
        } catch (const EJsonError &e) {
            result.Tree = TKIVArr();
            Locate(e.At, result);
            result.Problem = e.Problem;
            result.Error = QStringLiteral("%1:%2: ").arg(result.Line).arg(result.Column);
            if (!m_faultAddress.isEmpty())
                result.Error += m_faultAddress + QStringLiteral(": ");
            result.Error += e.Problem;
            result.Address = m_faultAddress;
        }
        return result;
    }

private:
    struct RecordKeys {
        const char *Start = nullptr;
        bool Name = false;
        bool Type = false;
        const char *Value = nullptr;  // where "value" holds its string
        const char *Text = nullptr;  // the opening quote of "text"
        const char *Children = nullptr;  // the "[" of "children"
    };

    [[noreturn]] void Fail(const char *at, const QString &problem)
    {
        m_faultAddress = AddressHere();
        throw EJsonError{at, problem};
    }

    void Locate(const char *at, TJsonImport &result) const
    {
        qint64 line = 1;
        const char *lineStart = m_begin;
        for (const char *q = m_begin; q < at; ++q)
            if (*q == '\n') {
                ++line;
                lineStart = q + 1;
            }
        qint64 column = 1;
        for (const char *q = lineStart; q < at; ++q)
            if ((quint8(*q) & 0xC0) != 0x80)  // continuation bytes are no characters of their own
                ++column;
        result.Line = line;
        result.Column = column;
    }

    // ---- addresses of the records being read

    static bool LooksLikeBlockRecord(const TKIVRec &rec)
    {
        return rec.ValueType == 0 && IsBlockRecordName(rec.Name);
    }

    static QString Step(const TKIVArr &arr, size_t index)
    {
        const TKIVRec &rec = arr[index];
        if (rec.Name.isEmpty())
            return QStringLiteral("(record %1)").arg(index + 1);
        int earlier = 0;
        for (size_t i = 0; i < index; ++i)
            earlier += arr[i].Name == rec.Name;
        QString step = EscapeAddressStep(rec.Name);
        if (earlier > 0)
            step += QLatin1Char('#') + QString::number(earlier + 1);
        return step;
    }

    // Block records are no steps of an address: the names of the records
    // on the way, as far as they are read.
    static QString AddressOf(const std::vector<std::pair<const TKIVArr *, size_t>> &path)
    {
        QString address;
        for (const auto &[arr, index] : path) {
            if (LooksLikeBlockRecord((*arr)[index]))
                continue;
            if (!address.isEmpty())
                address += QLatin1Char('/');
            address += Step(*arr, index);
        }
        return address;
    }

    QString AddressHere() const
    {
        if (m_resolving)
            return m_resolvingAddress;
        std::vector<std::pair<const TKIVArr *, size_t>> path;
        for (const Frame &f : m_frames)
            if (!f.Array->empty())
                path.emplace_back(f.Array, f.Index < f.Array->size() ? f.Index : f.Array->size() - 1);
        return AddressOf(path);
    }

    // ---- JSON syntax

    // Every blank is at most 0x20: one test passes any other byte.
    void SkipBlanks()
    {
        while (m_p < m_end && quint8(*m_p) <= 0x20 && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    void Expect(char c, const char *what)
    {
        if (m_p < m_end && *m_p == c) {  // as a dump writes it: no blanks
            ++m_p;
            return;
        }
        ExpectAfterBlanks(c, what);
    }
    void ExpectAfterBlanks(char c, const char *what)
    {
        SkipBlanks();
        if (m_p == m_end || *m_p != c)
            Fail(m_p, m_p == m_end ? QStringLiteral("the JSON ends early: expected %1").arg(QLatin1String(what))
                                   : QStringLiteral("expected %1").arg(QLatin1String(what)));
        ++m_p;
    }

    // Four hex digits of a \u escape at q.
    char32_t Unit(const char *q)
    {
        if (m_end - q < 4)
            Fail(q, QStringLiteral("a \\u escape needs four hex digits"));
        char32_t u = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(q[i]);
            if (d < 0)
                Fail(q, QStringLiteral("a \\u escape needs four hex digits"));
            u = (u << 4) | char32_t(d);
        }
        return u;
    }

    // One UTF-8 encoded character at m_p, which is past its first byte's
    // test: it begins with a byte of 0x80 or more.
    char32_t Utf8()
    {
        const char *at = m_p;
        const quint8 lead = quint8(*m_p);
        int more;
        char32_t cp;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            cp = lead & 0x07;
        } else {
            Fail(at, QStringLiteral("the text is not valid UTF-8"));
        }
        if (m_end - m_p <= more)
            Fail(at, QStringLiteral("the text is not valid UTF-8"));
        for (int i = 1; i <= more; ++i) {
            const quint8 c = quint8(m_p[i]);
            if ((c & 0xC0) != 0x80)
                Fail(at, QStringLiteral("the text is not valid UTF-8"));
            cp = (cp << 6) | (c & 0x3F);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            Fail(at, QStringLiteral("the text is not valid UTF-8"));
        m_p += more + 1;
        return cp;
    }

    // Decodes the string whose opening quote is at m_p, leaving m_p past its
    // closing quote.
    template <class Sink>
    void ReadString(Sink &sink)
    {
        if (m_p == m_end || *m_p != '"')
            Fail(m_p, QStringLiteral("expected a string"));
        const char *open = m_p++;
        for (;;) {
            const char *run = m_p;
            while (m_p < m_end) {
                const quint8 c = quint8(*m_p);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                    break;
                ++m_p;
            }
            if (m_p != run)
                sink.Run(run, m_p - run);
            if (m_p == m_end)
                Fail(open, QStringLiteral("the string is not closed"));
            const quint8 c = quint8(*m_p);
            if (c == '"') {
                ++m_p;
                return;
            }
            if (c < 0x20)
                Fail(m_p, QStringLiteral("a control character in a string must be written as an escape (\\u%1)")
                              .arg(QString::number(c, 16).rightJustified(4, u'0')));
            if (c >= 0x80) {
                sink.CodePoint(Utf8());
                continue;
            }
            // An escape.
            const char *esc = m_p++;
            if (m_p == m_end)
                Fail(open, QStringLiteral("the string is not closed"));
            switch (*m_p++) {
            case '"': sink.CodePoint(U'"'); break;
            case '\\': sink.CodePoint(U'\\'); break;
            case '/': sink.CodePoint(U'/'); break;
            case 'b': sink.CodePoint(U'\b'); break;
            case 'f': sink.CodePoint(U'\f'); break;
            case 'n': sink.CodePoint(U'\n'); break;
            case 'r': sink.CodePoint(U'\r'); break;
            case 't': sink.CodePoint(U'\t'); break;
            case 'u': {
                char32_t cp = Unit(m_p);
                m_p += 4;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    Fail(esc, QStringLiteral("a \\u escape holds half of a surrogate pair"));
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u')
                        Fail(esc, QStringLiteral("a \\u escape holds half of a surrogate pair"));
                    const char32_t low = Unit(m_p + 2);
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail(esc, QStringLiteral("a \\u escape holds half of a surrogate pair"));
                    m_p += 6;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                sink.CodePoint(cp);
                break;
            }
            default:
                Fail(esc, QStringLiteral("unknown escape in a string"));
            }
        }
    }

    // Moves past a string, finding only where it ends; it is decoded (and
    // checked) when it is used.
    void SkipString()
    {
        const char *open = m_p++;
        for (;;) {
            m_p = json::PlainEnd(m_p, m_end);
            if (m_p == m_end || (*m_p == '\\' && m_end - m_p < 2))
                Fail(open, QStringLiteral("the string is not closed"));
            if (*m_p == '"') {
                ++m_p;
                return;
            }
            m_p += *m_p == '\\' ? 2 : 1;
        }
    }

    // A key of an object: plain ASCII in every key this format has.
    enum class Key { Name, Type, Value, Text, Children, Other };

    // A key of an object; `other` gets an unknown one as written. The keys
    // of this format are plain ASCII and come without escapes from every
    // writer: those are told apart in place, any other after decoding.
    Key ReadKey(QByteArray &other)
    {
        SkipBlanks();
        // Each key with its quotes, compared where it stands.
        if (Quoted(Key::Name, "\"name\"") || Quoted(Key::Type, "\"type\"") || Quoted(Key::Value, "\"value\"")
            || Quoted(Key::Text, "\"text\"") || Quoted(Key::Children, "\"children\""))
            return m_key;
        if (m_p < m_end && *m_p == '"') {
            const char *q = m_p + 1;
            while (q < m_end && *q != '"' && *q != '\\' && quint8(*q) >= 0x20)
                ++q;
            if (q < m_end && *q == '"') {
                const QByteArrayView key(m_p + 1, q - m_p - 1);
                m_p = q + 1;
                return KeyOf(key, other);
            }
        }
        const char *open = m_p;
        QByteArray decoded;
        ByteSink sink{decoded};
        ReadString(sink);
        // A character without a Windows-1252 byte is left out of the
        // decoded bytes: no key of the format holds one.
        const Key key = sink.Unencodable ? Key::Other : KeyOf(decoded, other);
        if (key == Key::Other)
            other = QByteArray(open + 1, m_p - open - 2);
        return key;
    }

    static Key KeyOf(QByteArrayView key, QByteArray &other)
    {
        if (Is(key, "name"))
            return Key::Name;
        if (Is(key, "type"))
            return Key::Type;
        if (Is(key, "value"))
            return Key::Value;
        if (Is(key, "text"))
            return Key::Text;
        if (Is(key, "children"))
            return Key::Children;
        other = key.toByteArray();
        return Key::Other;
    }

    // Compared at a length known when compiled: no call per key.
    template <size_t N>
    static bool Is(QByteArrayView key, const char (&word)[N])
    {
        return key.size() == qsizetype(N - 1) && std::memcmp(key.data(), word, N - 1) == 0;
    }
    // Whether the quoted key stands at m_p; if so, passes it and notes it.
    template <size_t N>
    bool Quoted(Key key, const char (&quoted)[N])
    {
        if (m_end - m_p < qsizetype(N - 1) || std::memcmp(m_p, quoted, N - 1) != 0)
            return false;
        m_p += N - 1;
        m_key = key;
        return true;
    }

    static QString KeyText(Key key)
    {
        static const char *const texts[] = {"name", "type", "value", "text", "children", ""};
        return QLatin1String(texts[int(key)]);
    }

    QByteArray ReadName()
    {
        const char *at = m_p;
        // A plain name, as most are, is its own bytes.
        const char *q = json::PlainEnd(at + 1, m_end);
        if (q < m_end && *q == '"') {
            const qsizetype n = q - at - 1;
            std::memcpy(m_arena.Room(n), at + 1, size_t(n));
            m_p = q + 1;
            return m_arena.Take(n);
        }
        m_scratch.resize(0);
        ByteSink sink{m_scratch};
        ReadString(sink);
        if (sink.Unencodable)
            Fail(at, QStringLiteral("the name holds the character %1, which has no Windows-1252 code")
                         .arg(CodePointText(*sink.Unencodable)));
        return m_arena.Copy(m_scratch);
    }

    qint32 ReadType()
    {
        const char *at = m_p;
        const QString problem = QStringLiteral("\"type\" must be a whole number from -2147483648 to 2147483647");
        if (m_p == m_end || !(*m_p == '-' || (*m_p >= '0' && *m_p <= '9')))
            Fail(at, problem);
        const bool negative = *m_p == '-';
        if (negative)
            ++m_p;
        qint64 v = 0;
        const char *digits = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
            v = v * 10 + (*m_p - '0');
            if (v > qint64(1) << 32)
                Fail(at, problem);
            ++m_p;
        }
        if (m_p == digits || (m_p < m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E'))
            || (m_p - digits > 1 && *digits == '0'))
            Fail(at, problem);
        v = negative ? -v : v;
        if (v < INT32_MIN || v > INT32_MAX)
            Fail(at, problem);
        return qint32(v);
    }

    QByteArray ReadHex()
    {
        const char *at = m_p;
        const char *digits = m_p + 1;
        // Digits alone up to the closing quote, as every writer gives them:
        // decoded where they stand into the arena's room.
        qsizetype room = 0;
        char *into = m_arena.Rest(room);
        const qsizetype n = json::DecodeHexPairs(digits, m_end, into, room);
        if (const char *stop = digits + 2 * n; stop < m_end && *stop == '"') {
            m_p = stop + 1;
            return m_arena.Take(n);
        }
        // Otherwise the digits as they stand, or, with escapes in the
        // string, decoded, and any fault found and named.
        QByteArray decoded;
        const char *q = digits;
        while (q < m_end && HexDigit(*q) >= 0)
            ++q;
        qsizetype count = q - digits;
        if (q < m_end && *q == '"') {
            m_p = q + 1;
        } else {
            ByteSink sink{decoded};
            ReadString(sink);
            digits = decoded.constData();
            count = decoded.size();
        }
        if (count % 2 != 0)
            Fail(at, QStringLiteral("\"value\" must hold pairs of hex digits: it has %1 digits").arg(count));
        const qsizetype size = count / 2;
        char *out = m_arena.Room(size);
        for (qsizetype i = 0; i < size; ++i) {
            const int hi = HexDigit(digits[2 * i]);
            const int lo = HexDigit(digits[2 * i + 1]);
            if (hi < 0 || lo < 0)
                Fail(at, QStringLiteral("\"value\" must hold hex digits only"));
            out[i] = char((hi << 4) | lo);
        }
        return m_arena.Take(size);
    }

    // ---- records

    // The records of an array are read into a vector kept for their depth,
    // whose room is reused by every array there, and then moved once into
    // `out` at their number: most arrays are short, and growing each of them
    // from nothing cost an allocation and a move of its records per doubling.
    void ReadArray(TKIVArr &out, int depth)
    {
        // Read as a block at depth + 1, or as the derived records of the
        // block above at depth; nothing deeper is read.
        if (!BlockDepthReadable(depth))
            Fail(m_p, TooDeep());
        Expect('[', "\"[\"");
        while (m_work.size() <= size_t(depth))
            m_work.push_back(std::make_unique<TKIVArr>());
        TKIVArr &arr = *m_work[size_t(depth)];
        m_frames.push_back(Frame{&arr});
        std::vector<std::pair<size_t, const char *>> blocks;  // records read as block records
        SkipBlanks();
        const char *first = m_p;
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
        } else {
            for (;;) {
                SkipBlanks();
                const char *start = m_p;
                if (arr.size() == arr.capacity() && arr.size() >= 1024) {
                    // A long list: room for as many more records as the rest
                    // of the JSON holds at the size of those read so far, so
                    // that the records are moved once, not at every doubling.
                    const qint64 per = std::max<qint64>(1, (start - first) / qint64(arr.size()));
                    arr.reserve(arr.size() + size_t((m_end - start) / per) + 1);
                }
                if (ReadRecord(arr, depth))
                    blocks.emplace_back(arr.size() - 1, start);
                SkipBlanks();
                if (m_p < m_end && *m_p == ',') {
                    ++m_p;
                    continue;
                }
                if (m_p < m_end && *m_p == ']') {
                    ++m_p;
                    break;
                }
                Fail(m_p, m_p == m_end ? QStringLiteral("the JSON ends early: expected \",\" or \"]\"")
                                       : QStringLiteral("expected \",\" or \"]\" after a record"));
            }
        }
        // A block record is alone in its array: beside others, a record named
        // like one is a property.
        if (arr.size() > 1)
            for (const auto &[index, start] : blocks) {
                TKIVRec &rec = arr[index];
                rec.Kind = TRecordKind::Property;
                m_frames.back().Index = index;
                Store(rec, rec.Value, start);
                CheckChildrenPlace(rec, index == 0, rec.Value, start);
            }
        // An entity's property list is a block below it, written even
        // where the JSON gives none.
        if (arr.size() == 1 && !blocks.empty() && !BlockDepthReadable(depth + 2)
            && ParseBlockName(arr[0].Name)->Tag == TBlockTag::Entity)
            Fail(blocks[0].second, TooDeep());
        if (depth == 0 && !blocks.empty())
            CheckActorPayload(arr, blocks[0].second);
        m_frames.pop_back();
        if (arr.size() >= 1024) {
            // A long list takes the vector as it is (its spare room was
            // estimated from the JSON, and is never touched).
            out.swap(arr);
            arr.clear();
        } else {
            out.reserve(arr.size());
            std::move(arr.begin(), arr.end(), std::back_inserter(out));
            arr.clear();
        }
    }

    // Reads one record into the array; true when it is taken for a block record.
    bool ReadRecord(TKIVArr &arr, int depth)
    {
        RecordKeys keys;
        keys.Start = m_p;
        TKIVRec &rec = arr.emplace_back();  // in place already, so that an error names its place
        if (m_p == m_end || *m_p != '{')
            Fail(m_p, m_p == m_end ? QStringLiteral("the JSON ends early: expected a record")
                                   : QStringLiteral("expected a record: an object with \"name\", \"type\", "
                                                    "\"value\" and \"text\""));
        ++m_p;
        QByteArray value;
        bool children = false;
        SkipBlanks();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
        } else {
            for (;;) {
                SkipBlanks();
                const char *keyAt = m_p;
                QByteArray other;
                const Key key = ReadKey(other);
                Expect(':', "\":\"");
                SkipBlanks();
                const char *valueAt = m_p;
                bool repeated = false;
                const auto wrong = [&](const char *kind) {
                    Fail(valueAt, QStringLiteral("\"%1\" must be %2").arg(KeyText(key), QLatin1String(kind)));
                };
                if (key == Key::Name) {
                    repeated = std::exchange(keys.Name, true);
                    if (m_p == m_end || *m_p != '"')
                        wrong("a string");
                    rec.Name = ReadName();
                } else if (key == Key::Type) {
                    repeated = std::exchange(keys.Type, true);
                    rec.ValueType = ReadType();
                } else if (key == Key::Value) {
                    repeated = keys.Value != nullptr;
                    if (m_p == m_end || *m_p != '"')
                        wrong("a string of hex digits");
                    keys.Value = m_p;
                    value = ReadHex();
                } else if (key == Key::Text) {
                    repeated = keys.Text != nullptr;
                    if (m_p == m_end || *m_p != '"')
                        wrong("a string");
                    keys.Text = m_p;
                    SkipString();
                } else if (key == Key::Children) {
                    repeated = std::exchange(children, true);
                    if (m_p == m_end || *m_p != '[')
                        wrong("an array of records");
                    keys.Children = m_p;
                    rec.Children = std::make_unique<TKIVArr>();
                    ReadArray(*rec.Children, depth + 1);
                } else {
                    Fail(keyAt, QStringLiteral("unknown key \"%1\"").arg(QString::fromUtf8(other)));
                }
                if (repeated)
                    Fail(keyAt, QStringLiteral("\"%1\" is given twice").arg(KeyText(key)));
                SkipBlanks();
                if (m_p < m_end && *m_p == ',') {
                    ++m_p;
                    continue;
                }
                if (m_p < m_end && *m_p == '}') {
                    ++m_p;
                    break;
                }
                Fail(m_p, m_p == m_end ? QStringLiteral("the JSON ends early: expected \",\" or \"}\"")
                                       : QStringLiteral("expected \",\" or \"}\" in a record"));
            }
        }
        if (!keys.Name)
            Fail(keys.Start, QStringLiteral("the record has no \"name\""));
        if (!keys.Type)
            Fail(keys.Start, QStringLiteral("the record has no \"type\""));
        if (!keys.Value && !keys.Text)
            Fail(keys.Start, QStringLiteral("the record has neither \"value\" nor \"text\""));
        return Finish(arr, keys, std::move(value), depth);
    }

    // Whether the text whose opening quote is at `at` decodes to exactly
    // these Windows-1252 bytes.
    bool TextIs(const char *at, QByteArrayView bytes)
    {
        const char *resume = m_p;
        m_p = at;
        MatchSink sink{bytes};
        ReadString(sink);
        m_p = resume;
        return sink.Matched();
    }

    QString TextString(const char *at)
    {
        const char *resume = m_p;
        m_p = at;
        QString text;
        TextSink sink{text};
        ReadString(sink);
        m_p = resume;
        return text;
    }

    // Whether the text at `at` is the display text of the record's value.
    bool TextShows(const TKIVRec &rec, const char *at)
    {
        const QByteArray &display = FormatValueInto(rec, m_display);
        // Plain text is its own bytes: compared where it stands.
        const char *q = json::PlainEnd(at + 1, m_end);
        if (q < m_end && *q == '"')
            return q - at - 1 == display.size()
                && std::memcmp(at + 1, display.constData(), size_t(display.size())) == 0;
        return TextIs(at, display);
    }

    // The value a text stands for under the record's type and name, by the
    // edit dialog's rules; `rec` holds the value the text replaces.
    QByteArray ValueOfText(const TKIVRec &rec, const char *textAt)
    {
        const QString text = TextString(textAt);
        const TextValue v = ValueFromLine(rec, text);
        if (!v.Accepted)
            Fail(textAt, QStringLiteral("\"%1\": %2").arg(text, v.Message));
        if (!v.Value)
            Fail(textAt, QStringLiteral("\"%1\": the text does not give a value; give \"value\"").arg(text));
        return *v.Value;
    }

    // The value's bytes through SetValue, which judges them by the record's
    // type (and kind) alone: the name and children go back afterwards.
    void Store(TKIVRec &rec, QByteArray bytes, const char *at)
    {
        QByteArray name = std::move(rec.Name);
        std::unique_ptr<TKIVArr> children = std::move(rec.Children);
        rec.Name = QByteArray();
        // Unlike the bytes, so that SetValue checks every value, the empty one too.
        static const char zero = 0;
        rec.Value = bytes.isEmpty() ? QByteArray::fromRawData(&zero, 1) : QByteArray();
        // SetValue judges and stores a view of the bytes, which takes no
        // reference; the bytes themselves then take the view's place.
        const SetValueResult stored = SetValue(rec, QByteArray::fromRawData(bytes.constData(), bytes.size()));
        if (ValueStored(stored))
            rec.Value = std::move(bytes);
        rec.Name = std::move(name);
        rec.Children = std::move(children);
        if (!ValueStored(stored)) {
            const TypeFacts &facts = FactsOf(rec.ValueType);
            QString problem = RefusalText(stored);
            if (stored == SetValueResult::WrongSize)
                problem += QStringLiteral(" The value has %1 bytes; type %2 holds %3.")
                               .arg(bytes.size())
                               .arg(rec.ValueType)
                               .arg(rec.Kind == TRecordKind::DerivedAttribute ? 4 : facts.FixedSize);
            Fail(at, problem);
        }
    }

    // Gives the record read its kind and value; true when it is a block
    // record. `depth` is its array's in the JSON.
    bool Finish(TKIVArr &arr, const RecordKeys &keys, QByteArray value, int depth)
    {
        TKIVRec &rec = arr.back();
        const std::optional<TBlockName> block = rec.ValueType == 0 ? ParseBlockName(rec.Name) : std::nullopt;
        const bool isBlock = block && block->Tag != TBlockTag::Esh
            && (block->Tag != TBlockTag::Attribs || value.size() == AttribsPayloadSize);
        if (isBlock) {
            // A block record's payload is taken as it is; its text is empty.
            rec.Kind = TRecordKind::Block;
            rec.Value = std::move(value);
            if (keys.Text && !TextShows(rec, keys.Text))
                Fail(keys.Text, QStringLiteral("a block record shows no text: change \"value\""));
            if (block->Tag == TBlockTag::Attribs && rec.Children)
                MarkDerived(*rec.Children);
            CheckDepthBelow(rec, keys, depth, block->Tag == TBlockTag::Attribs);
            if (block->Tag == TBlockTag::Entity && rec.Children)
                CheckActorPayload(*rec.Children, keys.Children);
            return true;
        }
        CheckChildrenPlace(rec, arr.size() == 1, value, keys.Children);
        CheckDepthBelow(rec, keys, depth, false);
        rec.Value = std::move(value);
        if (keys.Text && !TextShows(rec, keys.Text)) {
            if (keys.Value && m_base) {
                // Decided once the whole tree is read; until then the value
                // as given, checked.
                std::vector<size_t> path;
                for (const Frame &f : m_frames)
                    path.push_back(f.Array->size() - 1);
                m_pending.push_back(PendingEdit{std::move(path), keys.Start, keys.Text});
            } else {
                Store(rec, ValueOfText(rec, keys.Text), keys.Text);
                return false;
            }
        }
        Store(rec, std::move(rec.Value), keys.Value ? keys.Value : keys.Start);
        return false;
    }

    // Children are a nested block, held by a text type's empty value, or a
    // block that followed the list, which the reader hangs below the list's
    // first record. Anywhere else the file has no room for them.
    void CheckChildrenPlace(const TKIVRec &rec, bool first, const QByteArray &value, const char *at)
    {
        if (!rec.Children || first)
            return;
        if (FactsOf(rec.ValueType).Class != ValueClass::CountedString)
            Fail(at, QStringLiteral("\"children\" below a record of type %1, which holds no nested block: they "
                                    "would not be saved (only the first record of a list may have them, as the "
                                    "block that follows the list)")
                         .arg(rec.ValueType));
        if (!value.isEmpty())
            Fail(at, QStringLiteral("\"children\" below a record that holds a text: a value holds a text or a "
                                    "nested block, and only the block would be saved"));
    }

    // An "<actor>" block takes the length of its payload from the value
    // field that holds it. As the file's first block or the block after an
    // entity it has none, and is read without a payload.
    void CheckActorPayload(const TKIVArr &arr, const char *at)
    {
        if (arr.size() != 1 || arr[0].Kind != TRecordKind::Block || arr[0].Value.isEmpty())
            return;
        if (ParseBlockName(arr[0].Name)->Tag == TBlockTag::Actor)
            Fail(at, QStringLiteral("an \"<actor>\" block holds a payload only as the nested block of a value: "
                                    "here it would not be read back"));
    }

    static QString TooDeep()
    {
        return QStringLiteral("the records are nested too deeply: an entity file holds blocks at most %1 levels deep")
            .arg(MaxBlockDepth);
    }

    // The JSON's top array is the file's first block; the records of an
    // array `depth` deep are read from a block at depth + 1, and those below
    // one of them from a block at depth + 2. The derived records of an
    // "<attribs>" block are no block of their own but part of it.
    void CheckDepthBelow(const TKIVRec &rec, const RecordKeys &keys, int depth, bool attribs)
    {
        if (!rec.Children || BlockDepthReadable(depth + 2))
            return;
        const auto derived = [](const TKIVRec &r) { return r.Kind == TRecordKind::DerivedAttribute; };
        if (!attribs || !std::all_of(rec.Children->begin(), rec.Children->end(), derived))
            Fail(keys.Children, TooDeep());
    }

    // The records the reader derives from an "<attribs>" payload, in their
    // places and named as it names them.
    static void MarkDerived(TKIVArr &children)
    {
        for (size_t i = 0; i < children.size() && i < 8; ++i) {
            TKIVRec &rec = children[i];
            if (rec.ValueType == 3 && rec.Name == DerivedAttributeNames[i] && !rec.Children)
                rec.Kind = TRecordKind::DerivedAttribute;
        }
    }

    // ---- edits decided against the base tree

    // The record of the base at the same address: the same name and the same
    // place among those so named, at every level.
    static const TKIVRec *Counterpart(const TKIVArr *base, const TKIVArr &arr, size_t index)
    {
        if (!base)
            return nullptr;
        const QByteArray &name = arr[index].Name;
        size_t occurrence = 0;
        for (size_t i = 0; i < index; ++i)
            occurrence += arr[i].Name == name;
        for (const TKIVRec &rec : *base)
            if (rec.Name == name && occurrence-- == 0)
                return &rec;
        return nullptr;
    }

    void ResolveEdit(TKIVArr &tree, const PendingEdit &edit)
    {
        TKIVArr *arr = &tree;
        const TKIVArr *base = m_base;
        const TKIVRec *old = nullptr;
        std::vector<std::pair<const TKIVArr *, size_t>> where;
        for (size_t level = 0; level < edit.Path.size(); ++level) {
            const size_t index = edit.Path[level];
            where.emplace_back(arr, index);
            old = Counterpart(base, *arr, index);
            base = old ? old->Children.get() : nullptr;
            if (level + 1 < edit.Path.size())
                arr = (*arr)[index].Children.get();
        }
        TKIVRec &rec = (*arr)[edit.Path.back()];
        m_resolving = true;
        m_resolvingAddress = AddressOf(where);
        // Without a record of the same address and type to compare with,
        // the text was edited, as without a base.
        const bool comparable = old && old->ValueType == rec.ValueType;
        if (comparable && TextShows(*old, edit.Text))
            return;  // only the value changed: as given, stored already
        const QByteArray fromText = ValueOfText(rec, edit.Text);
        if (comparable && rec.Value != old->Value && fromText != rec.Value)
            Fail(edit.Text, QStringLiteral("both \"value\" and \"text\" were changed, and they disagree "
                                           "(the text stands for the value %1)")
                                .arg(fromText.isEmpty() ? QStringLiteral("\"\"")
                                                        : QString::fromLatin1(fromText.toHex())));
        Store(rec, fromText, edit.Text);
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    const TKIVArr *m_base;
    std::vector<Frame> m_frames;
    std::vector<std::unique_ptr<TKIVArr>> m_work;  // by depth: the records of the array being read
    std::vector<PendingEdit> m_pending;
    Arena m_arena;
    QByteArray m_scratch;
    QByteArray m_display;
    QString m_faultAddress;
    Key m_key = Key::Other;  // the key Quoted found
    bool m_resolving = false;  // deciding the edits: the address is the record's below
    QString m_resolvingAddress;
};

} // namespace

TJsonImport ImportJson(QByteArrayView json, const TKIVArr *base)
{
    return JsonReader(json, base).Read();
}

} // namespace kivee
