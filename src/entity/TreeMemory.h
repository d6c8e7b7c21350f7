// Where the arrays of records live.
#pragma once

#include <cstddef>

namespace kivee {

// A large file makes hundreds of thousands of small arrays, and taking each
// from the heap cost a nested 50 MB round trip a tenth of its time in the
// allocator alone. While a TTreeRegion lives on a thread, arrays made on it
// are cut from large chunks instead. A chunk goes back to the system once
// every array cut from it is gone, whichever tree holds the array by then and
// whichever thread frees it. Everywhere else arrays come from the heap.
// Blocks are aligned for 8 bytes.
void *AllocateTreeMemory(std::size_t bytes);
void FreeTreeMemory(void *p) noexcept;
// How many chunks are held from the system now.
std::size_t TreeChunksInUse();

// A source (a file's image, a JSON text) of this many bytes or more makes
// arrays enough for chunks to pay; a smaller one's few come from the heap,
// where a chunk would outweigh them.
constexpr long long TreeRegionFrom = 4LL << 20;

class TTreeRegion {
public:
    TTreeRegion();
    ~TTreeRegion();
    TTreeRegion(const TTreeRegion &) = delete;
    TTreeRegion &operator=(const TTreeRegion &) = delete;

    struct TChunk;

private:
    friend void *AllocateTreeMemory(std::size_t bytes);
    void *Cut(std::size_t bytes);
    bool NewChunk();
    void Retire();

    TTreeRegion *m_outer;
    TChunk *m_chunk = nullptr;
    char *m_next = nullptr;
    char *m_end = nullptr;
    long long m_cut = 0;  // blocks cut from m_chunk, counted there when it is retired
};

// The records' arrays' allocator. Stateless, so arrays swap and move their
// blocks between trees freely.
template <class T>
struct TTreeAllocator {
    using value_type = T;
    TTreeAllocator() = default;
    template <class U>
    TTreeAllocator(const TTreeAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n)
    {
        static_assert(alignof(T) <= 8, "tree memory is aligned for 8 bytes");
        return static_cast<T *>(AllocateTreeMemory(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t) noexcept { FreeTreeMemory(p); }
    friend bool operator==(TTreeAllocator, TTreeAllocator) noexcept { return true; }
};

} // namespace kivee
