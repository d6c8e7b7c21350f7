#include "ShapeChange.h"

#include "Address.h"
#include "Diff.h"
#include "TreeEdit.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace kivee {

namespace {

bool Listed(const TKIVRec &rec)
{
    return IsAddressRow(rec) || IsAddressNode(rec);
}

// The indexes of a level's listed records.
std::vector<size_t> ListedOf(const TKIVArr &level)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < level.size(); ++i)
        if (Listed(level[i]))
            out.push_back(i);
    return out;
}

bool SameChildren(const TKIVRec &a, const TKIVRec &b)
{
    if (!a.Children || !b.Children)
        return !a.Children && !b.Children;
    const TKIVArr &ca = *a.Children;
    const TKIVArr &cb = *b.Children;
    if (ca.size() != cb.size())
        return false;
    for (size_t i = 0; i < ca.size(); ++i)
        if (!SameRecord(ca[i], cb[i]))
            return false;
    return true;
}

bool SameButName(const TKIVRec &a, const TKIVRec &b)
{
    return a.ValueType == b.ValueType && a.Kind == b.Kind && a.Value == b.Value && SameChildren(a, b);
}

// Positions (in `seq`) of one longest strictly increasing subsequence.
std::vector<bool> LongestRising(const std::vector<int> &seq)
{
    std::vector<size_t> tails;  // positions of the smallest tail of each length
    std::vector<size_t> previous(seq.size(), SIZE_MAX);
    for (size_t i = 0; i < seq.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                         [&seq](size_t t, int value) { return seq[t] < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> keep(seq.size(), false);
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i])
        keep[i] = true;
    return keep;
}

// The address of a record of a level: the level's address, its escaped name
// and #N where more than one record of the level carries the name.
QString AddressIn(const QString &level, const QString &escapedName, int index, int count)
{
    QString out = level;
    if (!out.isEmpty())
        out += QLatin1Char('/');
    out += escapedName;
    if (count > 1) {
        out += QLatin1Char('#');
        out += QString::number(index);
    }
    return out;
}

// The ranks of records among those of their name, as records come and go:
// every place a record of a name takes in a level (in the level's order) is a
// slot of that name, present or not; a record's #N is the count of present
// slots of its name up to its own. A Fenwick tree per name keeps the counts.
class TNameRanks {
public:
    // `names[s]`: the name id of slot s; `order`: the slots in level order.
    TNameRanks(const std::vector<int> &names, const std::vector<size_t> &order, size_t nameCount)
        : m_name(names), m_within(names.size()), m_offset(nameCount + 1, 0), m_present(nameCount, 0)
    {
        std::vector<int> sizes(nameCount, 0);
        for (const size_t slot : order)
            m_within[slot] = size_t(sizes[size_t(names[slot])]++);
        for (size_t n = 0; n < nameCount; ++n)
            m_offset[n + 1] = m_offset[n] + size_t(sizes[n]);
        m_tree.assign(m_offset.back(), 0);
    }

    void Set(size_t slot, int delta)
    {
        const size_t name = size_t(m_name[slot]);
        m_present[name] += delta;
        int *tree = m_tree.data() + m_offset[name];
        const size_t size = m_offset[name + 1] - m_offset[name];
        for (size_t i = m_within[slot] + 1; i <= size; i += i & (~i + 1))
            tree[i - 1] += delta;
    }
    // The present slots of the slot's name up to and with it, and all of them.
    int Rank(size_t slot) const
    {
        const size_t name = size_t(m_name[slot]);
        const int *tree = m_tree.data() + m_offset[name];
        int sum = 0;
        for (size_t i = m_within[slot] + 1; i > 0; i -= i & (~i + 1))
            sum += tree[i - 1];
        return sum;
    }
    int Count(size_t slot) const { return m_present[size_t(m_name[slot])]; }

private:
    std::vector<int> m_name;
    std::vector<size_t> m_within;  // the slot's index among its name's slots
    std::vector<size_t> m_offset;  // each name's part of m_tree
    std::vector<int> m_tree;
    std::vector<int> m_present;
};

