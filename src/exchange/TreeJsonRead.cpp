// Reading the tree JSON. simdjson reads the syntax; each record is given its
// kind and value as it is read. A fault names its record by its address, for
// which the JSON is read again as names only, so that every namesake of the
// record is known, those after it too.
#include "TreeJson.h"

#include "entity/BlockDepth.h"
#include "entity/TypeCodes.h"
#include "entity/WriteFile.h"
#include "operations/Address.h"
#include "values/SetValue.h"
#include "values/TextEntries.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QHash>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kivee {

namespace {

namespace sj = simdjson::ondemand;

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

// Text the library has checked as UTF-8, as Windows-1252 bytes; the first
// character without a byte is noted and left out.
QByteArray ToWin1252(std::string_view utf8, std::optional<char32_t> *unencodable = nullptr)
{
    QByteArray out;
    out.reserve(qsizetype(utf8.size()));
    for (size_t i = 0; i < utf8.size();) {
        const quint8 lead = quint8(utf8[i]);
        if (lead < 0x80) {
            out.append(char(lead));
            ++i;
            continue;
        }
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        char32_t cp = lead & (0x3F >> more);
        for (int k = 1; k <= more && i + size_t(k) < utf8.size(); ++k)
            cp = (cp << 6) | (quint8(utf8[i + size_t(k)]) & 0x3F);
        i += size_t(more) + 1;
        const int b = Encoding().ByteOf(cp);
        if (b >= 0)
            out.append(char(b));
        else if (unencodable && !*unencodable)
            *unencodable = cp;
    }
    return out;
}

bool IsPlainAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return quint8(c) < 0x80; });
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QString CodePointText(char32_t cp)
{
    const char32_t one[1] = {cp};
    return QStringLiteral("\"%1\" (U+%2)")
        .arg(QString::fromUcs4(one, 1), QString::number(quint32(cp), 16).toUpper().rightJustified(4, u'0'));
}

struct EJsonError {
    qsizetype At;  // byte offset in the JSON
    QString Problem;
};

// Where a record's keys and strings stand in the JSON (byte offsets), and
// its strings as the library decoded them.
struct SourceRecord {
    qsizetype Start = -1;  // its "{"
    qsizetype Value = -1;  // the opening quote of "value"
    qsizetype Text = -1;  // the opening quote of "text"
    qsizetype Children = -1;  // the "[" of "children"
    std::string_view Digits;  // "value"
    std::string_view Shown;  // "text"
};

// The records on the way to the one being read: each array and the place in it.
using TPath = std::vector<std::pair<const TKIVArr *, size_t>>;

// A record whose text and value disagree, decided after the whole tree is
// read, when the base tree can be consulted.
struct PendingEdit {
    std::vector<size_t> Path;  // indexes from the root
    qsizetype Text;  // the opening quote of "text"
    std::string_view Shown;
};

bool LooksLikeBlockRecord(const TKIVRec &rec)
{
    return rec.ValueType == 0 && IsBlockRecordName(rec.Name);
}

// The address of the record at the end of `path`: the steps of the records
// on the way as the address module numbers them; block records are no steps,
// and a record without a name is named by its place.
QString AddressOfPath(const TPath &path)
{
    QString address;
    for (const auto &[arr, index] : path) {
        const TKIVRec &rec = (*arr)[index];
        if (LooksLikeBlockRecord(rec))
            continue;
        if (!address.isEmpty())
            address += QLatin1Char('/');
        address += rec.Name.isEmpty() ? QStringLiteral("(record %1)").arg(index + 1) : AddressStep(*arr, index);
    }
    return address;
}

QString TooDeep()
{
    return QStringLiteral("the records are nested too deeply: an entity file holds blocks at most %1 levels deep")
        .arg(MaxBlockDepth);
}

class JsonReader {
public:
    // As names only, a reader makes the records' names, types and children
    // and nothing else: the tree an address is looked up in.
    enum class Mode { Tree, NamesOnly };

    JsonReader(const char *begin, qsizetype size, const TKIVArr *base, Mode mode = Mode::Tree)
        : m_begin(begin), m_size(size), m_base(base), m_namesOnly(mode == Mode::NamesOnly)
    {
    }

