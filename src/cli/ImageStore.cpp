#include "ImageStore.h"

#include "entity/MemoryAdvice.h"

#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace kivee::cli {

namespace {

constexpr std::size_t HugePage = HugePageSize;
constexpr std::size_t BlockSize = 4 * HugePage;

} // namespace

ImageStore::~ImageStore()
{
    for (const Block &b : m_blocks)
        ::munmap(b.Mapped, b.MappedSize);
}

ImageStore::Block ImageStore::NewBlock(std::size_t size)
{
    // One huge page more than asked, so that the block can start on one.
    const std::size_t mappedSize = size + HugePage;
    void *p = ::mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
    char *data = reinterpret_cast<char *>(start);
    // Only advice: without it the block works the same, page by page.
    AdviseHugePages(data, size);
    return {p, mappedSize, data, size, 0};
}

QByteArrayView ImageStore::Keep(const QByteArray &image)
{
    const auto size = std::size_t(image.size());
    m_blocks.reserve(m_blocks.size() + 1);  // a new block is never lost to a failed append
    Block *to = nullptr;
    if (size > BlockSize / 2) {
        // A large image takes a block of its own; small ones go on filling theirs.
        m_blocks.push_back(NewBlock((size + HugePage - 1) / HugePage * HugePage));
        to = &m_blocks.back();
    } else {
        if (m_open < 0 || m_blocks[m_open].Size - m_blocks[m_open].Used < size) {
            m_blocks.push_back(NewBlock(BlockSize));
            m_open = qsizetype(m_blocks.size()) - 1;
        }
        to = &m_blocks[m_open];
    }
    char *at = to->Data + to->Used;
    if (size > 0)
        std::memcpy(at, image.constData(), size);
    to->Used += size;
    return QByteArrayView(at, qsizetype(size));
}

} // namespace kivee::cli