// Makes the shape changes of one level and then of the levels below. No tree
// is changed: each change's addresses are worked out from counts of names, as
// the level stands after the changes before it, so a level of n records
// costs n log n.
class TShapeMaker {
public:
    explicit TShapeMaker(std::vector<TShapeChange> &out) : m_out(out) { }

    // The records of A's level `w` made like `b`'s; `level` is the address
    // both have once the levels above are made like B's.
    void Level(const TKIVArr &w, const TKIVArr &b, const QString &level)
    {
        const std::vector<size_t> lw = ListedOf(w);
        const std::vector<size_t> lb = ListedOf(b);
        // Names as ids, and keys (name and kind: rows match rows, nodes
        // nodes) as twice the name's id, and one more for a node.
        m_nameIds.clear();
        m_escaped.clear();
        m_nameIds.reserve(qsizetype(std::max(lw.size(), lb.size())));
        std::vector<int> wName(lw.size());
        std::vector<int> wKey(lw.size());
        std::vector<int> bName(lb.size());
        std::vector<int> bKey(lb.size());
        for (size_t p = 0; p < lw.size(); ++p) {
            wName[p] = NameId(w[lw[p]].Name);
            wKey[p] = 2 * wName[p] + (IsAddressNode(w[lw[p]]) ? 1 : 0);
        }
        for (size_t j = 0; j < lb.size(); ++j) {
            bName[j] = NameId(b[lb[j]].Name);
            bKey[j] = 2 * bName[j] + (IsAddressNode(b[lb[j]]) ? 1 : 0);
        }
        const size_t names = m_escaped.size();
        const size_t keys = 2 * names;
        std::vector<int> countB(keys, 0);
        std::vector<int> rankB(lb.size());
        for (size_t j = 0; j < lb.size(); ++j)
            rankB[j] = ++countB[size_t(bKey[j])];
        std::vector<int> countW(keys, 0);
        std::vector<int> countWName(names, 0);
        for (size_t p = 0; p < lw.size(); ++p) {
            ++countW[size_t(wKey[p])];
            ++countWName[size_t(wName[p])];
        }

        // Renamed: records at one place that match nothing, alike but for
        // the name. A rename changes the counts the places after it see.
        {
            std::vector<int> before(keys, 0);
            std::vector<int> beforeName(names, 0);
            for (size_t p = 0; p < lw.size(); ++p) {
                if (p < lb.size()) {
                    const bool matched = before[size_t(wKey[p])] + 1 <= countB[size_t(wKey[p])];
                    const bool bMatched = rankB[p] <= countW[size_t(bKey[p])];
                    // Renamed, it is the record of its new name it stands for in B.
                    const bool matchesThen = before[size_t(bKey[p])] + 1 == rankB[p];
                    const TKIVRec &rec = w[lw[p]];
                    const TKIVRec &to = b[lb[p]];
                    if (!matched && !bMatched && matchesThen && SameButName(rec, to)) {
                        const size_t n = size_t(wName[p]);
                        TShapeChange &c = Emit(TShapeKind::Renamed,
                                               AddressIn(level, m_escaped[n], beforeName[n] + 1, countWName[n]), level);
                        c.Record = DetachedCopy(rec);
                        c.NewName = QByteArray(to.Name.constData(), to.Name.size());
                        --countW[size_t(wKey[p])];
                        --countWName[n];
                        wKey[p] = bKey[p];
                        wName[p] = bName[p];
                        ++countW[size_t(wKey[p])];
                        ++countWName[size_t(wName[p])];
                    }
                }
                ++before[size_t(wKey[p])];
                ++beforeName[size_t(wName[p])];
            }
        }

        // The match as the names now stand: the k-th of a key in w with the
        // k-th of that key in b.
        std::vector<std::vector<int>> bOfKey(keys);
        for (size_t j = 0; j < lb.size(); ++j)
            bOfKey[size_t(bKey[j])].push_back(int(j));
        std::vector<int> match(lw.size(), -1);
        {
            std::vector<int> seen(keys, 0);
            for (size_t p = 0; p < lw.size(); ++p) {
                const size_t k = size_t(seen[size_t(wKey[p])]++);
                if (k < bOfKey[size_t(wKey[p])].size())
                    match[p] = bOfKey[size_t(wKey[p])][k];
            }
        }

        // Removed: every record that matches nothing, first to last. Those
        // of a key are its last ones, so no removal changes another match.
        std::vector<size_t> present;  // positions in lw of the records kept
        {
            std::vector<int> beforeName(names, 0);  // present records so far
            std::optional<size_t> last;  // the last present record, and its #N
            int lastRank = 0;
            for (size_t p = 0; p < lw.size(); ++p) {
                const size_t n = size_t(wName[p]);
                if (match[p] >= 0) {
                    last = p;
                    lastRank = ++beforeName[n];
                    present.push_back(p);
                    continue;
                }
                TShapeChange &c =
                    Emit(TShapeKind::Removed, AddressIn(level, m_escaped[n], beforeName[n] + 1, countWName[n]), level);
                if (last) {
                    const size_t ln = size_t(wName[*last]);
                    c.After = AddressIn(level, m_escaped[ln], lastRank, countWName[ln]);
                }
                if (p + 1 < lw.size()) {
                    const size_t nn = size_t(wName[p + 1]);
                    c.Before = AddressIn(level, m_escaped[nn], beforeName[nn] + (nn == n ? 1 : 0) + 1, countWName[nn]);
                }
                c.Record = DetachedCopy(w[lw[p]]);
                --countWName[n];
            }
        }

        Places(b, lb, bName, present, match, level);

        // The levels below the nodes both hold, in B's order.
        std::vector<int> wOf(lb.size(), -1);
        for (const size_t p : present)
            wOf[size_t(match[p])] = int(p);
        std::vector<int> countBName(names, 0);
        for (size_t j = 0; j < lb.size(); ++j)
            ++countBName[size_t(bName[j])];
        std::vector<int> seenBName(names, 0);
        std::vector<std::pair<size_t, QString>> below;
        for (size_t j = 0; j < lb.size(); ++j) {
            const size_t n = size_t(bName[j]);
            const int index = ++seenBName[n];
            if (wOf[j] < 0 || !IsAddressNode(b[lb[j]]))
                continue;
            below.emplace_back(j, AddressIn(level, m_escaped[n], index, countBName[n]));
        }
        for (const auto &[j, address] : below) {
            const TKIVArr *from = AddressLevel(w[lw[size_t(wOf[j])]]);
            const TKIVArr *to = AddressLevel(b[lb[j]]);
            if (from && to)
                Level(*from, *to, address);
        }
    }

private:
    TShapeChange &Emit(TShapeKind kind, const QString &address, const QString &level)
    {
        TShapeChange &c = m_out.emplace_back();
        c.Kind = kind;
        c.Address = address;
        c.Level = level;
        return c;
    }

