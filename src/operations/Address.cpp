#include "Address.h"

#include "values/Win1252.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace kivee {

namespace {

// The editor's rule for a row of its property list.
bool IsRow(const TKIVRec &rec)
{
    static const QByteArray esbin("esbin");
    return !rec.Name.isEmpty() && !rec.Children && rec.Name != esbin;
}

// The editor's rule for a tree node below the root: a property holding a
// nested block, unless that block is one with nothing to list.
bool IsNode(const TKIVRec &rec)
{
    if (!rec.Children || IsBlockRecord(rec))
        return false;
    return rec.Children->empty() || !IsBlockRecord(rec.Children->front()) || rec.Children->front().Children;
}

bool IsAddressable(const TKIVRec &rec)
{
    return IsRow(rec) || IsNode(rec);
}

// The records the editor lists for a node: those of the block record its
// Children begin with, else its own. The reader puts a nested entity, actor
// or attribs block alone in its array, so nothing else is left out.
const TKIVArr *Level(const TKIVRec &node)
{
    const TKIVArr *children = node.Children.get();
    if (children && !children->empty() && IsBlockRecord(children->front()))
        return children->front().Children.get();
    return children;
}

const TKIVArr *TopLevel(const TKIVArr &root)
{
    return root.empty() ? nullptr : Level(root.front());
}

// Appends the escaped form of `name` (see EscapeAddressStep) to `out`. Every
// record of a walk takes this, so it works byte by byte from a table rather
// than through a decoded copy of the name.
void AppendEscapedStep(QString &out, const QByteArray &name)
{
    static const std::array<char16_t, 256> decoded = [] {
        std::array<char16_t, 256> table{};
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString text = FromWin1252(all);
        for (int b = 0; b < 256; ++b)
            table[size_t(b)] = text.at(b).unicode();
        return table;
    }();
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    // Room for the longest form, \xHH for every byte, written through a pointer.
    const qsizetype start = out.size();
    out.resize(start + 4 * name.size());
    char16_t *p = reinterpret_cast<char16_t *>(out.data()) + start;
    for (const char byte : name) {
        const quint8 b = quint8(byte);
        const char16_t u = decoded[b];
        if (u == u'/' || u == u'#' || u == u'\\' || u == u'=') {
            *p++ = u'\\';
            *p++ = u;
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xA0 || u == 0xAD) {
            // Controls, the five unassigned bytes, the no-break space and the
            // soft hyphen: nothing a reader could tell from a neighbour.
            *p++ = u'\\';
            *p++ = u'x';
            *p++ = hex[b >> 4];
            *p++ = hex[b & 0xF];
        } else {
            *p++ = u;
        }
    }
    out.resize(p - reinterpret_cast<const char16_t *>(out.constData()));
}

QString Step(const QByteArray &name, int index, int count)
{
    QString step = EscapeAddressStep(name);
    if (count > 1)
        step += QLatin1Char('#') + QString::number(index);
    return step;
}

QString Join(const QString *prefix, const QString &step)
{
    return prefix ? *prefix + QLatin1Char('/') + step : step;
}

// An addressable record of a level with its #N: which of the records that
// carry its name it is (from 1, in file order), and how many do.
struct TNumbered {
    const TKIVRec *Rec;
    int Index = 1;
    int Count = 1;
};

// The addressable records of a level, numbered. Namesakes are found by
// sorting the names' hashes, most of them unique, rather than the names;
// only the records that share a hash are sorted by name (stably: file order).
std::vector<TNumbered> Numbered(const TKIVArr &level)
{
    std::vector<TNumbered> records;
    records.reserve(level.size());
    std::vector<std::pair<size_t, TNumbered *>> keys;  // the name's hash, the record
    keys.reserve(level.size());
    for (const TKIVRec &rec : level)
        if (IsAddressable(rec))
            records.push_back({&rec});
    for (TNumbered &n : records)
        keys.emplace_back(qHash(n.Rec->Name), &n);
    // Pointers into `records` go up in file order, so the pairs sort so too.
    std::sort(keys.begin(), keys.end());
    const auto byName = [](const auto &a, const auto &b) { return a.second->Rec->Name < b.second->Rec->Name; };
    for (auto group = keys.begin(); group != keys.end();) {
        const auto groupEnd = std::find_if(group, keys.end(), [&](const auto &k) { return k.first != group->first; });
        if (groupEnd - group == 1) {  // a name of its own: as numbered
            group = groupEnd;
            continue;
        }
        std::stable_sort(group, groupEnd, byName);
        for (auto same = group; same != groupEnd;) {
            const auto sameEnd = std::find_if(same, groupEnd, [&](const auto &k) { return byName(*same, k); });
            for (auto k = same; k != sameEnd; ++k) {
                k->second->Index = int(k - same) + 1;
                k->second->Count = int(sameEnd - same);
            }
            same = sameEnd;
        }
        group = groupEnd;
    }
    return records;
}

using TVisit = std::function<void(const QString &, const TKIVRec &)>;
using TWanted = std::function<bool(const TKIVRec &)>;

// One record's step after the steps above it: "/" between steps, "#N"
// after a name its level holds more than once.
void AppendStep(QString &path, const TNumbered &n, bool top)
{
    if (!top)
        path += QLatin1Char('/');
    AppendEscapedStep(path, n.Rec->Name);
    if (n.Count > 1) {
        path += QLatin1Char('#');
        path += QString::number(n.Index);
    }
}

// One buffer holds the address being visited: a step is appended to its
// level's prefix and cut off again, so a record costs no string of its own.
// A row `wanted` refuses gets no address at all.
void Walk(const TKIVArr &level, QString &path, bool top, const TWanted *wanted, const TVisit &visit)
{
    const qsizetype prefix = path.size();
    for (const TNumbered &n : Numbered(level)) {
        const bool row = IsRow(*n.Rec);
        if (row && wanted && !(*wanted)(*n.Rec))
            continue;
        path.truncate(prefix);
        AppendStep(path, n, top);
        if (row)
            visit(path, *n.Rec);
        else if (const TKIVArr *below = Level(*n.Rec))
            Walk(*below, path, false, wanted, visit);
    }
    path.truncate(prefix);
}

// The records on the way from `level` down to `target`, each as its level
// and its index there; false when `target` is not among or below the
// level's records. Numbers no level: only the steps taken are named.
using TChain = std::vector<std::pair<const TKIVArr *, size_t>>;
bool ChainTo(const TKIVArr &level, const TKIVRec &target, TChain &chain)
{
    for (size_t i = 0; i < level.size(); ++i) {
        const TKIVRec &rec = level[i];
        if (!IsAddressable(rec))
            continue;
        if (&rec == &target) {
            chain.emplace_back(&level, i);
            return true;
        }
        const TKIVArr *below = IsRow(rec) ? nullptr : Level(rec);
        if (!below)
            continue;
        chain.emplace_back(&level, i);
        if (ChainTo(*below, target, chain))
            return true;
        chain.pop_back();
    }
    return false;
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

struct TStep {
    QByteArray Name;
    int Index = 0;  // 0: no #N given
    bool Encodable = true;  // false: a character no Windows-1252 name holds
};

// Splits an address into its steps; none, with `error` set, when malformed.
std::optional<std::vector<TStep>> ParseAddress(const QString &address, QString &error)
{
    std::vector<TStep> steps(1);
    const qsizetype n = address.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = address.at(i);
        TStep &step = steps.back();
        if (c == u'/') {
            steps.emplace_back();
        } else if (c == u'\\') {
            const QChar e = i + 1 < n ? address.at(i + 1) : QChar();
            if (e == u'/' || e == u'#' || e == u'\\' || e == u'=') {
                step.Name.append(char(e.unicode()));
                ++i;
            } else if (e == u'x' && i + 3 < n && IsHexDigit(address.at(i + 2)) && IsHexDigit(address.at(i + 3))) {
                step.Name.append(char(address.mid(i + 2, 2).toInt(nullptr, 16)));
                i += 3;
            } else {
                error = QStringLiteral("bad escape '%1' at position %2").arg(address.mid(i, 4)).arg(i + 1);
                return std::nullopt;
            }
        } else if (c == u'#') {
            qsizetype end = i + 1;
            while (end < n && address.at(end).isDigit() && address.at(end).unicode() < 128)
                ++end;
            bool ok = false;
            const int index = address.mid(i + 1, end - i - 1).toInt(&ok);
            if (!ok || index < 1 || (end < n && address.at(end) != u'/')) {
                error = QStringLiteral("'#' at position %1 must be followed by a number from 1 (escape a '#' "
                                       "of a name as '\\#')")
                            .arg(i + 1);
                return std::nullopt;
            }
            step.Index = index;
            i = end - 1;
        } else {
            const std::optional<QByteArray> byte = ToWin1252(QString(c));
            if (byte)
                step.Name.append(*byte);
            else
                step.Encodable = false;
        }
    }
    return steps;
}

}  // namespace

