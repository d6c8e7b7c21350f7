// The machine's floor for a load and save: read each file into memory, copy
// it there (a save writes bytes it has made, not the ones it read), and write
// the copy to a new file, nothing else.
//   bench_floor [--durable] IN OUT [IN OUT ...]
// Without --durable OUT must not exist: truncating a file that has just been
// written makes ext4 flush it on close (its replace-by-truncate heuristic),
// which would measure the disk rather than the copy. The caller gives each
// run a new name.
// The buffer is advised to take huge pages: the floor measures the copy and
// the disk, not 4 KB page faults.
// --durable writes the way a save that must survive a crash does: into a
// temporary file beside OUT, fdatasync, rename over OUT, then fsync of the
// folder so that the rename is on disk too.
// --batch is the durable floor of many files saved together: each written to
// a temporary beside its OUT, one syncfs for all of them, then each renamed
// over its OUT, then one fsync of each folder. IN and OUT may be the same file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libgen.h>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

int main(int argc, char **argv)
{
    int first = 1;
    const bool durable = argc > 1 && std::strcmp(argv[1], "--durable") == 0;
    const bool batch = argc > 1 && std::strcmp(argv[1], "--batch") == 0;
    if (durable || batch)
        ++first;
    std::vector<std::pair<std::string, std::string>> renames;  // --batch: temporary, target
    constexpr size_t Huge = size_t(2) << 20;
    char *buf = nullptr;
    char *copy = nullptr;
    size_t capacity = 0;
    for (int i = first; i + 1 < argc; i += 2) {
        const int in = open(argv[i], O_RDONLY);
        struct stat st { };
        if (in < 0 || fstat(in, &st) != 0)
            return 1;
        const size_t size = size_t(st.st_size);
        if (size > capacity) {
            std::free(buf);
            std::free(copy);
            capacity = (size + Huge - 1) / Huge * Huge;
            buf = static_cast<char *>(std::aligned_alloc(Huge, capacity));
            copy = static_cast<char *>(std::aligned_alloc(Huge, capacity));
            if (!buf || !copy)
                return 1;
            madvise(buf, capacity, MADV_HUGEPAGE);
            madvise(copy, capacity, MADV_HUGEPAGE);
        }
        for (size_t got = 0; got < size;) {
            const ssize_t n = read(in, buf + got, size - got);
            if (n <= 0)
                return 1;
            got += size_t(n);
        }
        close(in);
        const std::string target = argv[i + 1];
        const std::string path = durable || batch ? target + ".tmp" : target;
        const int out = open(path.c_str(), O_WRONLY | O_CREAT | (durable || batch ? O_TRUNC : O_EXCL), 0644);
        if (out < 0)
            return 1;
        std::memcpy(copy, buf, size);
        for (size_t put = 0; put < size;) {
            const ssize_t n = write(out, copy + put, size - put);
            if (n <= 0)
                return 1;
            put += size_t(n);
        }
        if (durable && fdatasync(out) != 0)
            return 1;
        if (close(out) != 0)
            return 1;
        if (batch)
            renames.emplace_back(path, target);
        if (durable) {
            std::string copy = target;
            const int folder = open(dirname(copy.data()), O_RDONLY | O_DIRECTORY);
            if (rename(path.c_str(), target.c_str()) != 0 || folder < 0 || fsync(folder) != 0 || close(folder) != 0)
                return 1;
        }
    }
    if (!renames.empty()) {
        std::set<std::string> folders;
        for (const auto &[from, to] : renames) {
            std::string copy = to;
            folders.insert(dirname(copy.data()));
        }
        // All files are on the file system of the first folder here.
        const int any = open(folders.begin()->c_str(), O_RDONLY | O_DIRECTORY);
        if (any < 0 || syncfs(any) != 0 || close(any) != 0)
            return 1;
        for (const auto &[from, to] : renames)
            if (rename(from.c_str(), to.c_str()) != 0)
                return 1;
        for (const std::string &folder : folders) {
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || fsync(fd) != 0 || close(fd) != 0)
                return 1;
        }
    }
    return 0;
}
