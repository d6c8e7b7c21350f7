#include "ReadFile.h"

#include "EntityStream.h"
#include "ImageFeed.h"
#include "MemoryAdvice.h"
#include "TypeCodes.h"
#include "platform/Dialogs.h"
#include "files/FileKind.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivee {

namespace {

struct DepthGuard {
    TEntityStream &file;
    explicit DepthGuard(TEntityStream &f) : file(f)
    {
        if (!BlockDepthReadable(file.EnterBlock()))
            throw EReadError{};
    }
    ~DepthGuard() { file.LeaveBlock(); }
};

bool ReadBlock(TEntityStream &file, TKIVArr &target, qint32 size);

// Reads the value field; false when it holds a nested block, whose first
// byte is then still unread.
bool ReadValue(TEntityStream &file, qint32 size, TKIVRec &rec)
{
    // The table itself, not ClassOf and FixedValueSize: those are calls into
    // another unit, made for every record of the file.
    const TypeFacts &facts = FactsOf(rec.ValueType);
    if (facts.FixedSize != 0 && size != facts.FixedSize)
        throw EReadError{};
    switch (facts.Class) {
    case ValueClass::OneByte:
        rec.Value = file.ReadBytes(1);
        break;
    case ValueClass::Packed:
        // Held with every 4-byte group reversed.
        rec.Value = file.ReadTurnedGroups(size);
        break;
    case ValueClass::CountedString: {
        const qint32 len = file.ReadInt32();
        if (len == 0)
            break;
        if (file.Peek() == '<')
            return false;
        // A negative length keeps only the first byte, as read.
        rec.Value = file.ReadBytes(len > 0 ? len : 1);
        break;
    }
    case ValueClass::None:
        break;
    }
    return true;
}

void ReadPropertyList(TEntityStream &file, qint32 count, TKIVArr &target)
{
    if (count <= 0)
        return;
    // Each record takes at least 12 bytes, so the count cannot ask for more
    // records than the file could hold.
    target.reserve(target.size() + size_t(std::min<qint64>(count, file.Remaining() / 12)));
    AdviseHugePages(target.data(), target.capacity() * sizeof(TKIVRec));
    for (qint32 i = 0; i < count; ++i) {
        TKIVRec &rec = target.emplace_back();
        rec.Name = file.ReadBytes(file.ReadInt32());
        rec.ValueType = file.ReadInt32();
        const qint32 size = file.ReadInt32();
        if (!ReadValue(file, size, rec)) {
            rec.Children = std::make_unique<TKIVArr>();
            ReadBlock(file, *rec.Children, size);
        }
    }
}

TKIVRec &SingleRecord(TKIVArr &target)
{
    if (target.empty())
        target.emplace_back();
    else
        target.resize(1);
    target.front().Kind = TRecordKind::Block;
    return target.front();
}

// The one record of an "<entity>", "<actor>" or "<attribs>" block, named by
// its header: tag, 00, version byte, 00. With the fourth byte 00, as in every
// file the writer makes, the name is the header itself.
TKIVRec &BlockRecord(TEntityStream &file, TKIVArr &target, qsizetype headerStart, QByteArrayView tag)
{
    TKIVRec &rec = SingleRecord(target);
    const char version = file.ReadByte();
    const char fourth = file.ReadByte();
    rec.Name = fourth == '\0' ? file.Slice(headerStart, tag.size() + 3) : BlockName(tag, version);
    return rec;
}

void ReadAttribs(TEntityStream &file, TKIVRec &rec)
{
    rec.Value = file.ReadBytes(AttribsPayloadSize);
    rec.Children = std::make_unique<TKIVArr>(8);
    // The eight derived values share one small buffer; the names are
    // the program's own constant texts.
    QByteArray turned(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i) {
        const char *group = rec.Value.constData() + (i < 7 ? 4 * i : AttribsAgeOffset);
        std::reverse_copy(group, group + 4, turned.data() + 4 * i);
    }
    for (int i = 0; i < 8; ++i) {
        TKIVRec &attr = (*rec.Children)[size_t(i)];
        attr.Name = QByteArray::fromRawData(DerivedAttributeNames[i], qsizetype(std::strlen(DerivedAttributeNames[i])));
        attr.Value = SharedSlice(turned, 4 * i, 4);
        attr.ValueType = 3;
        attr.Kind = TRecordKind::DerivedAttribute;
    }
}

bool ReadBlock(TEntityStream &file, TKIVArr &target, qint32 size)
{
    DepthGuard guard(file);

    const qsizetype headerStart = file.Pos();
    const QByteArrayView tagText = file.ReadToZero();
    const std::optional<TBlockTag> tag = ParseBlockTag(tagText);
    if (!tag)
        return false;
    switch (*tag) {
    case TBlockTag::Entity: {
        TKIVRec &rec = BlockRecord(file, target, headerStart, tagText);
        rec.Value = file.ReadBytes(file.ReadInt32());
        break;
    }
    case TBlockTag::Esh:
        file.Skip(2);
        ReadPropertyList(file, file.ReadInt32(), target);
        break;
    case TBlockTag::Actor: {
        TKIVRec &rec = BlockRecord(file, target, headerStart, tagText);
        rec.Value = file.ReadBytes(qint64(size) - 14);
        break;
    }
    case TBlockTag::Attribs:
        ReadAttribs(file, BlockRecord(file, target, headerStart, tagText));
        break;
    }

    if (file.Eof() || file.Peek() != '<')
        return true;
    // A following block hangs below the first record of this array. After an
    // "<esh>" block without properties there is no such record: the block
    // would have nowhere to go, so the file is refused rather than cut short.
    if (target.empty())
        throw EReadError{};
    // A block with an unknown tag ends the reading and hangs nothing: the
    // first record stays as it was read, its value and nested block kept.
    auto following = std::make_unique<TKIVArr>();
    const bool goOn = ReadBlock(file, *following, 0);
    if (goOn || !following->empty())
        target.front().Children = std::move(following);
    return goOn;
}

QString NotValidText() { return QStringLiteral("Not a valid entity file!"); }

// Whether the parse goes past the image's first zero byte: only when the
// image begins with a tag the reader knows.
bool BeginsWithKnownTag(const QByteArray &head)
{
    const qsizetype zero = head.indexOf('\0');
    return zero > 0 && ParseBlockTag(QByteArrayView(head).first(zero));
}

constexpr qint64 HeadSize = 64 * 1024;

// A buffer for an image of `size` bytes, advised, holding the head read so far.
QByteArray ImageBeginningWith(const QByteArray &head, qint64 size)
{
    QByteArray image(size, Qt::Uninitialized);
    AdviseHugePages(image.constData(), std::size_t(image.size()));
    std::memcpy(image.data(), head.constData(), size_t(head.size()));
    return image;
}

// Reads what the parse needs, after the head already read: the whole file
// when it begins with a block, otherwise up to its first zero byte, where
// the parse stops. Reads to the end rather than trusting the size the system
// reports (0 for many files that have content). False on a read error.
bool ReadImage(QFile &file, const QByteArray &head, QByteArray &image)
{
    if (head.size() == HeadSize && !BeginsWithKnownTag(head)) {
        // The parse stops at the first zero byte (or fails without one): the
        // bytes after it are never read, nor held between the head and it.
        image = head;
        if (head.contains('\0'))
            return true;
        for (;;) {
            const QByteArray more = file.read(HeadSize);
            if (file.error() != QFileDevice::NoError)
                return false;
            if (more.isEmpty())
                return true;
            if (const qsizetype zero = more.indexOf('\0'); zero >= 0) {
                image += more.left(zero + 1);
                return true;
            }
        }
    }
    // One buffer of the size the system reports, then on to the end: many
    // files that have content report a size of 0.
    image = ImageBeginningWith(head, std::max<qint64>(file.size(), head.size()));
    qint64 at = head.size();
    while (at < image.size()) {
        const qint64 got = file.read(image.data() + at, image.size() - at);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        at += got;
    }
    image.truncate(at);
    for (;;) {
        const QByteArray more = file.read(HeadSize);
        if (file.error() != QFileDevice::NoError)
            return false;
        if (more.isEmpty())
            return true;
        image += more;
    }
}

// Parses an image that nobody else holds; the records keep slices of it.
// With a feed, the image is still being read while it is parsed.
bool ParseOwnedImage(QByteArray &image, TKIVArr &target, TImageFeed *feed = nullptr)
{
    if (image.isEmpty())
        return true;
    // The arrays of long lists, too large for a chunk, come from the heap's
    // top, by twice the image at the most.
    const THeapRoom room(image.size() * 2);
    std::optional<TTreeRegion> region;
    if (image.size() >= TreeRegionFrom)
        region.emplace();
    TEntityStream file(image, feed);
    try {
        while (!file.Eof())
            if (!ReadBlock(file, target, 0))
                break;
    } catch (const EReadError &) {
        return false;
    }
    return true;
}

// A large file that begins with a block is parsed while a second thread
// reads it: the parse starts on the head instead of waiting for a read of
// the whole (a fifth of the load of a 50 MB file). Empty where that does not
// apply, where no thread starts, or where the file grew after its size was
// taken; the caller then reads it as a whole.
constexpr qint64 ParseWhileReadingFrom = qint64(4) << 20;

std::optional<bool> ParseWhileReading(QFile &file, const QByteArray &head, TKIVArr &tree)
{
    const qint64 size = file.size();
    if (size < ParseWhileReadingFrom || head.size() != HeadSize || !BeginsWithKnownTag(head))
        return std::nullopt;
    QByteArray image = ImageBeginningWith(head, size);
    // Declared after the image: it stops writing into it before it goes.
    TImageFeed feed(file.handle(), image.data(), head.size(), size);
    if (!feed.Start())
        return std::nullopt;
    const bool parsed = ParseOwnedImage(image, tree, &feed);
    feed.Finish();
    if (feed.Failed())
        return false;
    if (feed.Grew()) {
        tree = TKIVArr();
        return std::nullopt;
    }
    return parsed;
}

// Opens the file to load, as `openFor` says: a regular file only, since a
// FIFO or a device could block or never end. 0 when open; otherwise the
// errno of the call that failed, or -1 for a file of another kind.
int OpenImageFile(QFile &file, const QString &path, TOpenFor openFor)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return -1;
    // Without blocking, should the name lead elsewhere by now.
    const int flags = (openFor == TOpenFor::Editing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = ::open(name.constData(), flags);
    if (fd < 0)
        return errno;
    const QIODevice::OpenMode mode = openFor == TOpenFor::Editing ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    if (FileKindOf(fd) != TFileKind::Regular || !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return -1;
    }
    return 0;
}

} // namespace

