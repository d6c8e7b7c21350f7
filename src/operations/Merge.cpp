/*
 * Plans a many-way merge of mods against one base tree and then stores its result. Each mod is
 * compared with the base by a quick walk where both have one shape, otherwise by DiffTrees. Its
 * value changes are gathered by base address into one side per mod; its removals are held back
 * until every mod has been added, and anything else becomes a refusal. Finish then meets removals
 * with changes, marks conflicts and sorts the addresses into base order. The plan then goes to
 * PreferInConflicts when a preference is given, then to MergeEdits, whose edits ApplyMergeEdit
 * stores one by one.
 */
#include "Merge.h"

#include "Address.h"
#include "Diff.h"

#include "values/SetValue.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace kivee {

namespace {

QByteArray Owned(const QByteArray &bytes)
{
    // The QByteArray constructor taking a pointer and a size copies the bytes, so the plan's value
    // keeps no tie to the tree's storage.
    return QByteArray(bytes.constData(), bytes.size());
}

TMergeValue ValueOf(qint32 type, const QByteArray &value, const QString &text)
{
    TMergeValue v;
    v.Type = type;
    v.Value = Owned(value);
    v.Text = text;
    return v;
}

TMergeValue Removed()
{
    TMergeValue v;
    v.Removed = true;
    return v;
}

QString ShapeReason(const TDiffEntry &e)
{
    switch (e.Kind) {
    case TDiffKind::OnlyInA:
        return QStringLiteral("removes the property");
    case TDiffKind::OnlyInB:
        return QStringLiteral("adds the property");
    case TDiffKind::BlockOnlyInA:
        return QStringLiteral("removes the block");
    case TDiffKind::BlockOnlyInB:
        return QStringLiteral("adds the block");
    case TDiffKind::BlockChanged:
    case TDiffKind::Reordered:
        return e.Detail;
    case TDiffKind::Changed:
    case TDiffKind::TypeChanged:
        break;
    }
    // Value changes are not refusals and have no reason text.
    return QString();
}

// A record a mod removes, kept until every mod's changes are known.
struct Removal {
    int Mod = 0;
    QString Address;
    bool Block = false;
    QString Reason;
};

using TRowPairs = QHash<const TKIVRec *, const TKIVRec *>;

// Where both trees have one shape (the same records, names, kinds and nested
// blocks at every place, and every block's header and payload equal), the
// rows whose type or value differ, by the base's record; none otherwise, and
// the full diff tells what differs. Most mods change values only, and this
// walk costs a fraction of the diff's matching by name.
std::optional<TRowPairs> ChangedRowsOfOneShape(const TKIVArr &base, const TKIVArr &mod)
{
    TRowPairs changed;
    std::vector<std::pair<const TKIVArr *, const TKIVArr *>> levels{{&base, &mod}};
    while (!levels.empty()) {
        const auto [a, b] = levels.back();
        levels.pop_back();
        // Any difference in a level's length, or in a record's name, kind, having children or a
        // node's own value, means another shape; the caller then falls back to the full diff.
        if (a->size() != b->size())
            return std::nullopt;
        for (size_t i = 0; i < a->size(); ++i) {
            const TKIVRec &ra = (*a)[i];
            const TKIVRec &rb = (*b)[i];
            if (ra.Name != rb.Name || ra.Kind != rb.Kind || bool(ra.Children) != bool(rb.Children))
                return std::nullopt;
            const bool same = ra.ValueType == rb.ValueType && ra.Value == rb.Value;
            if (ra.Children) {
                if (!same)
                    return std::nullopt;
                levels.emplace_back(ra.Children.get(), rb.Children.get());
            } else if (!same) {
                if (!IsAddressRow(ra))
                    return std::nullopt;
                changed.insert(&ra, &rb);
            }
        }
    }
    return changed;
}

TMergeValue ValueOf(const TKIVRec &rec)
{
    return ValueOf(rec.ValueType, rec.Value, FromWin1252(FormatValue(rec)));
}

class Planner {
public:
    explicit Planner(const TKIVArr &base) : m_base(base) { }

