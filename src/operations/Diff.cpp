#include "Diff.h"

#include "Address.h"

#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

namespace kivee {

namespace {

// One addressable record of a level, with its address and its place among
// the records of its name.
struct TItem {
    const TKIVRec *Rec;
    QString Address;
    int Occurrence;  // 1-based, among the level's rows (or nodes) of its name
};

// Rows match rows and nodes nodes: a row that became a node is two records.
// For each name, the counts (or the records) of the rows and of the nodes.
template <typename T> using TByKind = QHash<QByteArray, std::array<T, 2>>;

int KindOf(const TKIVRec &rec)
{
    return IsAddressNode(rec) ? 1 : 0;
}

std::vector<TItem> Items(const TKIVArr *level, const QString *prefix)
{
    std::vector<TItem> items;
    if (!level)
        return items;
    // Per name: how many records carry it, how many are passed, and of those
    // how many rows and nodes.
    struct TCounts {
        int All = 0;
        int Seen = 0;
        int SeenOfKind[2] = {0, 0};
    };
    QHash<QByteArray, TCounts> counts;
    counts.reserve(qsizetype(level->size()));
    for (const TKIVRec &rec : *level)
        if (IsAddressRow(rec) || IsAddressNode(rec))
            ++counts[rec.Name].All;
    items.reserve(level->size());
    for (const TKIVRec &rec : *level) {
        if (!IsAddressRow(rec) && !IsAddressNode(rec))
            continue;
        TCounts &c = counts[rec.Name];
        const int k = ++c.Seen;
        QString step = EscapeAddressStep(rec.Name);
        if (c.All > 1)
            step += QLatin1Char('#') + QString::number(k);
        items.push_back({&rec, prefix ? *prefix + QLatin1Char('/') + step : step, ++c.SeenOfKind[KindOf(rec)]});
    }
    return items;
}

// The records of a level no address names (esbin, nameless values, nested
// blocks with nothing to list), in file order.
std::vector<const TKIVRec *> Unlisted(const TKIVArr *level)
{
    std::vector<const TKIVRec *> out;
    if (level)
        for (const TKIVRec &rec : *level)
            if (!IsAddressRow(rec) && !IsAddressNode(rec))
                out.push_back(&rec);
    return out;
}

int CountRows(const TKIVArr *level)
{
    int n = 0;
    if (level)
        for (const TKIVRec &rec : *level)
            n += IsAddressRow(rec) ? 1 : IsAddressNode(rec) ? CountRows(AddressLevel(rec)) : 0;
    return n;
}

// The block record a node's or the root's records begin with, if any.
const TKIVRec *Header(const TKIVArr *records)
{
    return records && !records->empty() && IsBlockRecord(records->front()) ? &records->front() : nullptr;
}

QString Quoted(const QByteArray &bytes)
{
    return QLatin1Char('\'') + VisibleText(bytes) + QLatin1Char('\'');
}

QString BlockTitle(const TKIVRec &rec)
{
    if (const std::optional<TBlockName> block = ParseBlockName(rec.Name))
        return QString::fromLatin1(BlockTagText(block->Tag)) + QStringLiteral(" v")
            + VisibleText(QByteArray(1, block->Version));
    return Quoted(rec.Name);
}

// Bytes that differ between two payloads of one size, leaving out the
// ranges `skip` names (those the rows below show already).
int DifferingBytes(const QByteArray &a, const QByteArray &b, bool skipDerived)
{
    int n = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (skipDerived && (i < 28 || (i >= AttribsAgeOffset && i < AttribsAgeOffset + 4)))
            continue;
        n += a.at(i) != b.at(i);
    }
    return n;
}

// What differs in two block records' headers and payloads, for people; empty
// when nothing does that the rows below do not show.
QStringList HeaderDifferences(const TKIVRec *a, const TKIVRec *b)
{
    QStringList out;
    if (!a || !b) {
        if (a || b)
            out.append(QStringLiteral("block %1 only in %2")
                           .arg(BlockTitle(a ? *a : *b), a ? QStringLiteral("A") : QStringLiteral("B")));
        return out;
    }
    if (a->Name != b->Name)
        out.append(QStringLiteral("block %1 -> %2").arg(BlockTitle(*a), BlockTitle(*b)));
    if (a->Value == b->Value)
        return out;
    const std::optional<TBlockName> name = ParseBlockName(a->Name);
    const bool entity = name && name->Tag == TBlockTag::Entity;
    const bool attribs = name && name->Tag == TBlockTag::Attribs && a->Kind == TRecordKind::Block;
    if (entity) {
        out.append(QStringLiteral("entity type %1 -> %2").arg(Quoted(a->Value), Quoted(b->Value)));
    } else if (a->Value.size() != b->Value.size()) {
        out.append(QStringLiteral("%1 payload of %2 -> %3 bytes")
                       .arg(BlockTitle(*a))
                       .arg(a->Value.size())
                       .arg(b->Value.size()));
    } else if (const int n = DifferingBytes(a->Value, b->Value, attribs)) {
        out.append(QStringLiteral("%1 payload: %2 %3 differ")
                       .arg(BlockTitle(*a))
                       .arg(n)
                       .arg(QLatin1String(n == 1 ? "byte" : "bytes")));
    }
    return out;
}

// What differs among the unlisted records of a level, for people.
QStringList UnlistedDifferences(const TKIVArr *a, const TKIVArr *b)
{
    const std::vector<const TKIVRec *> ua = Unlisted(a);
    const std::vector<const TKIVRec *> ub = Unlisted(b);
    QStringList out;
    const size_t common = std::min(ua.size(), ub.size());
    for (size_t i = 0; i < common; ++i)
        if (!SameRecord(*ua[i], *ub[i]))
            out.append(ua[i]->Name == ub[i]->Name
                           ? QStringLiteral("unlisted record %1 differs").arg(Quoted(ua[i]->Name))
                           : QStringLiteral("unlisted record %1 -> %2").arg(Quoted(ua[i]->Name), Quoted(ub[i]->Name)));
    for (size_t i = common; i < ua.size(); ++i)
        out.append(QStringLiteral("unlisted record %1 only in A").arg(Quoted(ua[i]->Name)));
    for (size_t i = common; i < ub.size(); ++i)
        out.append(QStringLiteral("unlisted record %1 only in B").arg(Quoted(ub[i]->Name)));
    return out;
}

// For each unlisted record of a level, in file order, the index (among the
// level's listed records) of the nearest listed record before it that both
// trees hold, or -1.
std::vector<int> UnlistedAfter(const TKIVArr *level, const std::vector<bool> &held)
{
    std::vector<int> out;
    int listed = 0;
    int last = -1;
    if (level)
        for (const TKIVRec &rec : *level) {
            if (IsAddressRow(rec) || IsAddressNode(rec)) {
                if (held[size_t(listed)])
                    last = listed;
                ++listed;
            } else {
                out.push_back(last);
            }
        }
    return out;
}

// Unlisted records that are the same in both levels but follow another
// record of the two in B than in A (`match`: A's listed records to B's).
QStringList UnlistedPlaces(const TKIVArr *a, const TKIVArr *b, const std::vector<int> &match,
                           const std::vector<bool> &matchedB)
{
    const std::vector<const TKIVRec *> ua = Unlisted(a);
    const std::vector<const TKIVRec *> ub = Unlisted(b);
    if (ua.empty() || ub.empty())
        return {};
    std::vector<bool> matchedA(match.size());
    for (size_t i = 0; i < match.size(); ++i)
        matchedA[i] = match[i] >= 0;
    const std::vector<int> afterA = UnlistedAfter(a, matchedA);
    const std::vector<int> afterB = UnlistedAfter(b, matchedB);
    QStringList out;
    for (size_t i = 0; i < std::min(ua.size(), ub.size()); ++i) {
        const int expected = afterA[i] < 0 ? -1 : match[size_t(afterA[i])];
        if (expected != afterB[i] && SameRecord(*ua[i], *ub[i]))
            out.append(QStringLiteral("unlisted record %1 moved among the listed records").arg(Quoted(ua[i]->Name)));
    }
    return out;
}

class TDiffer {
public:
    explicit TDiffer(std::vector<TDiffEntry> &out) : m_out(out) { }