    int NameId(const QByteArray &name)
    {
        auto it = m_nameIds.constFind(name);
        if (it == m_nameIds.cend()) {
            it = m_nameIds.insert(name, int(m_escaped.size()));
            m_escaped.push_back(EscapeAddressStep(name));
        }
        return *it;
    }

    // Adds and moves, in B's order: each record goes after its predecessor
    // in B, which is in place by then; the fewest records move (those off
    // one longest run of records already in B's order).
    //
    // While they are made, a level reads: the records placed after each
    // record that stays (after none: at the front), in B's order, then the
    // records not yet moved that stood after it. That order is known before
    // any change, so each record's places are slots in it.
    void Places(const TKIVArr &b, const std::vector<size_t> &lb, const std::vector<int> &bName,
                const std::vector<size_t> &present, const std::vector<int> &match, const QString &level)
    {
        std::vector<int> seq;
        seq.reserve(present.size());
        for (const size_t p : present)
            seq.push_back(match[p]);
        const std::vector<bool> keep = LongestRising(seq);
        std::vector<int> wOf(lb.size(), -1);  // the present record (index into seq) matching j
        std::vector<bool> stays(lb.size(), false);
        for (size_t t = 0; t < seq.size(); ++t) {
            wOf[size_t(seq[t])] = int(t);
            stays[size_t(seq[t])] = keep[t];
        }

        // Slots: one per present record (where it stands now), then one per
        // record of B that is placed. Each with its place in the order:
        // (the record that stays before it, or -1; 0 that record itself,
        // 1 placed, 2 not yet moved; index).
        struct TSlotKey {
            int Anchor;
            int Section;
            int Index;
            bool operator<(const TSlotKey &o) const
            {
                return std::tie(Anchor, Section, Index) < std::tie(o.Anchor, o.Section, o.Index);
            }
        };
        std::vector<TSlotKey> keys;
        std::vector<int> names;
        const size_t wSlots = seq.size();
        {
            int anchor = -1;
            for (size_t t = 0; t < seq.size(); ++t) {
                if (keep[t]) {
                    anchor = seq[t];
                    keys.push_back({anchor, 0, 0});
                } else {
                    keys.push_back({anchor, 2, int(t)});
                }
                names.push_back(bName[size_t(seq[t])]);
            }
        }
        std::vector<size_t> placedSlot(lb.size(), SIZE_MAX);
        {
            int anchor = -1;
            for (size_t j = 0; j < lb.size(); ++j) {
                if (stays[j]) {
                    anchor = int(j);
                    continue;
                }
                placedSlot[j] = keys.size();
                keys.push_back({anchor, 1, int(j)});
                names.push_back(bName[j]);
            }
        }
        std::vector<size_t> order(keys.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&keys](size_t x, size_t y) { return keys[x] < keys[y]; });
        TNameRanks ranks(names, order, m_escaped.size());
        for (size_t t = 0; t < wSlots; ++t)
            ranks.Set(t, 1);
        const auto addressOf = [&](size_t slot) {
            return AddressIn(level, m_escaped[size_t(names[slot])], ranks.Rank(slot), ranks.Count(slot));
        };
        // The first record after j (in B's order) that A's level holds: it
        // stays or has not moved yet.
        std::vector<int> nextHeld(lb.size() + 1, -1);
        for (size_t j = lb.size(); j-- > 0;)
            nextHeld[j] = wOf[j] >= 0 ? int(j) : nextHeld[j + 1];

