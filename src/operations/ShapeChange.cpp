#include "ShapeChange.h"

#include "Address.h"
#include "Diff.h"
#include "TreeEdit.h"

#include <QHash>

#include <algorithm>
#include <cstdint>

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

// Rows match rows and nodes nodes: a row that became a node is two records.
QByteArray MatchKey(const TKIVRec &rec)
{
    return rec.Name + (IsAddressNode(rec) ? '\1' : '\0');
}

// For each listed record of `w`, the position among `b`'s listed records of
// the one it matches (the k-th of its name with the k-th), or -1.
std::vector<int> MatchLevel(const TKIVArr &w, const std::vector<size_t> &lw, const TKIVArr &b,
                            const std::vector<size_t> &lb)
{
    QHash<QByteArray, std::vector<int>> byKey;
    for (size_t j = 0; j < lb.size(); ++j)
        byKey[MatchKey(b[lb[j]])].push_back(int(j));
    QHash<QByteArray, size_t> seen;
    std::vector<int> match(lw.size(), -1);
    for (size_t p = 0; p < lw.size(); ++p) {
        const QByteArray key = MatchKey(w[lw[p]]);
        const size_t k = seen[key]++;
        const auto it = byKey.constFind(key);
        if (it != byKey.cend() && k < it->size())
            match[p] = (*it)[k];
    }
    return match;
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

TKIVArr *MutableLevel(TKIVRec &node)
{
    return const_cast<TKIVArr *>(AddressLevel(node));
}

class TShapeMaker {
public:
    TShapeMaker(TKIVArr &work, std::vector<TShapeChange> &out) : m_work(work), m_out(out) { }

    // One level of the work tree (A as changed so far) made like `b`'s, then
    // the levels below the nodes both hold.
    void Level(TKIVArr &w, const TKIVArr &b, const TKIVRec *node)
    {
        const QString level = node ? AddressOf(m_work, *node) : QString();
        Renames(w, b, level);
        Removes(w, b, level);
        Places(w, b, level);
        const std::vector<size_t> lw = ListedOf(w);
        const std::vector<size_t> lb = ListedOf(b);
        const std::vector<int> match = MatchLevel(w, lw, b, lb);
        for (size_t p = 0; p < lw.size(); ++p) {
            TKIVRec &rec = w[lw[p]];
            if (match[p] < 0 || !IsAddressNode(rec))
                continue;
            TKIVArr *below = MutableLevel(rec);
            const TKIVArr *other = AddressLevel(b[lb[size_t(match[p])]]);
            if (below && other)
                Level(*below, *other, &rec);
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

    std::optional<QString> AddressAt(const TKIVArr &w, const std::vector<size_t> &lw, size_t p) const
    {
        if (p >= lw.size())
            return std::nullopt;
        return AddressOf(m_work, w[lw[p]]);
    }

    void Renames(TKIVArr &w, const TKIVArr &b, const QString &level)
    {
        const std::vector<size_t> lb = ListedOf(b);
        std::vector<size_t> lw = ListedOf(w);
        for (size_t p = 0; p < lw.size() && p < lb.size(); ++p) {
            const std::vector<int> match = MatchLevel(w, lw, b, lb);
            const bool bMatched = std::find(match.begin(), match.end(), int(p)) != match.end();
            TKIVRec &rec = w[lw[p]];
            const TKIVRec &to = b[lb[p]];
            if (match[p] >= 0 || bMatched || !SameButName(rec, to))
                continue;
            TShapeChange &c = Emit(TShapeKind::Renamed, AddressOf(m_work, rec), level);
            c.Record = DetachedCopy(rec);
            c.NewName = QByteArray(to.Name.constData(), to.Name.size());
            rec.Name = c.NewName;
        }
    }

    void Removes(TKIVArr &w, const TKIVArr &b, const QString &level)
    {
        const std::vector<size_t> lb = ListedOf(b);
        for (;;) {
            const std::vector<size_t> lw = ListedOf(w);
            const std::vector<int> match = MatchLevel(w, lw, b, lb);
            const auto gone = std::find(match.begin(), match.end(), -1);
            if (gone == match.end())
                return;
            const size_t p = size_t(gone - match.begin());
            TShapeChange &c = Emit(TShapeKind::Removed, AddressOf(m_work, w[lw[p]]), level);
            c.After = p > 0 ? AddressAt(w, lw, p - 1) : std::nullopt;
            c.Before = AddressAt(w, lw, p + 1);
            c.Record = DetachedCopy(w[lw[p]]);
            w.erase(w.begin() + qsizetype(lw[p]));
        }
    }

    // Adds and moves, in B's order: each record goes after its predecessor
    // in B, which is in place by then.
    void Places(TKIVArr &w, const TKIVArr &b, const QString &level)
    {
        const std::vector<size_t> lb = ListedOf(b);
        std::vector<bool> stays(lb.size(), false);
        {
            const std::vector<size_t> lw = ListedOf(w);
            const std::vector<int> match = MatchLevel(w, lw, b, lb);
            const std::vector<bool> keep = LongestRising(match);
            for (size_t p = 0; p < match.size(); ++p)
                if (keep[p])
                    stays[size_t(match[p])] = true;
        }
        for (size_t j = 0; j < lb.size(); ++j) {
            if (stays[j])
                continue;
            std::vector<size_t> lw = ListedOf(w);
            std::vector<int> match = MatchLevel(w, lw, b, lb);
            const auto found = std::find(match.begin(), match.end(), int(j));
            const bool moved = found != match.end();
            TKIVRec rec;
            QString from;
            if (moved) {
                const size_t at = lw[size_t(found - match.begin())];
                from = AddressOf(m_work, w[at]);
                rec = std::move(w[at]);
                w.erase(w.begin() + qsizetype(at));
                lw = ListedOf(w);
                match = MatchLevel(w, lw, b, lb);
            } else {
                rec = DetachedCopy(b[lb[j]]);
            }
            // The predecessor in B is there; the successor, the first of
            // the records after it that is.
            std::optional<size_t> after;
            std::optional<size_t> before;
            for (size_t p = 0; p < match.size(); ++p) {
                if (j > 0 && match[p] == int(j - 1))
                    after = p;
                if (match[p] > int(j) && (!before || match[p] < match[*before]))
                    before = p;
            }
            std::optional<QString> afterAddress = after ? AddressAt(w, lw, *after) : std::nullopt;
            std::optional<QString> beforeAddress = before ? AddressAt(w, lw, *before) : std::nullopt;
            const size_t at = after ? lw[*after] + 1 : lw.empty() ? w.size() : lw.front();
            TKIVRec &placed = *w.insert(w.begin() + qsizetype(at), std::move(rec));
            TShapeChange &c =
                Emit(moved ? TShapeKind::Moved : TShapeKind::Added, moved ? from : AddressOf(m_work, placed), level);
            c.After = std::move(afterAddress);
            c.Before = std::move(beforeAddress);
            if (!moved)
                c.Record = DetachedCopy(placed);
        }
    }

    TKIVArr &m_work;
    std::vector<TShapeChange> &m_out;
};

// The listed record at `address` when it stands in `level`: its index there.
std::optional<size_t> IndexIn(const TKIVArr &tree, const TKIVArr &level, const QString &address)
{
    const TKIVRec *rec = ResolveAddress(tree, address).Record;
    if (!rec || level.empty() || rec < level.data() || rec >= level.data() + level.size())
        return std::nullopt;
    return size_t(rec - level.data());
}

// Where a record added or moved into `level` goes; none when its place is gone.
std::optional<size_t> PlaceIn(const TKIVArr &tree, const TKIVArr &level, const TShapeChange &change)
{
    if (!change.After) {
        const std::vector<size_t> listed = ListedOf(level);
        return listed.empty() ? level.size() : listed.front();
    }
    if (const std::optional<size_t> after = IndexIn(tree, level, *change.After))
        return *after + 1;
    if (change.Before)
        if (const std::optional<size_t> before = IndexIn(tree, level, *change.Before))
            return *before;
    return std::nullopt;
}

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

TKIVArr *LevelNamed(TKIVArr &tree, const QString &address)
{
    if (address.isEmpty())
        return const_cast<TKIVArr *>(TopAddressLevel(tree));
    TKIVRec *node = ResolveAddressForChange(tree, address);
    return node && IsAddressNode(*node) ? MutableLevel(*node) : nullptr;
}

TShapeOutcome Add(TKIVArr &tree, const TShapeChange &change, bool force)
{
    TKIVArr *level = LevelNamed(tree, change.Level);
    if (!level)
        return Conflict(TShapeResult::Missing,
                        QStringLiteral("the block %1 to add it to is not there").arg(change.Level));
    std::optional<size_t> at = PlaceIn(tree, *level, change);
    if (!at && !force)
        return PlaceGone();
    level->insert(level->begin() + qsizetype(at.value_or(level->size())), DetachedCopy(*change.Record));
    return {};
}

TShapeOutcome Move(TKIVArr &tree, TKIVArr &level, size_t index, const TShapeChange &change, bool force)
{
    TKIVRec rec = std::move(level[index]);
    level.erase(level.begin() + qsizetype(index));
    std::optional<size_t> at = PlaceIn(tree, level, change);
    if (!at && !force) {
        level.insert(level.begin() + qsizetype(index), std::move(rec));
        return PlaceGone();
    }
    level.insert(level.begin() + qsizetype(at.value_or(level.size())), std::move(rec));
    return {};
}

}  // namespace

std::vector<TShapeChange> ShapeChanges(const TKIVArr &a, const TKIVArr &b)
{
    std::vector<TShapeChange> out;
    TKIVArr work = SharedCopy(a);
    TKIVArr *top = const_cast<TKIVArr *>(TopAddressLevel(work));
    const TKIVArr *other = TopAddressLevel(b);
    if (top && other)
        TShapeMaker(work, out).Level(*top, *other, nullptr);
    return out;
}

TShapeOutcome ApplyShapeChange(TKIVArr &tree, const TShapeChange &change, bool force)
{
    if (change.Kind == TShapeKind::Added)
        return Add(tree, change, force);
    TResolvedAddress resolved;
    TKIVRec *rec = ResolveAddressForChange(tree, change.Address, &resolved);
    if (!rec)
        return Conflict(TShapeResult::Missing, resolved.Message);
    const TRecordPath path = PathOf(tree, *rec);
    TKIVArr *level = LevelAt(tree, path);
    switch (change.Kind) {
    case TShapeKind::Removed:
        if (change.Record && !SameRecord(*rec, *change.Record) && !force)
            return Conflict(TShapeResult::Differs,
                            QStringLiteral("the record differs from the one the patch removes (--force removes it)"));
        level->erase(level->begin() + qsizetype(path.back()));
        return {};
    case TShapeKind::Renamed:
        if (change.Record && !SameButName(*rec, *change.Record) && !force)
            return Conflict(TShapeResult::Differs,
                            QStringLiteral("the record differs from the one the patch renames (--force renames it)"));
        rec->Name = change.NewName;
        return {};
    case TShapeKind::Moved:
        return Move(tree, *level, path.back(), change, force);
    case TShapeKind::Added:
        break;
    }
    return {};
}

}  // namespace kivee
