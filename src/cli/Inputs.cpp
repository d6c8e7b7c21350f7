#include "Inputs.h"

#include "CommandReporting.h"

#include "document/ReadFile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kivee::cli {

namespace {

void ReportInput(const QString &input, const char *problem)
{
    std::fprintf(stderr, "%s: %s\n", input.toLocal8Bit().constData(), problem);
}

} // namespace

EntityFiles ExpandInputs(const QStringList &inputs)
{
    EntityFiles result;
    for (const QString &input : inputs) {
        const QFileInfo info(input);
        if (!info.exists() && !info.isSymLink()) {
            ReportInput(input, "no such file or folder");
            result.Failed = true;
        } else if (!info.isDir()) {
            result.Files.append(input);
            result.Regular.append(info.isFile());
        } else if (!info.isReadable() || !info.isExecutable()) {
            ReportInput(input, "the folder cannot be read");
            result.Failed = true;
        } else {
            // The kind of each file comes with the folder's listing on most
            // file systems: asking for it costs no call per file there.
            std::vector<std::pair<QString, bool>> found;
            QDirIterator it(input, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(QLatin1String(".ent"), Qt::CaseInsensitive))
                    found.emplace_back(path, it.fileInfo().isFile());
            }
            std::sort(found.begin(), found.end());
            for (const auto &[path, regular] : found) {
                result.Files.append(path);
                result.Regular.append(regular);
            }
        }
    }
    return result;
}

std::optional<TKIVArr> LoadTree(const QString &file, CommandReporting &reporting, TOpenFor openFor)
{
    reporting.SetFile(file);
    LoadEntityFile(file, TEmptyTree::Accept, openFor);
    if (IOFailed)
        return std::nullopt;
    TKIVArr tree;
    tree.swap(EntityData);
    return tree;
}

namespace {

// Files up to this size are read in one piece here; a larger one goes through
// the loader, which prepares memory for it.
constexpr qint64 ReadInOnePiece = 1 << 20;

} // namespace

InputFile::InputFile(const QString &path, bool regular, TReadFor readFor) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    if (regular && readFor == TReadFor::Change) {
        TReadState read;
        m_fd = OpenToRead(path, read);
        m_known = m_fd >= 0 && ::fstat(m_fd, &m_stat) == 0;
        if (m_known)
            m_read = read;
    } else if (regular) {
        m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        m_known = m_fd >= 0 && ::fstat(m_fd, &m_stat) == 0;
    }
    if (!m_known)
        m_known = ::stat(name.constData(), &m_stat) == 0;
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InputFile::Identity(dev_t &device, ino_t &inode) const
{
    device = m_stat.st_dev;
    inode = m_stat.st_ino;
    return m_known;
}

std::optional<TKIVArr> InputFile::Load(CommandReporting &reporting)
{
    const int fd = std::exchange(m_fd, -1);
    // A small regular file read whole into memory and parsed, with one read
    // more to see its end: the loader's own reading costs a dozen calls and a
    // 64 KB buffer for each file. Anything else, a failure included, takes
    // the loader's way, which also gives the failure's message. A file whose
    // bytes must be kept for a later comparison is read whole here too.
    const bool keepBytes = m_read && TimesMayHideAChange(*m_read);
    std::optional<TKIVArr> tree;
    if (fd >= 0 && S_ISREG(m_stat.st_mode) && (m_stat.st_size <= ReadInOnePiece || keepBytes)) {
        try {
            QByteArray image(m_stat.st_size + 1, Qt::Uninitialized);
            qint64 at = 0;
            bool whole = false;
            for (;;) {
                const ssize_t n = ::read(fd, image.data() + at, size_t(image.size() - at));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    whole = n == 0;
                    break;
                }
                at += n;
                if (at == image.size())
                    break;  // longer than it said: grown meanwhile
            }
            image.truncate(at);
            if (whole) {
                if (keepBytes)
                    m_read->Digest = DigestOf(image);
                tree.emplace();
                if (!ParseEntityImage(std::move(image), *tree))
                    tree.reset();
            }
        } catch (const std::bad_alloc &) {
            tree.reset();
        }
    }
    if (!tree) {
        tree = LoadTree(m_path, reporting, TOpenFor::Reading);
        if (m_read && !StillAsOpened(fd))
            m_read.reset();
    }
    if (fd >= 0)
        ::close(fd);
    return tree;
}

bool InputFile::StillAsOpened(int fd) const
{
    struct stat opened {}, named {};
    return fd >= 0 && ::fstat(fd, &opened) == 0 && SameAsRead(opened, *m_read)
        && ::lstat(m_read->File.constData(), &named) == 0 && SameAsRead(named, *m_read);
}

bool LoadTwoTrees(const QStringList &files, TKIVArr &a, TKIVArr &b)
{
    CommandReporting reporting;
    std::optional<TKIVArr> first = LoadTree(files.at(0), reporting, TOpenFor::Reading);
    std::optional<TKIVArr> second = LoadTree(files.at(1), reporting, TOpenFor::Reading);
    if (!first || !second)
        return false;
    a = std::move(*first);
    b = std::move(*second);
    return true;
}

} // namespace kivee::cli
