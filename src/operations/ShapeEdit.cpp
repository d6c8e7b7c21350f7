/*
 * Edits records of a tree in place, level by level: it removes, inserts, duplicates and shifts
 * picked records by index, finds where given records stand, and checks a property name typed as
 * text. Indices passed as picked, at or slots are ascending positions in one level's array. The
 * index vectors these functions return describe the level after the edit, so a caller can keep its
 * selection. PlacesOf turns record pointers back into a level and an index, so the pointers must
 * come from the same tree with no level resized since.
 */
#include "ShapeEdit.h"

#include "values/Win1252.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace kivee {

// Copies a record and builds new arrays for every level below it, so the copy's children can be
// edited or reordered without touching the original's. Name, value, type and kind are assigned as
// they are.
TKIVRec SharedRecordCopy(const TKIVRec &rec)
{
    TKIVRec copy;
    copy.Name = rec.Name;
    copy.Value = rec.Value;
    copy.ValueType = rec.ValueType;
    copy.Kind = rec.Kind;
    if (rec.Children) {
        auto children = std::make_unique<TKIVArr>();
        children->reserve(rec.Children->size());
        for (const TKIVRec &child : *rec.Children)
            children->push_back(SharedRecordCopy(child));
        copy.Children = std::move(children);
    }
    return copy;
}

// TakeRecords with the taken records dropped; picked must be ascending.
void EraseRecords(TKIVArr &level, const std::vector<size_t> &picked)
{
    TakeRecords(level, picked);
}

namespace {

using TWanted = std::vector<std::pair<const TKIVRec *, size_t>>;  // a record, its index in the answer

// Walks the tree depth first. Each level's records sit in one contiguous array, so the wanted
// pointers inside it form one run of the sorted list, found by binary search, and each gets this
// level and its offset. A record that is not in the tree leaves its place default-constructed.
void CollectPlaces(TKIVArr &level, const TWanted &wanted, std::vector<TRecordPlace> &places)
{
    if (level.empty())
        return;
    // The wanted records held by this level lie within its one array.
    const std::less<const TKIVRec *> before;
    const TKIVRec *first = level.data();
    const TKIVRec *end = first + level.size();
    auto it = std::lower_bound(wanted.begin(), wanted.end(), first,
                               [&](const auto &w, const TKIVRec *rec) { return before(w.first, rec); });
    for (; it != wanted.end() && before(it->first, end); ++it)
        places[it->second] = {&level, size_t(it->first - first)};
    for (TKIVRec &rec : level)
        if (rec.Children)
            CollectPlaces(*rec.Children, wanted, places);
}

}  // namespace

// Pairs keep the asked index before sorting by address, so one tree walk fills every answer in the
// order of records.
std::vector<TRecordPlace> PlacesOf(TKIVArr &root, const std::vector<const TKIVRec *> &records)
{
    std::vector<TRecordPlace> places(records.size());
    TWanted wanted;
    wanted.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        wanted.emplace_back(records[i], i);
    // std::less gives a total order even for pointers into different arrays, which the built-in <
    // does not promise; CollectPlaces compares with the same order.
    const std::less<const TKIVRec *> before;
    std::sort(wanted.begin(), wanted.end(), [&](const auto &a, const auto &b) { return before(a.first, b.first); });
    CollectPlaces(root, wanted, places);
    return places;
}

TRecordPlace PlaceOf(TKIVArr &root, const TKIVRec &rec)
{
    return PlacesOf(root, {&rec}).front();
}

// Moves the records at picked out, in picked's order, and closes the gaps by shifting the rest
// forward in one pass; picked must be ascending and within the level. Example: [a,b,c,d,e] with
// picked {1,3} returns [b,d] and leaves [a,c,e].
std::vector<TKIVRec> TakeRecords(TKIVArr &level, const std::vector<size_t> &picked)
{
    std::vector<TKIVRec> taken;
    taken.reserve(picked.size());
    size_t to = 0;
    size_t next = 0;
    for (size_t from = 0; from < level.size(); ++from) {
        if (next < picked.size() && picked[next] == from) {
            taken.push_back(std::move(level[from]));
            ++next;
            continue;
        }
        if (to != from)
            level[to] = std::move(level[from]);
        ++to;
    }
    // The tail now holds only moved-from records.
    level.erase(level.begin() + std::ptrdiff_t(to), level.end());
    return taken;
}

// Inserts so that records[i] ends at index at[i] of the grown level; at must be ascending, one per
// record, and below the new size. Example: [a,b,c] with at {1,3} and [x,y] gives [a,x,b,y,c].
void PutRecords(TKIVArr &level, const std::vector<size_t> &at, std::vector<TKIVRec> records)
{
    const size_t kept = level.size();
    level.resize(kept + records.size());
    // From the back: each record of the level moves once, to its final index.
    size_t from = kept;
    size_t next = records.size();
    for (size_t to = level.size(); to-- > 0;) {
        if (next > 0 && at[next - 1] == to) {
            --next;
            level[to] = std::move(records[next]);
        } else {
            --from;
            if (from != to)
                level[to] = std::move(level[from]);
        }
    }
}