    // One level: the records below the node `nodeA` of A and `nodeB` of B
    // (null: the top level).
    void Level(const TKIVArr *a, const TKIVArr *b, const TItem *nodeA, const TItem *nodeB)
    {
        const std::vector<TItem> itemsA = Items(a, nodeA ? &nodeA->Address : nullptr);
        const std::vector<TItem> itemsB = Items(b, nodeB ? &nodeB->Address : nullptr);

        // B's items of each name and kind, in order: a row matches a row, a
        // node a node.
        TByKind<std::vector<int>> byName;
        for (size_t j = 0; j < itemsB.size(); ++j)
            byName[itemsB[j].Rec->Name][size_t(KindOf(*itemsB[j].Rec))].push_back(int(j));
        std::vector<int> match(itemsA.size(), -1);
        std::vector<bool> matched(itemsB.size(), false);
        bool reordered = false;
        int last = -1;
        for (size_t i = 0; i < itemsA.size(); ++i) {
            const auto found = byName.constFind(itemsA[i].Rec->Name);
            if (found == byName.cend())
                continue;
            const std::vector<int> &ofKind = (*found)[size_t(KindOf(*itemsA[i].Rec))];
            if (size_t(itemsA[i].Occurrence) > ofKind.size())
                continue;
            const int j = ofKind[size_t(itemsA[i].Occurrence - 1)];
            match[i] = j;
            matched[size_t(j)] = true;
            reordered = reordered || j < last;
            last = j;
        }

        if (reordered)
            Block(TDiffKind::Reordered, nodeA, nodeB, QStringLiteral("the same records in another order"));
        for (const QString &detail : UnlistedDifferences(a, b))
            Block(TDiffKind::BlockChanged, nodeA, nodeB, detail);
        for (const QString &detail : UnlistedPlaces(a, b, match, matched))
            Block(TDiffKind::BlockChanged, nodeA, nodeB, detail);

        size_t nextB = 0;
        for (size_t i = 0; i < itemsA.size(); ++i) {
            if (match[i] < 0) {
                OnlyIn(itemsA[i], true);
                continue;
            }
            const size_t j = size_t(match[i]);
            for (; nextB < j; ++nextB)
                if (!matched[nextB])
                    OnlyIn(itemsB[nextB], false);
            nextB = std::max(nextB, j + 1);
            Pair(itemsA[i], itemsB[j]);
        }
        for (; nextB < itemsB.size(); ++nextB)
            if (!matched[nextB])
                OnlyIn(itemsB[nextB], false);
    }