QString EscapeAddressStep(const QByteArray &name)
{
    QString out;
    out.reserve(name.size());
    AppendEscapedStep(out, name);
    return out;
}

QString AddressStep(const TKIVArr &level, size_t index)
{
    const QByteArray &name = level[index].Name;
    int before = 0;
    int count = 1;
    for (size_t i = 0; i < level.size(); ++i)
        if (i != index && level[i].Name == name && IsAddressable(level[i])) {
            ++count;
            before += i < index;
        }
    return Step(name, before + 1, count);
}

bool IsAddressRow(const TKIVRec &rec)
{
    return IsRow(rec);
}
bool IsAddressNode(const TKIVRec &rec)
{
    return IsNode(rec);
}
const TKIVArr *TopAddressLevel(const TKIVArr &root)
{
    return TopLevel(root);
}
const TKIVArr *AddressLevel(const TKIVRec &node)
{
    return IsNode(node) ? Level(node) : nullptr;
}

void ForEachAddress(const TKIVArr &root, const TVisit &visit)
{
    QString path;
    if (const TKIVArr *level = TopLevel(root))
        Walk(*level, path, true, nullptr, visit);
}

void ForEachAddress(const TKIVArr &root, const TWanted &wanted, const TVisit &visit)
{
    QString path;
    if (const TKIVArr *level = TopLevel(root))
        Walk(*level, path, true, &wanted, visit);
}

