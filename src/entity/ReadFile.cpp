#include "ReadFile.h"

#include "EntityStream.h"
#include "TypeCodes.h"
#include "files/FileKind.h"
#include "platform/Dialogs.h"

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
    // The names are the program's own constant texts.
    for (int i = 0; i < 8; ++i) {
        const char *group = rec.Value.constData() + (i < 7 ? 4 * i : AttribsAgeOffset);
        TKIVRec &attr = (*rec.Children)[size_t(i)];
        attr.Name = QByteArray::fromRawData(DerivedAttributeNames[i], qsizetype(std::strlen(DerivedAttributeNames[i])));
        attr.Value = QByteArray(4, Qt::Uninitialized);
        std::reverse_copy(group, group + 4, attr.Value.data());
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

QString NotValidText()
{
    return QStringLiteral("Not a valid entity file!");
}

// Whether the parse goes past the image's first zero byte: only when the
// image begins with a tag the reader knows.
bool BeginsWithKnownTag(const QByteArray &head)
{
    const qsizetype zero = head.indexOf('\0');
    return zero > 0 && ParseBlockTag(QByteArrayView(head).first(zero));
}

// The most read before deciding whether a file begins with a block, and the
// piece read at a time while looking for the first zero byte of one that
// does not.
constexpr qsizetype PieceSize = 64 * 1024;

// Fills `image` from `at` until it is full or the file ends; `at` then
// counts the bytes in it. False on a read error, errno telling why.
bool ReadInto(int fd, QByteArray &image, qsizetype &at)
{
    while (at < image.size()) {
        const ssize_t n = ::read(fd, image.data() + at, size_t(image.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        at += n;
    }
    return true;
}

// After a full first piece without a known tag: the parse stops at the first
// zero byte (or fails without one), so the bytes after it are not read.
bool ReadOnToZeroByte(int fd, QByteArray &image)
{
    if (image.contains('\0'))
        return true;
    for (;;) {
        QByteArray piece(PieceSize, Qt::Uninitialized);
        qsizetype got = 0;
        if (!ReadInto(fd, piece, got))
            return false;
        const qsizetype zero = QByteArrayView(piece).first(got).indexOf('\0');
        image.append(piece.constData(), zero >= 0 ? zero + 1 : got);
        if (zero >= 0 || got < piece.size())
            return true;
    }
}

// The size of the buffer after a full one of `at` bytes, for a file whose
// size the system gave as `reported`.
qsizetype NextSize(qsizetype at, qint64 reported)
{
    if (at < PieceSize)
        return PieceSize;
    return reported >= at ? qsizetype(reported) + 1 : 2 * at;
}

// Opens the file to load, as `openFor` says: a regular file only, since a
// FIFO or a device could block or never end. The descriptor, or -1 with
// `error` set to the errno of the call that failed, or to -1 for a file of
// another kind.
int OpenImageFile(const QString &path, TOpenFor openFor, int &error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st { };
    error = 0;
    if (::stat(name.constData(), &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = -1;
    if (error != 0)
        return -1;
    // Without blocking, should the name lead elsewhere by now.
    const int flags = (openFor == TOpenFor::Editing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = ::open(name.constData(), flags);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (FileKindOf(fd) != TFileKind::Regular) {
        ::close(fd);
        error = -1;
        return -1;
    }
    return fd;
}

// Closes the descriptor it holds when it goes.
struct TOpenFd {
    int Fd;
    ~TOpenFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

}  // namespace

bool ReadEntityImage(int fd, QByteArray &image)
{
    struct stat st { };
    const qint64 reported = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    // One byte more than the reported size, so that a file of that size is
    // read whole by one call and its end seen by the next. The system
    // reports a size of 0 for many files that have content.
    image = QByteArray(reported > 0 && reported < PieceSize ? qsizetype(reported) + 1 : PieceSize, Qt::Uninitialized);
    qsizetype at = 0;
    for (;;) {
        if (!ReadInto(fd, image, at))
            return false;
        if (at < image.size()) {
            image.truncate(at);
            return true;
        }
        if (at >= PieceSize && !BeginsWithKnownTag(image))
            return ReadOnToZeroByte(fd, image);
        // Exactly that size: a resize alone would round it up.
        const qsizetype next = NextSize(at, reported);
        image.reserve(next);
        image.resize(next);
    }
}

bool ParseEntityImage(QByteArray image, TKIVArr &target)
{
    if (image.isEmpty())
        return true;
    // Bytes still shared with the caller (or raw data) are copied here,
    // before any value is turned in place.
    TEntityStream file(image);
    bool parsed = true;
    try {
        while (!file.Eof())
            if (!ReadBlock(file, target, 0))
                break;
    } catch (const EReadError &) {
        parsed = false;
    }
    // Whatever was read views the image, a failed parse's records too.
    target.KeepImage(std::move(image));
    return parsed;
}

bool ParseEntityFile(QByteArray image, TKIVArr &target)
{
    const bool hadBytes = !image.isEmpty();
    return ParseEntityImage(std::move(image), target) && !(hadBytes && target.empty());
}

TFileReport LoadEntityFile(const QString &path, TKIVArr &into, TEmptyTree emptyTree, TOpenFor openFor)
{
    TKIVArr tree;
    bool loaded = false;
    // Why the file could not be opened or read, when the system said why.
    TMessageDetail detail{path, QString(), false};
    try {
        int error = 0;
        const TOpenFd file{OpenImageFile(path, openFor, error)};
        QByteArray image;
        if (file.Fd < 0) {
            if (error > 0)
                detail = {path, SystemReason(error), true};
        } else if (!ReadEntityImage(file.Fd, image)) {
            detail = {path, SystemReason(errno), true};
        } else {
            loaded = emptyTree == TEmptyTree::Refuse ? ParseEntityFile(std::move(image), tree)
                                                     : ParseEntityImage(std::move(image), tree);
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

}  // namespace kivee