    void AddMod(int mod, const TKIVArr &tree)
    {
        if (const std::optional<TRowPairs> changed = ChangedRowsOfOneShape(m_base, tree)) {
            std::vector<std::pair<QString, const TKIVRec *>> listed;
            if (!changed->isEmpty())
                ForEachAddress(
                    m_base, [&changed](const TKIVRec &rec) { return changed->contains(&rec); },
                    [&listed](const QString &address, const TKIVRec &rec) { listed.emplace_back(address, &rec); });
            // A changed record no address names (a block record, a value
            // outside the listed levels) is no value change: the diff below
            // names it.
            if (listed.size() == size_t(changed->size())) {
                for (const auto &[address, rec] : listed)
                    Entry(address, *rec).Sides.push_back({mod, ValueOf(*changed->value(rec))});
                return;
            }
        }
        const TTreeDiff diff = DiffTrees(m_base, tree);
        for (const TDiffEntry &e : diff.Entries) {
            switch (e.Kind) {
            case TDiffKind::Changed:
            case TDiffKind::TypeChanged:
                Change(mod, e);
                break;
            case TDiffKind::OnlyInA:
            case TDiffKind::BlockOnlyInA:
                m_removals.push_back({mod, e.Address, e.Kind == TDiffKind::BlockOnlyInA, ShapeReason(e)});
                break;
            // Additions, block changes and reorders are refused at once, as shape changes the
            // merge does not make.
            default:
                m_plan.Refusals.push_back({mod, e.Address, ShapeReason(e)});
                break;
            }
        }
    }

    TMergePlan Finish()
    {
        // Removals are met only now, so that they also meet changes from mods added after the
        // removing one.
        for (const Removal &r : m_removals)
            Remove(r);
        for (TMergeAddress &a : m_plan.Addresses)
            a.Conflict = std::any_of(a.Sides.begin(), a.Sides.end(),
                                     [&a](const TMergeSide &s) { return !(s.Value == a.Sides.front().Value); });
        SortByBase();
        return std::move(m_plan);
    }

private:
    TMergeAddress &Entry(const QString &address, const TKIVRec &baseRecord)
    {
        const auto known = m_index.constFind(address);
        if (known != m_index.cend())
            return m_plan.Addresses[*known];
        // m_records grows in step with Addresses, so both are indexed alike until SortByBase
        // reorders them together.
        m_index.insert(address, m_plan.Addresses.size());
        m_records.push_back(&baseRecord);
        TMergeAddress &a = m_plan.Addresses.emplace_back();
        a.Address = address;
        a.Base = ValueOf(baseRecord);
        return a;
    }

    void Change(int mod, const TDiffEntry &e)
    {
        Entry(e.Address, *e.A).Sides.push_back({mod, ValueOf(e.TypeB, e.ValueB, e.TextB)});
    }

    // The addresses in the base's file order, found by one walk over the
    // records the plan names.
    void SortByBase()
    {
        QHash<const TKIVRec *, int> order;
        for (const TKIVRec *rec : m_records)
            order.insert(rec, -1);
        int n = 0;
        ForEachAddress(
            m_base, [&order](const TKIVRec &rec) { return order.contains(&rec); },
            [&order, &n](const QString &, const TKIVRec &rec) { order[&rec] = n++; });
        std::vector<size_t> index(m_plan.Addresses.size());
        for (size_t i = 0; i < index.size(); ++i)
            index[i] = i;
        // stable_sort keeps the order the addresses were added in among equal keys.
        std::stable_sort(index.begin(), index.end(),
                         [&](size_t x, size_t y) { return order.value(m_records[x]) < order.value(m_records[y]); });
        std::vector<TMergeAddress> sorted;
        sorted.reserve(index.size());
        for (size_t i : index)
            sorted.push_back(std::move(m_plan.Addresses[i]));
        m_plan.Addresses = std::move(sorted);
    }

