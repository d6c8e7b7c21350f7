#include "MemoryAdvice.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kivee {

namespace {
constexpr std::uintptr_t HugePage = HugePageSize;
// The library's defaults, which it has no call to read back.
[[maybe_unused]] constexpr int DefaultTopPad = 128 * 1024;
[[maybe_unused]] constexpr int DefaultTrimThreshold = 128 * 1024;
} // namespace

void AdviseHugePages(const void *p, std::size_t n)
{
#ifdef MADV_HUGEPAGE
    const std::uintptr_t from = (std::uintptr_t(p) + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t to = (std::uintptr_t(p) + n) & ~(HugePage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(p);
    Q_UNUSED(n);
#endif
}

THeapRoom::THeapRoom(qint64 bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (bytes < qint64(8 * HugePage))
        return;
    const int room = int(std::min<qint64>(bytes, INT_MAX / 2));
    ::mallopt(M_TRIM_THRESHOLD, room + DefaultTrimThreshold);
    m_held = true;
    char *const old = static_cast<char *>(::sbrk(0));
    ::mallopt(M_TOP_PAD, room);
    // Small blocks come from the heap's top, so the first one that does not
    // fit grows it by the pad.
    void *held[8];
    int k = 0;
    while (k < 8 && ::sbrk(0) == old)
        held[k++] = std::malloc(100 * 1024);
    while (k > 0)
        std::free(held[--k]);
    ::mallopt(M_TOP_PAD, DefaultTopPad);
    char *const now = static_cast<char *>(::sbrk(0));
    if (old != reinterpret_cast<char *>(-1) && now > old)
        AdviseHugePages(old, std::size_t(now - old));
#else
    Q_UNUSED(bytes);
#endif
}

THeapRoom::~THeapRoom()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (m_held)
        ::mallopt(M_TRIM_THRESHOLD, DefaultTrimThreshold);
#endif
}

} // namespace kivee