        for (size_t j = 0; j < lb.size(); ++j) {
            if (stays[j])
                continue;
            const bool moved = wOf[j] >= 0;
            QString from;
            if (moved) {
                from = addressOf(size_t(wOf[j]));
                ranks.Set(size_t(wOf[j]), -1);
            }
            std::optional<QString> after;
            if (j > 0)
                after = addressOf(stays[j - 1] ? size_t(wOf[j - 1]) : placedSlot[j - 1]);
            std::optional<QString> before;
            if (const int next = nextHeld[j + 1]; next >= 0)
                before = addressOf(size_t(wOf[size_t(next)]));
            ranks.Set(placedSlot[j], 1);
            TShapeChange &c =
                Emit(moved ? TShapeKind::Moved : TShapeKind::Added, moved ? from : addressOf(placedSlot[j]), level);
            c.After = std::move(after);
            c.Before = std::move(before);
            if (!moved)
                c.Record = DetachedCopy(b[lb[j]]);
        }
    }

    std::vector<TShapeChange> &m_out;
    QHash<QByteArray, int> m_nameIds;
    std::vector<QString> m_escaped;  // each name id's escaped step
};

TShapeOutcome Conflict(TShapeResult result, const QString &message)
{
    return {result, QStringLiteral("conflict: ") + message};
}

TShapeOutcome PlaceGone()
{
    return Conflict(
        TShapeResult::PlaceGone,
        QStringLiteral("neither record beside its place is there (--force puts it at the end of its level)"));
}

TShapeOutcome AlreadyDone()
{
    return {TShapeResult::AlreadyDone, QString()};
}

// A record of a level held as a list, with a label that orders it: labels
// rise along the list, so the records of a name are kept in order by them.
struct TElem {
    TKIVRec Rec;
    quint64 Label = 0;
};
using TElems = std::list<TElem>;

// A level while changes are made in it: its records as a list, the listed
// ones indexed by name in the level's order.
struct TLevelList {
    TElems Records;
    QHash<QByteArray, std::vector<TElems::iterator>> Named;
};

// Labels are this far apart when a level is taken up or labelled again; a
// record put after another takes at most the run above it, so that records
// put one after another (as a patch puts them) leave room for many more.
constexpr quint64 LabelStep = quint64(1) << 32;
constexpr quint64 LabelRun = quint64(1) << 16;