    // A removal meets every change another mod makes to the record or below
    // the block; where it meets none, it is a shape change of its own.
    void Remove(const Removal &r)
    {
        // The trailing slash keeps a block "A" from covering "AB/x"; an empty address is the top
        // level, and a block removed there covers every address.
        const QString below = r.Address + u'/';
        bool met = false;
        for (TMergeAddress &a : m_plan.Addresses) {
            const bool inside =
                a.Address == r.Address || (r.Block && (r.Address.isEmpty() || a.Address.startsWith(below)));
            if (!inside)
                continue;
            const bool byOthers =
                std::any_of(a.Sides.begin(), a.Sides.end(), [&r](const TMergeSide &s) { return s.Mod != r.Mod; });
            // A change made only by the removing mod itself is not met by its removal.
            if (!byOthers)
                continue;
            a.Sides.push_back({r.Mod, Removed()});
            // The removal's side joins in mod order, as Sides keeps the order the mods were given
            // in.
            std::stable_sort(a.Sides.begin(), a.Sides.end(),
                             [](const TMergeSide &x, const TMergeSide &y) { return x.Mod < y.Mod; });
            met = true;
        }
        if (!met)
            m_plan.Refusals.push_back({r.Mod, r.Address, r.Reason});
    }

    const TKIVArr &m_base;
    TMergePlan m_plan;
    QHash<QString, size_t> m_index;
    std::vector<const TKIVRec *> m_records;  // the base's record of each address, as added
    std::vector<Removal> m_removals;
};

}  // namespace

int TMergePlan::Conflicts() const
{
    return int(std::count_if(Addresses.begin(), Addresses.end(), [](const TMergeAddress &a) { return a.Conflict; }));
}

int TMergePlan::Open() const
{
    return int(std::count_if(Addresses.begin(), Addresses.end(),
                             [](const TMergeAddress &a) { return a.Conflict && a.Winner < 0; }));
}

TMergePlan PlanMerge(const TKIVArr &base, const std::vector<const TKIVArr *> &mods)
{
    Planner planner(base);
    for (size_t i = 0; i < mods.size(); ++i)
        planner.AddMod(int(i), *mods[i]);
    return planner.Finish();
}

void PreferInConflicts(TMergePlan &plan, const TMergePreference &preference)
{
    for (TMergeAddress &a : plan.Addresses) {
        if (!a.Conflict)
            continue;
        const int last = int(a.Sides.size()) - 1;
        switch (preference.Which) {
        case TMergePreference::Kind::First:
            a.Winner = 0;
            break;
        case TMergePreference::Kind::Last:
            a.Winner = last;
            break;
        case TMergePreference::Kind::Mod: {
            const auto named = std::find_if(a.Sides.begin(), a.Sides.end(),
                                            [&preference](const TMergeSide &s) { return s.Mod == preference.Mod; });
            // Where the preferred mod has no side at this address, the last side wins, as the
            // preference reads.
            a.Winner = named != a.Sides.end() ? int(named - a.Sides.begin()) : last;
            break;
        }
        }
        const TMergeSide &won = a.Sides[size_t(a.Winner)];
        // A removal can win; it is then named as a refusal, and MergeEdits stores nothing for it.
        if (won.Value.Removed)
            plan.Refusals.push_back({won.Mod, a.Address, QStringLiteral("removes the property another mod changes")});
    }
}

std::vector<TMergeEdit> MergeEdits(const TMergePlan &plan)
{
    std::vector<TMergeEdit> edits;
    for (const TMergeAddress &a : plan.Addresses) {
        // Without a conflict every side holds the same value, so the first is taken; an undecided
        // conflict has Winner -1 and is skipped, leaving the base's value.
        const int chosen = a.Conflict ? a.Winner : 0;
        if (chosen < 0)
            continue;
        const TMergeValue &v = a.Sides[size_t(chosen)].Value;
        if (!v.Removed)
            edits.push_back({a.Address, v.Type, v.Value});
    }
    return edits;
}

QString ApplyMergeEdit(TKIVArr &tree, const TMergeEdit &edit)
{
    TResolvedAddress resolved;
    TKIVRec *rec = ResolveAddressForChange(tree, edit.Address, &resolved);
    if (!rec)
        return resolved.Message;
    const qint32 type = rec->ValueType;
    // The edit's type is set before SetValue; when the value is not stored, the old type is put
    // back so a refused edit leaves the record's type as it was.
    rec->ValueType = edit.Type;
    const SetValueResult result = SetValue(*rec, edit.Value);
    if (ValueStored(result))
        return QString();
    rec->ValueType = type;
    return RefusalText(result);
}

}  // namespace kivee
