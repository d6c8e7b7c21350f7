// The new images of many files, held between the two phases of a change.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <vector>

namespace kivee::cli {

// Copies of images kept in large blocks the system may map in 2 MB pages:
// thousands of small images on the heap would cost a page fault for every
// 4 KB of them, which here takes longer than writing them out.
class ImageStore {
public:
    ImageStore() = default;
    ~ImageStore();
    ImageStore(const ImageStore &) = delete;
    ImageStore &operator=(const ImageStore &) = delete;

    // A copy of `image` that lives as long as the store; throws
    // std::bad_alloc when no memory is left.
    QByteArrayView Keep(const QByteArray &image);

private:
    struct Block {
        void *Mapped;
        std::size_t MappedSize;
        char *Data;  // on a 2 MB boundary inside the mapping
        std::size_t Size;
        std::size_t Used;
    };
    static Block NewBlock(std::size_t size);

    std::vector<Block> m_blocks;
    qsizetype m_open = -1;  // the block small images go to
};

} // namespace kivee::cli