QString AddressOf(const TKIVArr &root, const TKIVRec &rec)
{
    const TKIVArr *level = TopLevel(root);
    TChain chain;
    if (!level || !ChainTo(*level, rec, chain))
        return QString();
    QString path;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i > 0)
            path += QLatin1Char('/');
        path += AddressStep(*chain[i].first, chain[i].second);
    }
    return path;
}

namespace {

// The records of a level found by scanning it.
class TScan : public TNameLookup {
public:
    int Count(const TKIVArr &level, const QByteArray &name) override
    {
        Fill(level, name);
        return int(m_matches.size());
    }
    const TKIVRec *At(const TKIVArr &level, const QByteArray &name, int index) override
    {
        Fill(level, name);
        return m_matches[size_t(index)];
    }

private:
    void Fill(const TKIVArr &level, const QByteArray &name)
    {
        if (m_level == &level && m_name == name)
            return;
        m_level = &level;
        m_name = name;
        m_matches.clear();
        for (const TKIVRec &rec : level)
            if (IsAddressable(rec) && rec.Name == name)
                m_matches.push_back(&rec);
    }

    const TKIVArr *m_level = nullptr;
    QByteArray m_name;
    std::vector<const TKIVRec *> m_matches;
};

}  // namespace

TResolvedAddress ResolveAddress(const TKIVArr &root, const QString &address)
{
    TScan scan;
    return ResolveAddress(root, address, scan);
}

bool IsAddressRecord(const TKIVRec &rec)
{
    return IsAddressable(rec);
}

TResolvedAddress ResolveAddress(const TKIVArr &root, const QString &address, TNameLookup &lookup)
{
    TResolvedAddress result;
    if (address.isEmpty()) {
        result.Error = TAddressError::Malformed;
        result.Message = QStringLiteral("an empty address");
        return result;
    }
    const std::optional<std::vector<TStep>> steps = ParseAddress(address, result.Message);
    if (!steps) {
        result.Error = TAddressError::Malformed;
        result.Message = QStringLiteral("malformed address '%1': %2").arg(address, result.Message);
        return result;
    }

    const TKIVArr *level = TopLevel(root);
    QString resolved;  // the canonical address of the steps taken so far
    for (size_t s = 0; s < steps->size(); ++s) {
        const TStep &step = (*steps)[s];
        const bool last = s + 1 == steps->size();
        const QString *prefix = s == 0 ? nullptr : &resolved;
        const int count = level && step.Encodable ? lookup.Count(*level, step.Name) : 0;
        if (count == 0 || step.Index > count) {
            result.Error = TAddressError::Missing;
            const QString where = prefix ? QStringLiteral("in '%1'").arg(*prefix) : QStringLiteral("at the top");
            result.Message = count == 0 ? QStringLiteral("no property '%1': nothing named '%2' %3")
                                              .arg(address, EscapeAddressStep(step.Name), where)
                                        : QStringLiteral("no property '%1': only %2 named '%3' %4")
                                              .arg(address)
                                              .arg(count)
                                              .arg(EscapeAddressStep(step.Name), where);
            return result;
        }
        if (step.Index == 0 && count > 1) {
            QStringList choices;
            for (int k = 1; k <= count; ++k)
                choices.append(Join(prefix, Step(step.Name, k, count)));
            result.Error = TAddressError::Ambiguous;
            result.Message = QStringLiteral("ambiguous address '%1': %2 records are named so; choose one of: %3")
                                 .arg(address)
                                 .arg(count)
                                 .arg(choices.join(QLatin1String(", ")));
            return result;
        }
        const int index = step.Index == 0 ? 1 : step.Index;
        const TKIVRec &rec = *lookup.At(*level, step.Name, index - 1);
        resolved = Join(prefix, Step(step.Name, index, count));
        if (last) {
            result.Record = &rec;
            return result;
        }
        if (!IsNode(rec)) {
            result.Error = TAddressError::Missing;
            result.Message = QStringLiteral("no property '%1': '%2' holds no nested block").arg(address, resolved);
            return result;
        }
        level = Level(rec);
    }
    return result;
}

}  // namespace kivee
