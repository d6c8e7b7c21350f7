#include "TreeMemory.h"

#include "MemoryAdvice.h"

#include <atomic>
#include <new>
#include <sys/mman.h>

namespace kivee {

// The head of a chunk: how many of its blocks are still in use, less those
// cut since it was last counted. Each block begins with its chunk's address,
// or null for a block from the heap.
struct TTreeRegion::TChunk {
    std::atomic<long long> Live{0};
};

namespace {

constexpr std::size_t Header = 8;
constexpr std::size_t ChunkSize = std::size_t(8) << 20;
// Larger blocks (a long list of properties) come from the heap: a chunk
// wastes what is left at its end.
constexpr std::size_t LargestCut = ChunkSize / 8;
static_assert(sizeof(TTreeRegion::TChunk) <= Header);

thread_local TTreeRegion *t_region = nullptr;
std::atomic<std::size_t> g_chunks{0};

void Release(TTreeRegion::TChunk *chunk)
{
    chunk->~TChunk();
    ::munmap(chunk, ChunkSize);
    g_chunks.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace

TTreeRegion::TTreeRegion() : m_outer(t_region) { t_region = this; }

TTreeRegion::~TTreeRegion()
{
    Retire();
    t_region = m_outer;
}

void TTreeRegion::Retire()
{
    if (m_chunk && m_chunk->Live.fetch_add(m_cut, std::memory_order_acq_rel) + m_cut == 0)
        Release(m_chunk);
    m_chunk = nullptr;
    m_next = m_end = nullptr;
    m_cut = 0;
}

bool TTreeRegion::NewChunk()
{
    Retire();
    void *const p = ::mmap(nullptr, ChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    g_chunks.fetch_add(1, std::memory_order_relaxed);
    AdviseHugePages(p, ChunkSize);
    m_chunk = new (p) TChunk;
    m_next = static_cast<char *>(p) + Header;
    m_end = static_cast<char *>(p) + ChunkSize;
    return true;
}

void *TTreeRegion::Cut(std::size_t bytes)
{
    const std::size_t need = (Header + bytes + 7) & ~std::size_t(7);
    if (std::size_t(m_end - m_next) < need && !NewChunk())
        return nullptr;
    char *const block = m_next;
    m_next += need;
    ++m_cut;
    *reinterpret_cast<TChunk **>(block) = m_chunk;
    return block + Header;
}

std::size_t TreeChunksInUse() { return g_chunks.load(std::memory_order_relaxed); }

void *AllocateTreeMemory(std::size_t bytes)
{
    if (TTreeRegion *const region = t_region; region && bytes <= LargestCut)
        if (void *const p = region->Cut(bytes))
            return p;
    char *const block = static_cast<char *>(::operator new(Header + bytes));
    *reinterpret_cast<TTreeRegion::TChunk **>(block) = nullptr;
    return block + Header;
}

void FreeTreeMemory(void *p) noexcept
{
    if (!p)
        return;
    char *const block = static_cast<char *>(p) - Header;
    TTreeRegion::TChunk *const chunk = *reinterpret_cast<TTreeRegion::TChunk **>(block);
    if (!chunk)
        ::operator delete(block);
    else if (chunk->Live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Release(chunk);
}

} // namespace kivee
