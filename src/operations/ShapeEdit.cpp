#include "ShapeEdit.h"

#include "values/Win1252.h"

#include <algorithm>
#include <iterator>

namespace kivee {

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

void EraseRecords(TKIVArr &level, const std::vector<size_t> &picked)
{
    // One pass that keeps the records not picked, in order.
    size_t to = 0;
    size_t next = 0;
    for (size_t from = 0; from < level.size(); ++from) {
        if (next < picked.size() && picked[next] == from) {
            ++next;
            continue;
        }
        if (to != from)
            level[to] = std::move(level[from]);
        ++to;
    }
    level.erase(level.begin() + std::ptrdiff_t(to), level.end());
}

std::vector<size_t> DuplicateRecords(TKIVArr &level, const std::vector<size_t> &picked)
{
    std::vector<size_t> copies;
    copies.reserve(picked.size());
    // From the back, so that the indices still to come stay valid.
    for (auto it = picked.rbegin(); it != picked.rend(); ++it)
        level.insert(level.begin() + std::ptrdiff_t(*it + 1), SharedRecordCopy(level[*it]));
    for (size_t i = 0; i < picked.size(); ++i)
        copies.push_back(picked[i] + i + 1);
    return copies;
}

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