    // A node's or the root's own records: the property holding the block and
    // the block record its records begin with.
    void Headers(const TKIVArr *a, const TKIVArr *b, const TItem *nodeA, const TItem *nodeB)
    {
        for (const QString &detail : HeaderDifferences(Header(a), Header(b)))
            Block(TDiffKind::BlockChanged, nodeA, nodeB, detail);
    }

private:
    // A difference of a node as a whole (or of the top level, the nodes null).
    void Block(TDiffKind kind, const TItem *nodeA, const TItem *nodeB, const QString &detail)
    {
        TDiffEntry e;
        e.Kind = kind;
        if (nodeA && nodeB) {
            e.Address = nodeA->Address;
            if (nodeB->Address != nodeA->Address)
                e.OtherAddress = nodeB->Address;
            e.A = nodeA->Rec;
            e.B = nodeB->Rec;
        }
        e.Detail = detail;
        m_out.push_back(std::move(e));
    }

    static void SetRowA(TDiffEntry &e, const TKIVRec &rec)
    {
        e.A = &rec;
        e.TypeA = rec.ValueType;
        e.TextA = FromWin1252(FormatValue(rec));
        e.ValueA = rec.Value;
    }
    static void SetRowB(TDiffEntry &e, const TKIVRec &rec)
    {
        e.B = &rec;
        e.TypeB = rec.ValueType;
        e.TextB = FromWin1252(FormatValue(rec));
        e.ValueB = rec.Value;
    }

