/*
 * Copies trees of records, finds records by path, and settles an edited tree: SerialiseTree writes
 * it as a file image, ParseEntityImage reads the image back, and LoadsBackAs compares the two
 * record by record. SettleTree returns the tree read back. SettleInPlace instead keeps the edited
 * tree and copies into it only the "<attribs>" payloads the reload rewrote, recording each with
 * its place. A refusal names the address of the record at fault, or of the nearest record above it
 * that has one.
 */
#include "TreeEdit.h"

#include "Address.h"
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"

#include <algorithm>

namespace kivee {

namespace {

// The (pointer, size) constructor copies the bytes, so the result never shares storage with
// `bytes`, as a plain QByteArray copy would.
QByteArray OwnBytes(const QByteArray &bytes)
{
    return QByteArray(bytes.constData(), bytes.size());
}

// Depth-first search by address. Each index is pushed before its record is checked and popped when
// neither the record nor anything below it matches, so on true `path` leads to `rec`.
bool FindPath(const TKIVArr &level, const TKIVRec &rec, TRecordPath &path)
{
    for (size_t i = 0; i < level.size(); ++i) {
        path.push_back(i);
        if (&level[i] == &rec)
            return true;
        if (level[i].Children && FindPath(*level[i].Children, rec, path))
            return true;
        path.pop_back();
    }
    return false;
}

bool IsAttribsBlock(const TKIVRec &rec)
{
    if (rec.Kind != TRecordKind::Block)
        return false;
    const std::optional<TBlockName> block = ParseBlockName(rec.Name);
    return block && block->Tag == TBlockTag::Attribs;
}

// Whether `reread` is what a save and a reload make of `edited`: the same
// records, except that an "<attribs>" block's payload comes back with the
// values of its derived records in it. Where not, `path` leads to the first
// record of `edited` that differs (or to its level, when a level is longer).
bool LoadsBackAs(const TKIVArr &edited, const TKIVArr &reread, TRecordPath &path);

// A record loads back when name, value type, kind and the presence of Children agree and the
// values match. For an "<attribs>" block the reread value is compared with
// AttribsPayloadAsWritten, because the reload carries the derived records' values.
bool LoadsBackAs(const TKIVRec &edited, const TKIVRec &reread, TRecordPath &path)
{
    if (edited.Name != reread.Name || edited.ValueType != reread.ValueType || edited.Kind != reread.Kind
        || bool(edited.Children) != bool(reread.Children))
        return false;
    const bool sameValue =
        IsAttribsBlock(edited) ? AttribsPayloadAsWritten(edited) == reread.Value : edited.Value == reread.Value;
    return sameValue && (!edited.Children || LoadsBackAs(*edited.Children, *reread.Children, path));
}

bool LoadsBackAs(const TKIVArr &edited, const TKIVArr &reread, TRecordPath &path)
{
    // Only the indices both levels have are compared. On a mismatch the index stays pushed, so
    // `path` ends at the differing record. A length difference alone leaves `path` at the record
    // holding this level, which is empty at the top.
    const size_t common = std::min(edited.size(), reread.size());
    for (size_t i = 0; i < common; ++i) {
        path.push_back(i);
        if (!LoadsBackAs(edited[i], reread[i], path))
            return false;
        path.pop_back();
    }
    return edited.size() == reread.size();
}

// The address of the record at `path`, or of the nearest record above it
// that has one; empty at the top.
QString NearestAddress(const TKIVArr &tree, TRecordPath path)
{
    // Each step drops the last index, so the walk tries the record, then its parent, and so on up
    // to the top; RecordAt only reads here.
    for (; !path.empty(); path.pop_back())
        if (const TKIVRec *rec = RecordAt(const_cast<TKIVArr &>(tree), path)) {
            const QString address = AddressOf(tree, *rec);
            if (!address.isEmpty())
                return address;
        }
    return {};
}

// Takes the "<attribs>" payloads of `reread` that differ from those of
// `tree`, a tree of the same records.
void TakeReloadedPayloads(TKIVArr &tree, const TKIVArr &reread, std::vector<TSettledValue> &changed)
{
    // Assumes `reread` has the same indices and Children as `tree`, as a passed LoadsBackAs
    // proves. The record then takes the reloaded bytes, which OwnBytes made independent of
    // `reread`.
    for (size_t i = 0; i < tree.size(); ++i) {
        TKIVRec &rec = tree[i];
        if (IsAttribsBlock(rec) && rec.Value != reread[i].Value) {
            changed.push_back({{&tree, i}, rec.Value, OwnBytes(reread[i].Value)});
            rec.Value = changed.back().After;
        }
        if (rec.Children)
            TakeReloadedPayloads(*rec.Children, *reread[i].Children, changed);
    }
}

}  // namespace

TKIVRec DetachedCopy(const TKIVRec &rec)
{
    TKIVRec copy;
    copy.Name = OwnBytes(rec.Name);
    copy.Value = OwnBytes(rec.Value);
    copy.ValueType = rec.ValueType;
    copy.Kind = rec.Kind;
    if (rec.Children)
        copy.Children = std::make_unique<TKIVArr>(DetachedCopy(*rec.Children));
    return copy;
}

TKIVArr DetachedCopy(const TKIVArr &arr)
{
    TKIVArr copy;
    copy.reserve(arr.size());
    for (const TKIVRec &rec : arr)
        copy.push_back(DetachedCopy(rec));
    return copy;
}

TKIVArr SharedCopy(const TKIVArr &arr)
{
    TKIVArr copy;
    copy.reserve(arr.size());
    for (const TKIVRec &rec : arr) {
        TKIVRec &to = copy.emplace_back();
        to.Name = rec.Name;
        to.Value = rec.Value;
        to.ValueType = rec.ValueType;
        to.Kind = rec.Kind;
        if (rec.Children)
            to.Children = std::make_unique<TKIVArr>(SharedCopy(*rec.Children));
    }
    return copy;
}

TRecordPath PathOf(const TKIVArr &root, const TKIVRec &rec)
{
    TRecordPath path;
    if (!FindPath(root, rec, path))
        path.clear();
    return path;
}

TKIVArr *LevelAt(TKIVArr &root, const TRecordPath &path)
{
    if (path.empty())
        return nullptr;
    TKIVArr *level = &root;
    // Every index but the last must name a record with Children; the last only has to fall within
    // the level reached. For example, {2, 0} needs top record 2 to have Children holding at least
    // one record.
    for (size_t depth = 0; depth + 1 < path.size(); ++depth) {
        if (path[depth] >= level->size() || !(*level)[path[depth]].Children)
            return nullptr;
        level = (*level)[path[depth]].Children.get();
    }
    return path.back() < level->size() ? level : nullptr;
}

TKIVRec *RecordAt(TKIVArr &root, const TRecordPath &path)
{
    TKIVArr *level = LevelAt(root, path);
    return level ? &(*level)[path.back()] : nullptr;
}

TSettledTree SettleTree(const TKIVArr &edited)
{
    TSettledTree settled;
    const TKIVRec *tooLarge = nullptr;
    // No image comes back when a field would overflow; `tooLarge` then points at that record when
    // it can.
    std::optional<QByteArray> image = SerialiseTree(edited, &tooLarge);
    if (!image) {
        const QString where = tooLarge ? AddressOf(edited, *tooLarge) : QString();
        settled.Refusal = where.isEmpty() ? QStringLiteral("a record would be too large for the file")
                                          : where + QStringLiteral(" would be too large for the file");
        return settled;
    }
    TKIVArr reread;
    // An empty image is not parsed: `reread` stays empty and is compared with `edited` like any
    // other result.
    if (!image->isEmpty() && !ParseEntityImage(std::move(*image), reread)) {
        settled.Refusal = QStringLiteral("the file would no longer load");
        return settled;
    }
    TRecordPath path;
    if (!LoadsBackAs(edited, reread, path)) {
        const QString where = NearestAddress(edited, path);
        settled.Refusal = QStringLiteral("the file would not load back as shown")
            + (where.isEmpty() ? QString() : QStringLiteral(" (at ") + where + QStringLiteral(")"));
        return settled;
    }
    settled.Tree = std::move(reread);
    return settled;
}

TSettledInPlace SettleInPlace(TKIVArr &tree)
{
    TSettledInPlace result;
    TSettledTree settled = SettleTree(tree);
    // On refusal `tree` is left exactly as it was passed.
    if (!settled.Tree) {
        result.Refusal = settled.Refusal;
        return result;
    }
    // The reload holds the same records as `tree` (SettleTree checked it), but
    // for the payloads of "<attribs>" blocks.
    TakeReloadedPayloads(tree, *settled.Tree, result.Changed);
    result.Settled = true;
    return result;
}

}  // namespace kivee
