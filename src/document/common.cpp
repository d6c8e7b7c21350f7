/*
 * Holds the open document's root array and failure flag and the small helpers around the record
 * tree. A block record name is a tag, 00, a version byte and 00: BlockName builds one, and
 * IsBlockRecordNameSlow checks that shape for three tags. Values convert to and from 32-bit words
 * with the most significant byte first. A record whose children have children of their own is
 * freed through a work list rather than by recursion.
 */
#include "common.h"

#include "TypeCodes.h"

#include <algorithm>
#include <cstring>

namespace kivee {

TKIVArr EntityData;
bool IOFailed = false;

const char *const DerivedAttributeNames[8] = {
    "strength", "perception", "endurance", "charisma",
    "intelligence", "agility", "luck", "age",
};

namespace {
// A deep tree would unwind its destructors recursively; move children out into
// a work list first so the stack stays flat however deep the tree is.
void ReleaseIteratively(std::unique_ptr<TKIVArr> root)
{
    std::vector<std::unique_ptr<TKIVArr>> pending;
    if (root)
        pending.push_back(std::move(root));
    while (!pending.empty()) {
        std::unique_ptr<TKIVArr> arr = std::move(pending.back());
        pending.pop_back();
        // Each record's children go onto the list before this array is destroyed, so its records'
        // destructors find nothing nested.
        for (TKIVRec &rec : *arr)
            if (rec.Children)
                pending.push_back(std::move(rec.Children));
    }
}
} // namespace

TKIVRec::~TKIVRec()
{
    // A flat child list is destroyed normally; only grandchildren trigger the work list.
    if (Children && std::any_of(Children->begin(), Children->end(),
                                [](const TKIVRec &r) { return r.Children != nullptr; }))
        ReleaseIteratively(std::move(Children));
}

void ClearEntityData()
{
    // EntityData is already empty while the old records are destroyed as `old` leaves scope.
    TKIVArr old;
    old.swap(EntityData);
}

bool IsBlockRecord(const TKIVRec &rec)
{
    return !rec.Name.isEmpty() && rec.Name.at(0) == '<';
}

bool IsBlockRecordNameSlow(const QByteArray &name)
{
    for (const char *tag : {"<entity>", "<actor>", "<attribs>"}) {
        const qsizetype len = qsizetype(std::strlen(tag));
        // For example, "<entity>" has 8 bytes, so a matching name has 11: the tag, then 00, the
        // version byte and 00.
        if (name.size() == len + 3 && name.startsWith(tag) && name.at(len) == '\0' && name.at(len + 2) == '\0')
            return true;
    }
    return false;
}

QByteArray BlockName(const char *tag, char version)
{
    QByteArray name(tag);
    name.append('\0').append(version).append('\0');
    return name;
}

QByteArray ReverseBytes(const QByteArray &bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    std::reverse_copy(bytes.cbegin(), bytes.cend(), out.begin());
    return out;
}

qint32 WordFromBytes(const QByteArray &bytes)
{
    quint32 word = 0;
    // Only the first four bytes count; for example, bytes 01 02 read as 0x0102, which is 258.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4);
    for (qsizetype i = 0; i < n; ++i)
        word = (word << 8) | quint8(bytes.at(i));
    return qint32(word);
}

QByteArray BytesFromWord(qint32 word)
{
    const quint32 w = quint32(word);
    // For example, 258 becomes the bytes 00 00 01 02.
    const char bytes[4] = {char(w >> 24), char(w >> 16), char(w >> 8), char(w)};
    return QByteArray(bytes, 4);
}

ValueClass ClassOf(qint32 valueType)
{
    return FactsOf(valueType).Class;
}

int FixedValueSize(qint32 valueType)
{
    return FactsOf(valueType).FixedSize;
}

} // namespace kivee