    void OnlyIn(const TItem &item, bool inA)
    {
        TDiffEntry e;
        e.Address = item.Address;
        const TKIVRec &rec = *item.Rec;
        if (IsAddressRow(rec)) {
            e.Kind = inA ? TDiffKind::OnlyInA : TDiffKind::OnlyInB;
            inA ? SetRowA(e, rec) : SetRowB(e, rec);
        } else {
            e.Kind = inA ? TDiffKind::BlockOnlyInA : TDiffKind::BlockOnlyInB;
            (inA ? e.A : e.B) = &rec;
            e.Properties = CountRows(AddressLevel(rec));
        }
        m_out.push_back(std::move(e));
    }

    void Pair(const TItem &a, const TItem &b)
    {
        // Matched by kind: both rows or both nodes.
        const bool rowA = IsAddressRow(*a.Rec);
        if (!rowA) {
            if (a.Rec->ValueType != b.Rec->ValueType || a.Rec->Value != b.Rec->Value)
                Block(TDiffKind::BlockChanged, &a, &b,
                      QStringLiteral("the property holding the block: type %1 -> %2")
                          .arg(a.Rec->ValueType)
                          .arg(b.Rec->ValueType));
            Headers(a.Rec->Children.get(), b.Rec->Children.get(), &a, &b);
            Level(AddressLevel(*a.Rec), AddressLevel(*b.Rec), &a, &b);
            return;
        }
        const bool typeChanged = a.Rec->ValueType != b.Rec->ValueType;
        if (!typeChanged && a.Rec->Value == b.Rec->Value)
            return;
        TDiffEntry e;
        e.Kind = typeChanged ? TDiffKind::TypeChanged : TDiffKind::Changed;
        e.Address = a.Address;
        if (a.Address != b.Address)
            e.OtherAddress = b.Address;
        SetRowA(e, *a.Rec);
        SetRowB(e, *b.Rec);
        m_out.push_back(std::move(e));
    }

    std::vector<TDiffEntry> &m_out;
};

bool SameLevel(const TKIVArr &a, const TKIVArr &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameRecord(a[i], b[i]))
            return false;
    return true;
}

}  // namespace

bool SameRecord(const TKIVRec &a, const TKIVRec &b)
{
    if (a.Name != b.Name || a.Value != b.Value || a.ValueType != b.ValueType || a.Kind != b.Kind
        || bool(a.Children) != bool(b.Children))
        return false;
    return !a.Children || SameLevel(*a.Children, *b.Children);
}

TTreeDiff DiffTrees(const TKIVArr &a, const TKIVArr &b)
{
    TTreeDiff diff;
    TDiffer differ(diff.Entries);
    differ.Headers(&a, &b, nullptr, nullptr);
    differ.Level(TopAddressLevel(a), TopAddressLevel(b), nullptr, nullptr);
    // Whatever the walk above does not see (records beside the entity block,
    // blocks hung below a row) still makes the trees differ.
    if (diff.Entries.empty() && !SameLevel(a, b)) {
        TDiffEntry e;
        e.Kind = TDiffKind::BlockChanged;
        e.Detail = QStringLiteral("records no address names differ");
        diff.Entries.push_back(std::move(e));
    }
    return diff;
}

}  // namespace kivee