bool BelowLabel(const TElems::iterator &e, quint64 label)
{
    return e->Label < label;
}

}  // namespace

std::vector<TShapeChange> ShapeChanges(const TKIVArr &a, const TKIVArr &b)
{
    std::vector<TShapeChange> out;
    const TKIVArr *top = TopAddressLevel(a);
    const TKIVArr *other = TopAddressLevel(b);
    if (top && other)
        TShapeMaker(out).Level(*top, *other, QString());
    return out;
}

struct TTreeChanger::TState : TNameLookup {
    explicit TState(TKIVArr &tree) : Tree(tree) { }

    TKIVArr &Tree;
    std::unordered_map<const TKIVArr *, std::unique_ptr<TLevelList>> Levels;
    // The record the last lookup gave, and its level.
    TElems::iterator Last;
    TLevelList *LastLevel = nullptr;

    // The level as a list, taken up from its array the first time.
    TLevelList &Held(const TKIVArr &level)
    {
        std::unique_ptr<TLevelList> &held = Levels[&level];
        if (!held) {
            held = std::make_unique<TLevelList>();
            TKIVArr &arr = const_cast<TKIVArr &>(level);
            quint64 label = 0;
            for (TKIVRec &rec : arr) {
                held->Records.push_back({std::move(rec), label += LabelStep});
                const TElems::iterator it = std::prev(held->Records.end());
                if (IsAddressRecord(it->Rec))
                    held->Named[it->Rec.Name].push_back(it);
            }
            arr.clear();
        }
        return *held;
    }

    // Whether a level is scanned rather than taken up as a list: while only
    // values change (a few lookups in a level cost less than its list), and
    // not once it has been looked up often.
    bool Scanned(const TKIVArr &level)
    {
        return !Hold && Levels.find(&level) == Levels.end() && ++Lookups[&level] <= ScansBeforeList;
    }

    int Count(const TKIVArr &level, const QByteArray &name) override
    {
        if (Scanned(level)) {
            ScanLevel = &level;
            ScanName = name;
            ScanMatches.clear();
            for (const TKIVRec &rec : level)
                if (IsAddressRecord(rec) && rec.Name == name)
                    ScanMatches.push_back(&rec);
            return int(ScanMatches.size());
        }
        ScanLevel = nullptr;
        const TLevelList &l = Held(level);
        const auto it = l.Named.constFind(name);
        return it == l.Named.cend() ? 0 : int(it->size());
    }

    const TKIVRec *At(const TKIVArr &level, const QByteArray &name, int index) override
    {
        // Asked right after Count, for the same level and name.
        if (ScanLevel == &level && ScanName == name) {
            LastLevel = nullptr;
            return ScanMatches[size_t(index)];
        }
        TLevelList &l = Held(level);
        Last = l.Named[name][size_t(index)];
        LastLevel = &l;
        return &Last->Rec;
    }

    // Shape changes take every level they reach up as a list; value changes
    // scan a level at first.
    bool Hold = true;
    static constexpr int ScansBeforeList = 16;
    std::unordered_map<const TKIVArr *, int> Lookups;
    const TKIVArr *ScanLevel = nullptr;
    QByteArray ScanName;
    std::vector<const TKIVRec *> ScanMatches;

    // The levels below `arr` and itself put back in their arrays: before
    // records are compared, copied or dropped whole.
    void Restore(TKIVArr &arr)
    {
        std::vector<TKIVArr *> pending{&arr};
        while (!pending.empty()) {
            TKIVArr *a = pending.back();
            pending.pop_back();
            if (const auto held = Levels.find(a); held != Levels.end()) {
                PutBack(*a, *held->second);
                Levels.erase(held);
            }
            for (TKIVRec &rec : *a)
                if (rec.Children)
                    pending.push_back(rec.Children.get());
        }
    }
    void RestoreBelow(TKIVRec &rec)
    {
        if (rec.Children)
            Restore(*rec.Children);
    }

    static void PutBack(TKIVArr &arr, TLevelList &l)
    {
        arr.reserve(l.Records.size());
        for (TElem &e : l.Records)
            arr.push_back(std::move(e.Rec));
    }