bool ParseEntityImage(QByteArray image, TKIVArr &target)
{
    // Bytes still shared with the caller (or raw data) are copied by the
    // stream's first write access, before any value is turned in place.
    return ParseOwnedImage(image, target);
}

TFileReport LoadEntityFile(const QString &path, TKIVArr &into, TEmptyTree emptyTree, TOpenFor openFor)
{
    TKIVArr tree;
    bool loaded = false;
    // Why the file could not be opened or read, when the system said why.
    TMessageDetail detail{path, QString(), false};
    try {
        QFile file;
        if (const int error = OpenImageFile(file, path, openFor); error != 0) {
            if (error > 0)
                detail = {path, SystemReason(error), true};
        } else {
            const QByteArray head = file.read(HeadSize);
            QByteArray image;
            bool hadBytes = true;
            if (file.error() != QFileDevice::NoError) {
                loaded = false;
            } else if (const std::optional<bool> parsed = ParseWhileReading(file, head, tree)) {
                loaded = *parsed;
            } else if (ReadImage(file, head, image)) {
                hadBytes = !image.isEmpty();
                loaded = ParseOwnedImage(image, tree);
            }
            loaded = loaded && !(emptyTree == TEmptyTree::Refuse && hadBytes && tree.empty());
            if (file.error() == QFileDevice::ReadError)
                detail = {path, file.errorString(), true};
        }
    } catch (const std::bad_alloc &) {
        tree = TKIVArr();  // what was read goes first: the report needs memory too
        return {QStringLiteral("Not enough memory to open ") + path, {}, TBeep::Error};
    }
    if (!loaded)
        return {NotValidText(), detail, TBeep::Error};
    into = std::move(tree);
    return {};
}

} // namespace kivee