    // Reads the whole JSON into `tree`; throws EJsonError with the address
    // of the record at fault in `address`.
    void Read(TKIVArr &tree, QString &address)
    {
        m_address = &address;
        m_padded = simdjson::padded_string(m_begin, size_t(m_size));
        m_data = m_padded.data();
        // Two levels of JSON (an array and its objects) for every level of
        // blocks, and room above: the depth is judged by the block rule.
        if (m_parser.allocate(std::max<size_t>(m_padded.size(), 64), 2 * size_t(MaxBlockDepth) + 16))
            throw std::bad_alloc();
        sj::document doc;
        if (const auto error = m_parser.iterate(m_padded).get(doc))
            IndexFault(error);
        const qsizetype first = FirstNonBlank(0);
        if (first == m_size)
            Fail(first, QStringLiteral("expected \"[\": the JSON of a tree is an array of records"));
        if (m_data[first] != '[')
            Fail(first, QStringLiteral("expected \"[\": the JSON of a tree is an array of records"));
        sj::array top;
        if (const auto error = doc.get_array().get(top)) {
            if (error == simdjson::INCOMPLETE_ARRAY_OR_OBJECT)
                FailInside(m_size, QStringLiteral("the JSON ends early"));
            FailInside(first, QStringLiteral("the JSON is not valid: %1").arg(LibraryText(error)));
        }
        m_doc = &doc;
        ReadArray(top, first, tree, 0);
        // Past the end, the library has no location to give.
        const qsizetype after = Location(doc.current_location());
        if (after < m_size)
            Fail(after, QStringLiteral("unexpected text after the array of records"));
        for (const PendingEdit &edit : m_pending)
            ResolveEdit(tree, edit);
    }

private:
    [[noreturn]] void Fail(qsizetype at, const QString &problem)
    {
        TPath path;
        for (const auto &[arr, index] : m_path)
            if (index < arr->size())
                path.emplace_back(arr, index);
        if (m_namesOnly) {
            *m_address = AddressOfPath(path);
        } else {
            std::vector<size_t> indexes;
            for (const auto &step : path)
                indexes.push_back(step.second);
            *m_address = AddressOfRecord(m_resolving ? m_resolvingPath : indexes);
        }
        throw EJsonError{at, problem};
    }

    // The address of the record at these indexes from the root, looked up in
    // the names of the whole JSON (as far as they can be read).
    QString AddressOfRecord(const std::vector<size_t> &indexes) const
    {
        JsonReader names(m_begin, m_size, nullptr, Mode::NamesOnly);
        names.m_nested = true;
        TKIVArr tree;
        QString ignored;
        try {
            names.Read(tree, ignored);
        } catch (const EJsonError &) {
        }
        TPath path;
        const TKIVArr *arr = &tree;
        for (const size_t index : indexes) {
            if (!arr || index >= arr->size())
                break;
            path.emplace_back(arr, index);
            arr = (*arr)[index].Children.get();
        }
        return AddressOfPath(path);
    }

    qsizetype Offset(const char *p) const { return p - m_data; }

    qsizetype Location(simdjson::simdjson_result<const char *> location) const
    {
        const char *p = nullptr;
        if (std::move(location).get(p) || !p)
            return m_size;
        return std::min(Offset(p), m_size);
    }

    // The last byte before `end` that is no blank; -1 for none.
    qsizetype LastNonBlank(qsizetype end) const
    {
        while (end > 0
               && (m_data[end - 1] == ' ' || m_data[end - 1] == '\n' || m_data[end - 1] == '\r'
                   || m_data[end - 1] == '\t'))
            --end;
        return end - 1;
    }

    qsizetype FirstNonBlank(qsizetype from) const
    {
        while (from < m_size
               && (m_data[from] == ' ' || m_data[from] == '\n' || m_data[from] == '\r' || m_data[from] == '\t'))
            ++from;
        return from;
    }

    // A fault in the syntax the library found while reading a value: the end
    // of the JSON, or the library's words for the fault.
    [[noreturn]] void SyntaxFault(simdjson::error_code error, qsizetype at)
    {
        if (FirstNonBlank(at) == m_size)
            Fail(at, QStringLiteral("the JSON ends early"));
        Fail(at, QStringLiteral("the JSON is not valid here: %1").arg(LibraryText(error)));
    }

    static QString LibraryText(simdjson::error_code error) { return QString::fromUtf8(simdjson::error_message(error)); }

    // A fault the library finds before any record is read: the JSON before
    // `cut` is read again, closed, to name the record the fault is in.
    [[noreturn]] void FailInside(qsizetype at, const QString &problem, qsizetype cut = -1)
    {
        *m_address = m_nested ? QString() : AddressAt(cut < 0 ? at : cut);
        throw EJsonError{at, problem};
    }

    // The address of the record the JSON is in at byte `cut`, as far as it
    // was read: that of the last record of every array still open there.
    QString AddressAt(qsizetype cut) const
    {
        std::string closed(m_data, size_t(cut));
        std::vector<char> open;
        bool inString = false;
        for (qsizetype i = 0; i < cut; ++i) {
            const char c = m_data[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                open.push_back(c);
            } else if ((c == ']' || c == '}') && !open.empty()) {
                open.pop_back();
            }
        }
        if (inString)
            closed += '"';
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            closed += *it == '[' ? ']' : '}';
        JsonReader reader(closed.data(), qsizetype(closed.size()), nullptr, Mode::NamesOnly);
        reader.m_nested = true;
        TKIVArr tree;
        QString address;
        try {
            reader.Read(tree, address);
        } catch (const EJsonError &) {
            return address;
        }
        // After "[" or "," of the innermost array the JSON ends before a
        // record it holds: that record is the one at fault.
        const qsizetype last = LastNonBlank(cut);
        const bool recordExpected =
            !open.empty() && open.back() == '[' && last >= 0 && (m_data[last] == '[' || m_data[last] == ',');
        TPath path;
        TKIVArr *arr = &tree;
        for (size_t level = 0; level < open.size() && arr; ++level) {
            if (open[level] != '[')
                continue;
            if (level + 1 == open.size() && recordExpected)
                arr->emplace_back();
            if (arr->empty())
                break;
            path.emplace_back(arr, arr->size() - 1);
            arr = arr->back().Children.get();
        }
        return AddressOfPath(path);
    }