    void Finish()
    {
        for (auto &[arr, held] : Levels)
            PutBack(const_cast<TKIVArr &>(*arr), *held);
        Levels.clear();
    }

    // A label between the record's neighbours; false when there is no room.
    static bool Label(TLevelList &l, TElems::iterator it)
    {
        const quint64 low = it == l.Records.begin() ? 0 : std::prev(it)->Label;
        const TElems::iterator next = std::next(it);
        if (next == l.Records.end()) {
            if (low > std::numeric_limits<quint64>::max() - LabelStep)
                return false;
            it->Label = low + LabelStep;
            return true;
        }
        if (next->Label - low < 2)
            return false;
        it->Label = low + std::min((next->Label - low) / 2, LabelRun);
        return true;
    }
    static void Relabel(TLevelList &l)
    {
        quint64 label = 0;
        for (TElem &e : l.Records)
            e.Label = label += LabelStep;
    }
    static void Place(TLevelList &l, TElems::iterator it)
    {
        if (!Label(l, it))
            Relabel(l);
    }

    static void Index(TLevelList &l, TElems::iterator it)
    {
        if (!IsAddressRecord(it->Rec))
            return;
        std::vector<TElems::iterator> &named = l.Named[it->Rec.Name];
        named.insert(std::lower_bound(named.begin(), named.end(), it->Label, BelowLabel), it);
    }
    static void Unindex(TLevelList &l, TElems::iterator it)
    {
        const auto found = l.Named.find(it->Rec.Name);
        if (found == l.Named.end())
            return;
        std::vector<TElems::iterator> &named = *found;
        const auto at = std::lower_bound(named.begin(), named.end(), it->Label, BelowLabel);
        if (at != named.end() && *at == it)
            named.erase(at);
        if (named.empty())
            l.Named.erase(found);
    }

    // The listed record at `address` when it stands in `l`.
    std::optional<TElems::iterator> InLevel(TLevelList &l, const QString &address)
    {
        if (!ResolveAddress(Tree, address, *this).Record || LastLevel != &l)
            return std::nullopt;
        return Last;
    }

    // The level a change names: "" the top; none when it is not there.
    TLevelList *LevelNamed(const QString &address)
    {
        const TKIVArr *level = nullptr;
        if (address.isEmpty()) {
            level = TopAddressLevel(Tree);
        } else if (const TKIVRec *node = ResolveAddress(Tree, address, *this).Record) {
            level = AddressLevel(*node);
        }
        return level ? &Held(*level) : nullptr;
    }

    // Where a record added or moved into `l` goes: the record to put it
    // before (the end: last). `afterFound` tells whether its place was found
    // by the record before it. None when its place is gone.
    std::optional<TElems::iterator> PlaceIn(TLevelList &l, const TShapeChange &change, bool &afterFound)
    {
        afterFound = true;
        if (!change.After) {
            TElems::iterator it = l.Records.begin();
            while (it != l.Records.end() && !IsAddressRecord(it->Rec))
                ++it;
            return it;
        }
        if (const std::optional<TElems::iterator> after = InLevel(l, *change.After))
            return std::next(*after);
        afterFound = false;
        if (change.Before)
            if (const std::optional<TElems::iterator> before = InLevel(l, *change.Before))
                return *before;
        return std::nullopt;
    }

    // Whether the first listed record from `at` on is `rec` already.
    bool AlreadyThere(TLevelList &l, TElems::iterator at, const TKIVRec &rec)
    {
        while (at != l.Records.end() && !IsAddressRecord(at->Rec))
            ++at;
        if (at == l.Records.end())
            return false;
        RestoreBelow(at->Rec);
        return SameRecord(at->Rec, rec);
    }

    TShapeOutcome Add(const TShapeChange &change, bool force)
    {
        TLevelList *l = LevelNamed(change.Level);
        if (!l)
            return Conflict(TShapeResult::Missing,
                            QStringLiteral("the block %1 to add it to is not there").arg(change.Level));
        bool afterFound = false;
        const std::optional<TElems::iterator> at = PlaceIn(*l, change, afterFound);
        // A record that already stands where the patch puts it was added.
        if (at && afterFound && AlreadyThere(*l, *at, *change.Record))
            return AlreadyDone();
        if (!at && !force)
            return PlaceGone();
        const TElems::iterator it = l->Records.insert(at.value_or(l->Records.end()), {DetachedCopy(*change.Record), 0});
        Place(*l, it);
        Index(*l, it);
        return {};
    }

