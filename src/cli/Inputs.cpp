#include "Inputs.h"

#include "CommandReporting.h"

#include "entity/ReadFile.h"
#include "files/FileKind.h"
#include "platform/Dialogs.h"
#include "platform/FileNames.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace kivee::cli {

namespace {

void ReportInput(const QByteArray &input, const QString &problem)
{
    std::fprintf(stderr, "%s: %s\n", EscapedFileName(input).toUtf8().constData(), problem.toUtf8().constData());
}

bool EndsWithEnt(const QByteArray &name)
{
    return name.size() >= 4 && qstrnicmp(name.constData() + name.size() - 4, ".ent", 4) == 0;
}

struct FoundFile {
    QByteArray Path;
    bool Regular;  // a regular file, or a link to one
};

// Every file below `folder` whose name ends in ".ent" in any case, by the
// bytes of its path. The kind of each file comes with the folder's listing on
// most file systems: asking for it costs no call per file there. A folder
// below that cannot be read is passed over.
void ListFolder(const QByteArray &folder, std::vector<FoundFile> &found)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    // Entered once this folder is closed: a deep tree holds one folder open.
    std::vector<QByteArray> below;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = prefix + name;
        unsigned char type = entry->d_type;
        struct stat st { };
        if (type == DT_UNKNOWN && ::lstat(path.constData(), &st) == 0)
            type = static_cast<unsigned char>(IFTODT(st.st_mode));
        if (type == DT_DIR)
            below.push_back(path);
        else if (EndsWithEnt(name))
            found.push_back(
                {path,
                 type == DT_REG || (type == DT_LNK && ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))});
    }
    ::closedir(dir);
    for (const QByteArray &path : below)
        ListFolder(path, found);
}

}  // namespace

EntityFiles ExpandInputs(const QStringList &inputs)
{
    EntityFiles result;
    for (const QString &input : inputs) {
        const QByteArray name = QFile::encodeName(input);
        struct stat st { };
        if (::stat(name.constData(), &st) != 0) {
            ReportInput(name, SystemReason(errno));
            ++result.Failed;
        } else if (!S_ISDIR(st.st_mode)) {
            result.Files.append(input);
            result.Regular.append(S_ISREG(st.st_mode));
        } else if (::access(name.constData(), R_OK | X_OK) != 0) {
            ReportInput(name, SystemReason(errno));
            ++result.Failed;
        } else {
            std::vector<FoundFile> found;
            ListFolder(name, found);
            // In the order of their names as text, as the listing gave them
            // before; names that are not text after them, by their bytes.
            std::vector<std::pair<QString, bool>> named;
            std::vector<QByteArray> unnamed;
            for (FoundFile &file : found) {
                if (std::optional<QString> text = FileNameFromBytes(file.Path))
                    named.emplace_back(std::move(*text), file.Regular);
                else
                    unnamed.push_back(std::move(file.Path));
            }
            std::sort(named.begin(), named.end());
            std::sort(unnamed.begin(), unnamed.end());
            for (auto &[path, regular] : named) {
                result.Files.append(path);
                result.Regular.append(regular);
            }
            for (const QByteArray &path : unnamed) {
                ReportInput(path, QStringLiteral("the file name is not valid UTF-8; rename the file"));
                ++result.Failed;
            }
        }
    }
    return result;
}

std::optional<TKIVArr> LoadTree(const QString &file, const CommandReporting &reporting, TOpenFor openFor)
{
    TKIVArr tree;
    if (const TFileReport report = LoadEntityFile(file, tree, TEmptyTree::Refuse, openFor); report.Failed()) {
        reporting.Print(file, report);
        return std::nullopt;
    }
    return tree;
}

QByteArray RealPath(const QString &name)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(QFile::encodeName(name).constData(), nullptr),
                                                           &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

bool IsInsideFolder(const QByteArray &path, const QByteArray &folder)
{
    if (folder.isEmpty() || !path.startsWith(folder))
        return false;
    return path.size() == folder.size() || folder.endsWith('/') || path.at(folder.size()) == '/';
}

std::optional<TKIVArr> LoadInsideFolder(const QString &file, const QByteArray &realFolder,
                                        const CommandReporting &reporting, QByteArray *image)
{
    // Where the name leads now, every link resolved: the file is opened
    // there, a link at its name not followed again.
    const QByteArray real = RealPath(file);
    if (!real.isEmpty() && !IsInsideFolder(real, realFolder)) {
        reporting.Print(file, QStringLiteral("a symbolic link that leads out of its folder; not followed"));
        return std::nullopt;
    }
    std::optional<TKIVArr> tree;
    struct stat st { };
    // Only a regular file is opened: a FIFO or a device could block or
    // never end, and a device may act on being opened.
    const int fd = !real.isEmpty() && ::stat(real.constData(), &st) == 0 && S_ISREG(st.st_mode)
        ? ::open(real.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW)
        : -1;
    if (fd >= 0) {
        try {
            QByteArray bytes;
            if (FileKindOf(fd) == TFileKind::Regular && ReadEntityImage(fd, bytes)) {
                const bool hadBytes = !bytes.isEmpty();
                tree.emplace();
                if (image)
                    *image = bytes;
                if (!ParseEntityImage(std::move(bytes), *tree) || (hadBytes && tree->empty()))
                    tree.reset();
            }
        } catch (const std::bad_alloc &) {
            tree.reset();
        }
        ::close(fd);
    }
    if (tree)
        return tree;
    if (image)
        image->clear();
    // The loader's own report of what failed; it opens no file of another
    // kind either.
    TKIVArr again;
    TFileReport report =
        LoadEntityFile(real.isEmpty() ? file : QFile::decodeName(real), again, TEmptyTree::Refuse, TOpenFor::Reading);
    if (!report.Failed())
        report.Text = QStringLiteral("changed while it was read; left alone");
    reporting.Print(file, report);
    return std::nullopt;
}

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

std::optional<TKIVArr> InputFile::Load(const CommandReporting &reporting)
{
    const int fd = std::exchange(m_fd, -1);
    // A regular file opened ahead is read through that descriptor, so that
    // what is read is the file opened. A failure, or any other file, takes
    // the loader's way, which also gives the failure's message. The bytes
    // of a file that may change unseen are kept as a digest, for a later
    // comparison.
    std::optional<TKIVArr> tree;
    if (fd >= 0 && S_ISREG(m_stat.st_mode)) {
        try {
            QByteArray image;
            if (ReadEntityImage(fd, image)) {
                if (m_read && TimesMayHideAChange(*m_read))
                    m_read->Digest = DigestOf(image);
                tree.emplace();
                if (!ParseEntityFile(std::move(image), *tree))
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
    struct stat opened {
    }, named{};
    return fd >= 0 && ::fstat(fd, &opened) == 0 && SameAsRead(opened, *m_read)
        && ::lstat(m_read->File.constData(), &named) == 0 && SameAsRead(named, *m_read);
}

bool LoadTwoTrees(const QStringList &files, TKIVArr &a, TKIVArr &b)
{
    const CommandReporting reporting;
    std::optional<TKIVArr> first = LoadTree(files.at(0), reporting, TOpenFor::Reading);
    std::optional<TKIVArr> second = LoadTree(files.at(1), reporting, TOpenFor::Reading);
    if (!first || !second)
        return false;
    a = std::move(*first);
    b = std::move(*second);
    return true;
}

}  // namespace kivee::cli
