#include "EntityTree.h"

#include "TypeCodes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace kivee {

const char *const DerivedAttributeNames[8] = {
    "strength", "perception", "endurance", "charisma", "intelligence", "agility", "luck", "age",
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
        for (TKIVRec &rec : *arr)
            if (rec.Children)
                pending.push_back(std::move(rec.Children));
    }
}
}  // namespace

TKIVRec::~TKIVRec()
{
    if (Children
        && std::any_of(Children->begin(), Children->end(), [](const TKIVRec &r) { return r.Children != nullptr; }))
        ReleaseIteratively(std::move(Children));
}

void TKIVArr::KeepImage(QByteArray image)
{
    if (!m_images)
        m_images = std::make_unique<std::vector<QByteArray>>();
    m_images->push_back(std::move(image));
}

bool IsBlockRecord(const TKIVRec &rec)
{
    return !rec.Name.isEmpty() && rec.Name.at(0) == '<';
}

namespace {
// By TBlockTag.
constexpr QByteArrayView BlockTags[] = {"<entity>", "<esh>", "<actor>", "<attribs>"};
constexpr bool LengthsDiffer()
{
    for (size_t i = 0; i < std::size(BlockTags); ++i)
        for (size_t k = i + 1; k < std::size(BlockTags); ++k)
            if (BlockTags[i].size() == BlockTags[k].size())
                return false;
    return true;
}
static_assert(LengthsDiffer());
}  // namespace

QByteArrayView BlockTagText(TBlockTag tag)
{
    return BlockTags[int(tag)];
}

std::optional<TBlockTag> ParseBlockTag(QByteArrayView text)
{
    // Every block of a file is met here, by the reader and by the writer: the
    // tags' lengths differ, so one comparison of fixed length decides.
    for (int i = 0; i < int(std::size(BlockTags)); ++i)
        if (text.size() == BlockTags[i].size())
            return std::memcmp(text.data(), BlockTags[i].data(), size_t(text.size())) == 0 ? std::optional(TBlockTag(i))
                                                                                           : std::nullopt;
    return std::nullopt;
}

std::optional<TBlockName> ParseBlockName(QByteArrayView name)
{
    // A tag has no zero byte, so the one before the version ends it.
    const qsizetype n = name.size();
    if (n < 3 || name[n - 1] != '\0' || name[n - 3] != '\0')
        return std::nullopt;
    const std::optional<TBlockTag> tag = ParseBlockTag(name.first(n - 3));
    if (!tag)
        return std::nullopt;
    return TBlockName{*tag, name[n - 2]};
}

QByteArray BlockName(QByteArrayView tag, char version)
{
    QByteArray name(tag.data(), tag.size());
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
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4);
    for (qsizetype i = 0; i < n; ++i)
        word = (word << 8) | quint8(bytes.at(i));
    return qint32(word);
}

QByteArray BytesFromWord(qint32 word)
{
    const quint32 w = quint32(word);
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

}  // namespace kivee