    TShapeOutcome Move(TLevelList &l, TElems::iterator it, const TShapeChange &change, bool force)
    {
        const TElems::iterator next = std::next(it);
        Unindex(l, it);
        TElems out;
        out.splice(out.begin(), l.Records, it);
        bool afterFound = false;
        const std::optional<TElems::iterator> at = PlaceIn(l, change, afterFound);
        if (!at && !force) {
            l.Records.splice(next, out, it);
            Index(l, it);
            return PlaceGone();
        }
        const TElems::iterator to = at.value_or(l.Records.end());
        l.Records.splice(to, out, it);
        // Put back where it was: its label still lies between its neighbours.
        const bool stayed = to == next;
        if (!stayed)
            Place(l, it);
        Index(l, it);
        return stayed ? AlreadyDone() : TShapeOutcome();
    }

    TShapeOutcome Rename(TLevelList &l, TElems::iterator it, const TShapeChange &change, bool force)
    {
        RestoreBelow(it->Rec);
        if (change.Record && !SameButName(it->Rec, *change.Record) && !force)
            return Conflict(TShapeResult::Differs,
                            QStringLiteral("the record differs from the one the patch renames (--force renames it)"));
        Unindex(l, it);
        it->Rec.Name = change.NewName;
        Index(l, it);
        return {};
    }

    // A record to rename that is not there: renamed already when its level
    // holds one record of the new name, alike but for the name.
    bool RenamedAlready(const TShapeChange &change)
    {
        QString address = change.Level;
        if (!address.isEmpty())
            address += QLatin1Char('/');
        address += EscapeAddressStep(change.NewName);
        if (!ResolveAddress(Tree, address, *this).Record)
            return false;
        const TElems::iterator it = Last;
        RestoreBelow(it->Rec);
        return !change.Record || SameButName(it->Rec, *change.Record);
    }

    TShapeOutcome Apply(const TShapeChange &change, bool force)
    {
        if (change.Kind == TShapeKind::Added)
            return Add(change, force);
        const TResolvedAddress resolved = ResolveAddress(Tree, change.Address, *this);
        if (!resolved.Record) {
            if (change.Kind == TShapeKind::Renamed && resolved.Error == TAddressError::Missing
                && RenamedAlready(change))
                return AlreadyDone();
            return Conflict(TShapeResult::Missing, resolved.Message);
        }
        TLevelList &l = *LastLevel;
        const TElems::iterator it = Last;
        switch (change.Kind) {
        case TShapeKind::Removed:
            RestoreBelow(it->Rec);
            if (change.Record && !SameRecord(it->Rec, *change.Record) && !force)
                return Conflict(
                    TShapeResult::Differs,
                    QStringLiteral("the record differs from the one the patch removes (--force removes it)"));
            Unindex(l, it);
            l.Records.erase(it);
            return {};
        case TShapeKind::Renamed:
            return Rename(l, it, change, force);
        case TShapeKind::Moved:
            return Move(l, it, change, force);
        case TShapeKind::Added:
            break;
        }
        return {};
    }
};

TTreeChanger::TTreeChanger(TKIVArr &tree) : m_state(std::make_unique<TState>(tree)) { }

TTreeChanger::~TTreeChanger()
{
    m_state->Finish();
}

TResolvedAddress TTreeChanger::Resolve(const QString &address)
{
    m_state->Hold = false;
    const TResolvedAddress resolved = ResolveAddress(m_state->Tree, address, *m_state);
    m_state->Hold = true;
    m_state->ScanLevel = nullptr;
    return resolved;
}

TShapeOutcome TTreeChanger::Apply(const TShapeChange &change, bool force)
{
    return m_state->Apply(change, force);
}

void TTreeChanger::Finish()
{
    m_state->Finish();
}

}  // namespace kivee
