// Advice to the system about memory a large load or import is about to
// fill. The first touch of every 4 KB page is a fault, and on this kind of
// machine a fault costs more than reading the bytes that fill the page: reading
// a 50 MB file touched 20,000 to 36,000 of them, about half of a load. Huge pages,
// where the system gives them on advice, take 512 at a time. Nothing depends
// on the advice being followed.
#pragma once

#include <QtGlobal>

#include <cstddef>

namespace kivee {

// The size of a huge page the advice asks for.
inline constexpr std::size_t HugePageSize = std::size_t(2) << 20;

// Huge pages for the whole 2 MB pages inside [p, p + n).
void AdviseHugePages(const void *p, std::size_t n);

// While it lives, `bytes` of room at the top of the heap, advised: the many
// small allocations of a large load or import (vectors of records) come from it,
// where the heap would otherwise grow by small steps, each without the
// advice. The library would give the room back to the system at the first
// free of a large block, so that waits until the object ends. Does nothing
// below a few megabytes.
class THeapRoom {
public:
    explicit THeapRoom(qint64 bytes);
    ~THeapRoom();
    THeapRoom(const THeapRoom &) = delete;
    THeapRoom &operator=(const THeapRoom &) = delete;

private:
    bool m_held = false;
};

} // namespace kivee