// Each copy goes right after its record, and the i copies put before it shift it by i. Example:
// picked {0,2} gives {1,4}, so [a,b,c] becomes [a,a',b,c,c'].
std::vector<size_t> CopiesAt(const std::vector<size_t> &picked)
{
    std::vector<size_t> copies;
    copies.reserve(picked.size());
    for (size_t i = 0; i < picked.size(); ++i)
        copies.push_back(picked[i] + i + 1);
    return copies;
}

// All copies are made before any insertion, because PutRecords shifts records and the picked
// indices would no longer name them.
std::vector<size_t> DuplicateRecords(TKIVArr &level, const std::vector<size_t> &picked)
{
    std::vector<TKIVRec> copies;
    copies.reserve(picked.size());
    for (size_t index : picked)
        copies.push_back(SharedRecordCopy(level[index]));
    std::vector<size_t> at = CopiesAt(picked);
    PutRecords(level, at, std::move(copies));
    return at;
}

// Predicts, without touching the level, the indices the picked records hold after MoveRecords with
// the same arguments: each lands on the neighbouring slot on step's side. Gives nothing when a
// picked index is not a slot, or when the move would pass the first or last slot.
std::optional<std::vector<size_t>> MovedSlots(const std::vector<size_t> &slots, const std::vector<size_t> &picked,
                                              int step)
{
    if (picked.empty() || slots.empty())
        return std::nullopt;
    if ((step < 0 && picked.front() == slots.front()) || (step > 0 && picked.back() == slots.back()))
        return std::nullopt;
    // A run of picked records moves one slot as a whole; the record it
    // passes goes to its other end.
    std::vector<size_t> moved;
    moved.reserve(picked.size());
    for (size_t index : picked) {
        const auto at = std::lower_bound(slots.begin(), slots.end(), index);
        if (at == slots.end() || *at != index)
            return std::nullopt;
        moved.push_back(step < 0 ? *(at - 1) : *(at + 1));
    }
    return moved;
}

// Shifts picked records one slot toward the front for a negative step, or toward the back for a
// positive one. Only indices in slots are touched, so records outside them keep their places.
// Returns the picked records' new indices.
std::optional<std::vector<size_t>> MoveRecords(TKIVArr &level, const std::vector<size_t> &slots,
                                               const std::vector<size_t> &picked, int step)
{
    if (picked.empty() || slots.empty())
        return std::nullopt;
    if ((step < 0 && picked.front() == slots.front()) || (step > 0 && picked.back() == slots.back()))
        return std::nullopt;
    // The order of the slots' records after the move, as positions among the slots.
    std::vector<size_t> order(slots.size());
    std::vector<char> moving(slots.size(), 0);
    for (size_t i = 0; i < slots.size(); ++i)
        order[i] = i;
    for (size_t index : picked) {
        const auto at = std::lower_bound(slots.begin(), slots.end(), index);
        if (at == slots.end() || *at != index)
            return std::nullopt;
        moving[size_t(std::distance(slots.begin(), at))] = 1;
    }
    // Each picked record trades places with its neighbour on that side; a
    // run of picked records moves as one.
    if (step < 0) {
        // Example: slots {0,2,4,6}, picked {4,6}, step -1 give order [0,2,3,1]. The records from 4
        // and 6 go to 2 and 4, the record from 2 goes to 6, and moved is {2,4}.
        for (size_t i = 1; i < order.size(); ++i)
            if (moving[i] && !moving[i - 1]) {
                std::swap(order[i], order[i - 1]);
                std::swap(moving[i], moving[i - 1]);
            }
    } else {
        for (size_t i = order.size() - 1; i > 0; --i)
            if (moving[i - 1] && !moving[i]) {
                std::swap(order[i], order[i - 1]);
                std::swap(moving[i], moving[i - 1]);
            }
    }
    // Every slot's record is taken out first, so writing the permutation back never overwrites one
    // still needed.
    std::vector<TKIVRec> taken;
    taken.reserve(slots.size());
    for (size_t slot : slots)
        taken.push_back(std::move(level[slot]));
    std::vector<size_t> moved;
    for (size_t i = 0; i < slots.size(); ++i) {
        level[slots[i]] = std::move(taken[order[i]]);
        if (moving[i])
            moved.push_back(slots[i]);
    }
    return moved;
}

// Empty text and a leading < are refused. Otherwise the Windows-1252 bytes become the name, and
// Name is set only on that path; a character with no code is reported in Problem.
TPropertyName PropertyNameFromText(const QString &text)
{
    TPropertyName result;
    if (text.isEmpty()) {
        result.Problem = QStringLiteral("a property's name cannot be empty");
        return result;
    }
    if (text.startsWith(u'<')) {
        result.Problem = QStringLiteral("a property's name cannot begin with \"<\", which begins a block");
        return result;
    }
    std::optional<QByteArray> bytes = ToWin1252(text);
    if (!bytes) {
        const QChar c = FirstUnencodable(text).value_or(QChar());
        result.Problem = QStringLiteral("the name holds the character %1, which has no Windows-1252 code").arg(c);
        return result;
    }
    result.Name = std::move(*bytes);
    return result;
}

}  // namespace kivee