    // The library checks the text and the ends of strings over the whole JSON
    // before reading any of it, and tells no place: the fault is found here,
    // and the records before it are read to name the record it is in.
    [[noreturn]] void IndexFault(simdjson::error_code error)
    {
        const qsizetype first = FirstNonBlank(0);
        if (error == simdjson::EMPTY || first == m_size)
            Fail(first, QStringLiteral("expected \"[\": the JSON of a tree is an array of records"));
        const StringFault fault = FindStringFault();
        if (fault.At < 0)
            FailInside(m_size, QStringLiteral("the JSON is not valid: %1").arg(LibraryText(error)));
        // The JSON up to the string at fault names its record.
        FailInside(fault.At, fault.Problem, fault.StringStart);
    }

    struct StringFault {
        qsizetype At = -1;
        qsizetype StringStart = -1;
        QString Problem;
    };

    // The first string of the JSON that is not closed, holds a control
    // character or is not UTF-8.
    StringFault FindStringFault() const
    {
        bool inString = false;
        qsizetype open = -1;
        for (qsizetype i = 0; i < m_size;) {
            const quint8 c = quint8(m_data[i]);
            if (!inString) {
                if (c == '"') {
                    inString = true;
                    open = i;
                }
                const qsizetype bad = c >= 0x80 ? Utf8Fault(i) : -1;
                if (bad >= 0)
                    return {bad, i, QStringLiteral("the text is not valid UTF-8")};
                i += c >= 0x80 ? Utf8Length(c) : 1;
                continue;
            }
            if (c == '"') {
                inString = false;
                ++i;
            } else if (c == '\\') {
                i += 2;
            } else if (c < 0x20) {
                return {i, open, QStringLiteral("a control character in a string must be written as an escape")};
            } else if (c >= 0x80) {
                if (Utf8Fault(i) >= 0)
                    return {i, open, QStringLiteral("the text is not valid UTF-8")};
                i += Utf8Length(c);
            } else {
                ++i;
            }
        }
        if (inString)
            return {open, open, QStringLiteral("the string is not closed")};
        return {};
    }

    static qsizetype Utf8Length(quint8 lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2; }

    // `i` when the character beginning there is not UTF-8, else -1.
    qsizetype Utf8Fault(qsizetype i) const
    {
        const quint8 lead = quint8(m_data[i]);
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
            return i;
        }
        // A character cut by the end of the JSON is no fault of its own: the
        // string it is in is not closed.
        const int present = int(std::min<qsizetype>(more, m_size - i - 1));
        for (int k = 1; k <= present; ++k)
            if ((quint8(m_data[i + k]) & 0xC0) != 0x80)
                return i;
        if (present < more)
            return -1;
        for (int k = 1; k <= more; ++k) {
            const quint8 c = quint8(m_data[i + k]);
            if ((c & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (c & 0x3F);
        }
        const bool overlong = (more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        return -1;
    }

    // The escape the library refused in the string opening at `open`.
    [[noreturn]] void StringEscapeFault(qsizetype open)
    {
        const auto unit = [&](qsizetype at) -> int {
            if (m_size - at < 4)
                return -1;
            int u = 0;
            for (int k = 0; k < 4; ++k) {
                const int d = HexDigit(m_data[at + k]);
                if (d < 0)
                    return -1;
                u = (u << 4) | d;
            }
            return u;
        };
        for (qsizetype i = open + 1; i < m_size && m_data[i] != '"'; ++i) {
            if (m_data[i] != '\\')
                continue;
            const char e = i + 1 < m_size ? m_data[i + 1] : '\0';
            if (std::strchr("\"\\/bfnrt", e) && e != '\0') {
                ++i;
                continue;
            }
            if (e != 'u')
                Fail(i, QStringLiteral("unknown escape in a string"));
            const int u = unit(i + 2);
            if (u < 0)
                Fail(i + 2, QStringLiteral("a \\u escape needs four hex digits"));
            if (u >= 0xDC00 && u <= 0xDFFF)
                Fail(i, QStringLiteral("a \\u escape holds half of a surrogate pair"));
            if (u >= 0xD800 && u <= 0xDBFF) {
                const int low = m_size - i >= 12 && m_data[i + 6] == '\\' && m_data[i + 7] == 'u' ? unit(i + 8) : -1;
                if (low < 0xDC00 || low > 0xDFFF)
                    Fail(i, QStringLiteral("a \\u escape holds half of a surrogate pair"));
                i += 11;
                continue;
            }
            i += 5;
        }
        Fail(open, QStringLiteral("the string is not valid JSON"));
    }

    // The text of the string opening at `at` where it stands, when it holds
    // no escapes (the library has checked its characters); else null.
    std::string_view String(qsizetype at) const
    {
        const char *begin = m_data + at + 1;
        const char *close = static_cast<const char *>(std::memchr(begin, '"', size_t(m_size - at - 1)));
        if (close && !std::memchr(begin, '\\', size_t(close - begin)))
            return std::string_view(begin, size_t(close - begin));
        return std::string_view();
    }

    // A string value: its decoded text, or a fault at its place. A string
    // without escapes is its own text, taken where it stands.
    std::string_view String(sj::value &v, qsizetype at)
    {
        if (const std::string_view plain = String(at); plain.data())
            return plain;
        std::string_view s;
        if (const auto error = v.get_string().get(s)) {
            if (error == simdjson::STRING_ERROR)
                StringEscapeFault(at);
            SyntaxFault(error, at);
        }
        return s;
    }

    qsizetype TokenAt(sj::value &v) { return Offset(v.raw_json_token().data()); }

    enum class Key { Name, Type, Value, Text, Children, Other };

    static Key KeyOf(std::string_view key)
    {
        if (key == "name")
            return Key::Name;
        if (key == "type")
            return Key::Type;
        if (key == "value")
            return Key::Value;
        if (key == "text")
            return Key::Text;
        if (key == "children")
            return Key::Children;
        return Key::Other;
    }

    static QString KeyText(Key key)
    {
        static const char *const texts[] = {"name", "type", "value", "text", "children", ""};
        return QLatin1String(texts[int(key)]);
    }

    // The key at `open` as written, escapes and all.
    QString KeyAsWritten(qsizetype open) const
    {
        qsizetype end = open + 1;
        while (end < m_size && m_data[end] != '"')
            end += m_data[end] == '\\' ? 2 : 1;
        return QString::fromUtf8(m_data + open + 1, std::min(end, m_size) - open - 1);
    }

    void ReadArray(sj::array &array, qsizetype open, TKIVArr &out, int depth)
    {
        // Read as a block at depth + 1, or as the derived records of the
        // block above at depth; nothing deeper is read.
        if (!BlockDepthReadable(depth))
            Fail(open, TooDeep());
        m_path.emplace_back(&out, size_t(-1));
        std::vector<std::pair<size_t, qsizetype>> blocks;  // records read as block records, and their "{"
        for (auto element : array) {
            // In place already, so that an error names its place.
            out.emplace_back();
            m_path.back().second = out.size() - 1;
            sj::value v;
            if (const auto error = std::move(element).get(v))
                SyntaxFault(error, Location(m_doc->current_location()));
            qsizetype start = -1;
            if (ReadRecord(v, out, depth, start))
                blocks.emplace_back(out.size() - 1, start);
        }
        if (!m_namesOnly)
            FinishArray(out, blocks, depth);
        m_path.pop_back();
    }

    // What is decided once all records of an array are read.
    [[gnu::noinline]] void FinishArray(TKIVArr &arr, const std::vector<std::pair<size_t, qsizetype>> &blocks, int depth)
    {
        // A block record is alone in its array: beside others, a record named
        // like one is a property.
        if (arr.size() > 1)
            for (const auto &[index, start] : blocks) {
                TKIVRec &rec = arr[index];
                rec.Kind = TRecordKind::Property;
                m_path.back().second = index;
                Store(rec, rec.Value, start);
                CheckChildrenPlace(rec, index == 0, rec.Value, start);
            }
        // An entity's property list is a block below it, written even
        // where the JSON gives none.
        if (arr.size() == 1 && !blocks.empty() && !BlockDepthReadable(depth + 2)
            && ParseBlockName(arr[0].Name)->Tag == TBlockTag::Entity) {
            m_path.back().second = 0;
            Fail(blocks[0].second, TooDeep());
        }
        if (depth == 0 && !blocks.empty()) {
            m_path.back().second = blocks[0].first;
            CheckActorPayload(arr, blocks[0].second);
        }
    }

    // Reads one record into the array; true when it is taken for a block
    // record, its "{" in `start`. A record's children recurse through here,
    // so the work of each field is done in functions of their own and this
    // frame stays small enough for the deepest tree a file may hold.
    [[gnu::noinline]] bool ReadRecord(sj::value &v, TKIVArr &arr, int depth, qsizetype &start)
    {
        start = TokenAt(v);
        if (m_locate && m_located.size() < m_locate->size() && (*m_locate)[m_located.size()] == m_records)
            m_located.push_back(start);
        ++m_records;
        SourceRecord src;
        src.Start = start;
        sj::object object;
        if (m_data[start] != '{' || v.get_object().get(object))
            FailNotARecord(start);
        FieldsSeen seen;
        for (auto element : object) {
            sj::field field;
            if (const auto error = std::move(element).get(field))
                SyntaxFault(error, Location(m_doc->current_location()));
            const qsizetype keyAt = Offset(field.key().raw()) - 1;
            const Key key = FieldKey(field, keyAt);
            sj::value value = field.value();
            const qsizetype valueAt = TokenAt(value);
            // `arr` may grow below a record's children: the record by its place.
            TKIVRec &rec = arr.back();
            if (key != Key::Children) {
                ReadField(key, value, keyAt, valueAt, rec, src, seen);
                continue;
            }
            if (std::exchange(seen.Children, true))
                FailRepeated(keyAt, key);
            sj::array below;
            if (m_data[valueAt] != '[' || value.get_array().get(below))
                FailWrongKind(valueAt, key, "an array of records");
            src.Children = valueAt;
            rec.Children = std::make_unique<TKIVArr>();
            ReadArray(below, valueAt, *rec.Children, depth + 1);
        }
        CheckComplete(start, src, seen);
        return !m_namesOnly && Finish(arr, arr.size() - 1, src, depth);
    }

    // The keys a record has given so far.
    struct FieldsSeen {
        bool Name = false;
        bool Type = false;
        bool Children = false;
    };

    [[noreturn, gnu::noinline]] void FailNotARecord(qsizetype start)
    {
        Fail(start, QStringLiteral("expected a record: an object with \"name\", \"type\", \"value\" and \"text\""));
    }

    [[noreturn, gnu::noinline]] void FailRepeated(qsizetype keyAt, Key key)
    {
        Fail(keyAt, QStringLiteral("\"%1\" is given twice").arg(KeyText(key)));
    }

    [[noreturn, gnu::noinline]] void FailWrongKind(qsizetype valueAt, Key key, const char *kind)
    {
        Fail(valueAt, QStringLiteral("\"%1\" must be %2").arg(KeyText(key), QLatin1String(kind)));
    }

    // The key of a field. The keys of this format come without escapes from
    // every writer: read where they stand, any other decoded.
    [[gnu::noinline]] Key FieldKey(sj::field &field, qsizetype keyAt)
    {
        const std::string_view raw = String(keyAt);
        const Key key = KeyOf(raw);
        if (key != Key::Other || raw.data() != nullptr)
            return key;
        std::string_view keyText;
        if (const auto error = field.unescaped_key().get(keyText)) {
            if (error == simdjson::STRING_ERROR)
                StringEscapeFault(keyAt);
            SyntaxFault(error, keyAt);
        }
        return KeyOf(keyText);
    }

    // Reads a field other than "children" into the record.
    [[gnu::noinline]] void ReadField(Key key, sj::value &value, qsizetype keyAt, qsizetype valueAt, TKIVRec &rec,
                                     SourceRecord &src, FieldsSeen &seen)
    {
        bool repeated = false;
        if (key == Key::Name) {
            repeated = std::exchange(seen.Name, true);
            if (m_data[valueAt] != '"')
                FailWrongKind(valueAt, key, "a string");
            std::optional<char32_t> unencodable;
            const std::string_view text = String(value, valueAt);
            rec.Name =
                IsPlainAscii(text) ? QByteArray(text.data(), qsizetype(text.size())) : ToWin1252(text, &unencodable);
            if (unencodable)
                Fail(valueAt,
                     QStringLiteral("the name holds the character %1, which has no Windows-1252 code")
                         .arg(CodePointText(*unencodable)));
        } else if (key == Key::Type) {
            repeated = std::exchange(seen.Type, true);
            int64_t number = 0;
            if (value.get_int64().get(number) || number < INT32_MIN || number > INT32_MAX)
                Fail(valueAt, QStringLiteral("\"type\" must be a whole number from -2147483648 to 2147483647"));
            rec.ValueType = qint32(number);
        } else if (key == Key::Value) {
            repeated = src.Value >= 0;
            if (m_data[valueAt] != '"')
                FailWrongKind(valueAt, key, "a string of hex digits");
            src.Value = valueAt;
            src.Digits = String(value, valueAt);
        } else if (key == Key::Text) {
            repeated = src.Text >= 0;
            if (m_data[valueAt] != '"')
                FailWrongKind(valueAt, key, "a string");
            src.Text = valueAt;
            src.Shown = String(value, valueAt);
        } else {
            Fail(keyAt, QStringLiteral("unknown key \"%1\"").arg(KeyAsWritten(keyAt)));
        }
        if (repeated)
            FailRepeated(keyAt, key);
    }

    // After the last field: what every record must have.
    [[gnu::noinline]] void CheckComplete(qsizetype start, const SourceRecord &src, const FieldsSeen &seen)
    {
        if (!seen.Name)
            Fail(start, QStringLiteral("the record has no \"name\""));
        if (!seen.Type)
            Fail(start, QStringLiteral("the record has no \"type\""));
        if (src.Value < 0 && src.Text < 0)
            Fail(start, QStringLiteral("the record has neither \"value\" nor \"text\""));
    }

    // ---- kinds and values

    // The value's digits as Windows-1252 bytes, decoded.
    QByteArray Hex(const SourceRecord &src)
    {
        const std::string_view digits = src.Digits;
        QByteArray bytes(qsizetype(digits.size() / 2), Qt::Uninitialized);
        if (digits.size() % 2 == 0) {
            bool plain = true;
            for (size_t i = 0; plain && i < digits.size(); i += 2) {
                const int hi = HexDigit(digits[i]);
                const int lo = HexDigit(digits[i + 1]);
                plain = hi >= 0 && lo >= 0;
                bytes[qsizetype(i / 2)] = char((hi << 4) | lo);
            }
            if (plain)
                return bytes;
        }
        // Otherwise the characters are counted as Windows-1252 text, so that
        // the fault is named by what a person sees.
        const QByteArray text =
            IsPlainAscii(digits) ? QByteArray(digits.data(), qsizetype(digits.size())) : ToWin1252(digits);
        if (text.size() % 2 != 0)
            Fail(src.Value,
                 QStringLiteral("\"value\" must hold pairs of hex digits: it has %1 digits").arg(text.size()));
        Fail(src.Value, QStringLiteral("\"value\" must hold hex digits only"));
    }

    // Whether the text is the display text of the record's value.
    bool TextShows(const TKIVRec &rec, std::string_view shown)
    {
        const QByteArray &display = FormatValueInto(rec, m_display);
        if (IsPlainAscii(shown))
            return QByteArrayView(shown.data(), qsizetype(shown.size())) == QByteArrayView(display);
        std::optional<char32_t> unencodable;
        const QByteArray bytes = ToWin1252(shown, &unencodable);
        return !unencodable && bytes == display;
    }

    // The value a text stands for under the record's type and name, by the
    // edit dialog's rules; `rec` holds the value the text replaces.
    QByteArray ValueOfText(const TKIVRec &rec, qsizetype textAt, std::string_view shown)
    {
        const QString text = QString::fromUtf8(shown.data(), qsizetype(shown.size()));
        const TextValue v = ValueFromLine(rec, text);
        if (!v.Accepted)
            Fail(textAt, QStringLiteral("\"%1\": %2").arg(text, v.Message));
        if (!v.Value)
            Fail(textAt, QStringLiteral("\"%1\": the text does not give a value; give \"value\"").arg(text));
        return *v.Value;
    }

    // The value's bytes through SetValue, which judges them by the record's
    // type (and kind) alone: the name and children go back afterwards.
    void Store(TKIVRec &rec, QByteArray bytes, qsizetype at)
    {
        QByteArray name = std::move(rec.Name);
        std::unique_ptr<TKIVArr> children = std::move(rec.Children);
        rec.Name = QByteArray();
        // Unlike the bytes, so that SetValue checks every value, the empty one too.
        rec.Value = bytes.isEmpty() ? QByteArray(1, '\0') : QByteArray();
        const SetValueResult stored = SetValue(rec, bytes);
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

    // Gives record `index` its kind and value; true when it is a block
    // record. `depth` is its array's in the JSON.
    [[gnu::noinline]] bool Finish(TKIVArr &arr, size_t index, const SourceRecord &src, int depth)
    {
        TKIVRec &rec = arr[index];
        QByteArray value = src.Value >= 0 ? Hex(src) : QByteArray();
        const std::optional<TBlockName> block = rec.ValueType == 0 ? ParseBlockName(rec.Name) : std::nullopt;
        const bool isBlock = block && block->Tag != TBlockTag::Esh
            && (block->Tag != TBlockTag::Attribs || value.size() == AttribsPayloadSize);
        if (isBlock) {
            // A block record's payload is taken as it is; its text is empty.
            rec.Kind = TRecordKind::Block;
            rec.Value = std::move(value);
            if (src.Text >= 0 && !TextShows(rec, src.Shown))
                Fail(src.Text, QStringLiteral("a block record shows no text: change \"value\""));
            if (block->Tag == TBlockTag::Attribs && rec.Children)
                MarkDerived(*rec.Children);
            CheckDepthBelow(rec, src, depth, block->Tag == TBlockTag::Attribs);
            if (block->Tag == TBlockTag::Entity && rec.Children)
                CheckActorPayload(*rec.Children, src.Children);
            return true;
        }
        CheckChildrenPlace(rec, index == 0, value, src.Children);
        CheckDepthBelow(rec, src, depth, false);
        rec.Value = std::move(value);
        if (src.Text >= 0 && !TextShows(rec, src.Shown)) {
            if (src.Value >= 0 && m_base) {
                // Decided once the whole tree is read; until then the value
                // as given, checked.
                std::vector<size_t> path;
                for (const auto &step : m_path)
                    path.push_back(step.second);
                m_pending.push_back(PendingEdit{std::move(path), src.Text, src.Shown});
            } else {
                Store(rec, ValueOfText(rec, src.Text, src.Shown), src.Text);
                return false;
            }
        }
        Store(rec, rec.Value, src.Value >= 0 ? src.Value : src.Start);
        return false;
    }

    // Children are a nested block, held by a text type's empty value, or a
    // block that followed the list, which the reader hangs below the list's
    // first record. Anywhere else the file has no room for them.
    void CheckChildrenPlace(const TKIVRec &rec, bool first, const QByteArray &value, qsizetype at)
    {
        if (!rec.Children || first)
            return;
        if (FactsOf(rec.ValueType).Class != ValueClass::CountedString)
            Fail(at,
                 QStringLiteral("\"children\" below a record of type %1, which holds no nested block: they "
                                "would not be saved (only the first record of a list may have them, as the "
                                "block that follows the list)")
                     .arg(rec.ValueType));
        if (!value.isEmpty())
            Fail(at,
                 QStringLiteral("\"children\" below a record that holds a text: a value holds a text or a "
                                "nested block, and only the block would be saved"));
    }

    // An "<actor>" block takes the length of its payload from the value
    // field that holds it. As the file's first block or the block after an
    // entity it has none, and is read without a payload.
    void CheckActorPayload(const TKIVArr &arr, qsizetype at)
    {
        if (arr.size() != 1 || arr[0].Kind != TRecordKind::Block || arr[0].Value.isEmpty())
            return;
        if (ParseBlockName(arr[0].Name)->Tag == TBlockTag::Actor)
            Fail(at,
                 QStringLiteral("an \"<actor>\" block holds a payload only as the nested block of a value: "
                                "here it would not be read back"));
    }

    // The JSON's top array is the file's first block; the records of an
    // array `depth` deep are read from a block at depth + 1, and those below
    // one of them from a block at depth + 2. The derived records of an
    // "<attribs>" block are no block of their own but part of it.
    void CheckDepthBelow(const TKIVRec &rec, const SourceRecord &src, int depth, bool attribs)
    {
        if (!rec.Children || BlockDepthReadable(depth + 2))
            return;
        const auto derived = [](const TKIVRec &r) { return r.Kind == TRecordKind::DerivedAttribute; };
        if (!attribs || !std::all_of(rec.Children->begin(), rec.Children->end(), derived))
            Fail(src.Children, TooDeep());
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
        for (size_t level = 0; level < edit.Path.size(); ++level) {
            const size_t index = edit.Path[level];
            old = Counterpart(base, *arr, index);
            base = old ? old->Children.get() : nullptr;
            if (level + 1 < edit.Path.size())
                arr = (*arr)[index].Children.get();
        }
        TKIVRec &rec = (*arr)[edit.Path.back()];
        m_resolving = true;
        m_resolvingPath = edit.Path;
        // Without a record of the same address and type to compare with,
        // the text was edited, as without a base.
        const bool comparable = old && old->ValueType == rec.ValueType;
        if (comparable && TextShows(*old, edit.Shown))
            return;  // only the value changed: as given, stored already
        const QByteArray fromText = ValueOfText(rec, edit.Text, edit.Shown);
        if (comparable && rec.Value != old->Value && fromText != rec.Value)
            Fail(edit.Text,
                 QStringLiteral("both \"value\" and \"text\" were changed, and they disagree "
                                "(the text stands for the value %1)")
                     .arg(fromText.isEmpty() ? QStringLiteral("\"\"") : QString::fromLatin1(fromText.toHex())));
        Store(rec, fromText, edit.Text);
    }

    const char *m_begin;
    qsizetype m_size;
    const TKIVArr *m_base;
    bool m_namesOnly;
    simdjson::padded_string m_padded;
    const char *m_data = nullptr;
    sj::parser m_parser;
    sj::document *m_doc = nullptr;
    bool m_nested = false;  // reading the JSON again to name a record: no fault is placed
    TPath m_path;
    std::vector<PendingEdit> m_pending;
    QByteArray m_display;
    QString *m_address = nullptr;
    bool m_resolving = false;  // deciding the edits: the record at fault is the one below
    std::vector<size_t> m_resolvingPath;
    // Records are numbered as they begin, from 0: the "{" of those numbered
    // in m_locate (ascending) are noted in m_located.
    size_t m_records = 0;
    const std::vector<size_t> *m_locate = nullptr;
    std::vector<qsizetype> m_located;

public:
    // The byte offsets of the "{" of the records numbered so (ascending), in
    // JSON the tree was read from.
    static std::vector<qsizetype> RecordStarts(const char *begin, qsizetype size, const std::vector<size_t> &numbers)
    {
        JsonReader reader(begin, size, nullptr, Mode::NamesOnly);
        reader.m_nested = true;
        reader.m_locate = &numbers;
        TKIVArr tree;
        QString ignored;
        reader.Read(tree, ignored);
        return std::move(reader.m_located);
    }
};

// A record of a finished tree that a save leaves out: its number among the
// records in the order of the JSON, its way down from the top, and why.
struct DroppedRecord {
    size_t Number = 0;
    TPath Path;
    TDropReason Why = TDropReason::Unnamed;
};

// Numbers every record of the tree as the JSON gives them, noting those in `dropped`.
void NumberDropped(const TKIVArr &arr, const QHash<const TKIVRec *, TDropReason> &dropped, TPath &path, size_t &number,
                   std::vector<DroppedRecord> &out)
{
    for (size_t i = 0; i < arr.size(); ++i) {
        path.emplace_back(&arr, i);
        if (const auto found = dropped.constFind(&arr[i]); found != dropped.cend())
            out.push_back({number, path, *found});
        ++number;
        if (arr[i].Children)
            NumberDropped(*arr[i].Children, dropped, path, number, out);
        path.pop_back();
    }
}

QString DroppedProblem(const DroppedRecord &d)
{
    const QString left = QStringLiteral("a save leaves it out of the file");
    switch (d.Why) {
    case TDropReason::Unnamed:
        return QStringLiteral("a record without a name: ") + left;
    case TDropReason::BelowValue: {
        const TKIVRec &above = (*d.Path[d.Path.size() - 2].first)[d.Path[d.Path.size() - 2].second];
        return QStringLiteral("below a record of type %1, which holds no nested block: ").arg(above.ValueType) + left;
    }
    case TDropReason::BelowActor:
        return QStringLiteral("below an \"<actor>\" block, which holds no records: ") + left;
    case TDropReason::BesideBlock:
        return QStringLiteral("beside the block a nested block holds alone: ") + left;
    case TDropReason::BelowAttribs:
        return QStringLiteral("below an \"<attribs>\" block, which holds its eight derived records in their "
                              "places and nothing else: ")
            + left;
    }
    return left;
}

// Line and column (in characters) of a byte offset.
void Locate(QByteArrayView json, qsizetype at, TJsonImport &result)
{
    qint64 line = 1;
    qsizetype lineStart = 0;
    for (qsizetype q = 0; q < at; ++q)
        if (json[q] == '\n') {
            ++line;
            lineStart = q + 1;
        }
    qint64 column = 1;
    for (qsizetype q = lineStart; q < at; ++q)
        if ((quint8(json[q]) & 0xC0) != 0x80)  // continuation bytes are no characters of their own
            ++column;
    result.Line = line;
    result.Column = column;
}

// "LINE:COLUMN: ADDRESS: PROBLEM", the address left out when empty.
QString FaultLine(const TJsonImport &at, const QString &address, const QString &problem)
{
    QString line = QStringLiteral("%1:%2: ").arg(at.Line).arg(at.Column);
    if (!address.isEmpty())
        line += address + QStringLiteral(": ");
    return line + problem;
}

// The records of the tree read that a save leaves out: refused, or listed.
void JudgeDropped(QByteArrayView json, qsizetype skip, TDroppedRecords judge, TJsonImport &result)
{
    QHash<const TKIVRec *, TDropReason> dropped;
    ForEachDroppedRecord(result.Tree, [&dropped](const TKIVRec &rec, TDropReason why) { dropped.insert(&rec, why); });
    if (dropped.isEmpty())
        return;
    std::vector<DroppedRecord> records;  // in the order of the JSON
    TPath path;
    size_t number = 0;
    NumberDropped(result.Tree, dropped, path, number, records);
    std::vector<size_t> numbers;
    for (const DroppedRecord &d : records)
        numbers.push_back(d.Number);
    const QByteArrayView body = json.sliced(skip);
    const std::vector<qsizetype> starts = JsonReader::RecordStarts(body.data(), body.size(), numbers);
    // Line and column counted on from one record to the next: the JSON is
    // gone through once, however many records there are.
    TJsonImport at;
    at.Line = 1;
    at.Column = 1;
    qsizetype counted = 0;
    for (size_t i = 0; i < records.size() && i < starts.size(); ++i) {
        for (const qsizetype to = skip + starts[i]; counted < to; ++counted) {
            if (json[counted] == '\n') {
                ++at.Line;
                at.Column = 1;
            } else if ((quint8(json[counted]) & 0xC0) != 0x80) {  // as Locate counts
                ++at.Column;
            }
        }
        const QString address = AddressOfPath(records[i].Path);
        const QString problem = DroppedProblem(records[i]);
        if (judge == TDroppedRecords::Listed) {
            result.Dropped.append(FaultLine(at, address, problem));
            continue;
        }
        result = TJsonImport();
        result.RefusedDropped = true;
        result.Line = at.Line;
        result.Column = at.Column;
        result.Address = address;
        result.Problem = problem;
        result.Error = FaultLine(at, address, problem);
        return;
    }
}

}  // namespace

TJsonImport ImportJson(QByteArrayView json, const TKIVArr *base, TDroppedRecords dropped)
{
    TJsonImport result;
    // A byte order mark some editors put in front.
    const qsizetype skip = json.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArrayView body = json.sliced(skip);
    QString address;
    try {
        JsonReader reader(body.data(), body.size(), base);
        reader.Read(result.Tree, address);
        result.Ok = true;
    } catch (const EJsonError &e) {
        result.Tree = TKIVArr();
        Locate(json, skip + e.At, result);
        result.Problem = e.Problem;
        result.Address = address;
        result.Error = FaultLine(result, address, e.Problem);
        return result;
    }
    if (dropped != TDroppedRecords::Kept)
        JudgeDropped(json, skip, dropped, result);
    return result;
}

TJsonImport ImportRecordsJson(QByteArrayView json)
{
    return ImportJson(json);
}

}  // namespace kivee
