#include "ReadFile.h"

#include "platform/Dialogs.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kivee {

namespace {

struct EReadError {};

// The open file: the whole image in memory, read from front to back.
//
// Names and values are not copied out of the image: each is a slice of its
// buffer that holds a reference on it, as a copy of the whole QByteArray
// would, and detaches on its first change. A million properties then cost no
// allocation each, and the buffer lives while any record read from it does.
// Like QByteArray::fromRawData, a slice is not followed by a zero byte.
struct TEntityStream {
    char *data;  // the image, which the reader owns: packed values are turned in place
    qsizetype size;
    QTypedArrayData<char> *owner;
    qsizetype pos = 0;
    int depth = 0;

    bool Eof() const { return pos >= size; }
    qsizetype Remaining() const { return size - pos; }
    void Need(qsizetype n) const
    {
        if (n > Remaining())
            throw EReadError{};
    }
    char ReadByte()
    {
        Need(1);
        return data[pos++];
    }
    char PeekByte() const { return data[pos]; }
    void Skip(qsizetype n)
    {
        Need(n);
        pos += n;
    }
    qint32 ReadInt32()
    {
        Need(4);
        const auto *p = reinterpret_cast<const unsigned char *>(data + pos);
        pos += 4;
        return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
    }
    // n bytes, none when n is 0 or less; never allocates past the file's end.
    QByteArray ReadBytes(qint64 n)
    {
        if (n <= 0)
            return QByteArray();
        Need(qsizetype(n));
        QByteArray out = Slice(pos, qsizetype(n));
        pos += qsizetype(n);
        return out;
    }
    QByteArray Slice(qsizetype at, qsizetype n) const
    {
        owner->ref();
        return QByteArray(QByteArray::DataPointer(owner, data + at, n));
    }
};

// Bytes of a buffer that only the caller holds, as a slice like those above.
QByteArray SliceOf(QByteArray &buffer, qsizetype at, qsizetype n)
{
    char *data = buffer.data();
    QTypedArrayData<char> *owner = buffer.data_ptr().d_ptr();
    owner->ref();
    return QByteArray(QByteArray::DataPointer(owner, data + at, n));
}

struct DepthGuard {
    TEntityStream &file;
    explicit DepthGuard(TEntityStream &f) : file(f)
    {
        if (++file.depth > MaxBlockDepth)
            throw EReadError{};
    }
    ~DepthGuard() { --file.depth; }
};

bool ReadBlock(TEntityStream &file, TKIVArr &target, qint32 size);

// Packed values are held with every 4-byte group reversed.
QByteArray ReadPacked(TEntityStream &file, qint32 size)
{
    file.Need(size);
    char *groups = file.data + file.pos;
    for (qint32 g = 0; g < size; g += 4)
        std::reverse(groups + g, groups + g + std::min<qint32>(4, size - g));
    return file.ReadBytes(size);
}

// Reads the value field; false when it holds a nested block, whose first
// byte is then still unread.
bool ReadValue(TEntityStream &file, qint32 size, TKIVRec &rec)
{
    const int expected = FixedValueSize(rec.ValueType);
    if (expected != 0 && size != expected)
        throw EReadError{};
    switch (ClassOf(rec.ValueType)) {
    case ValueClass::OneByte:
        rec.Value = file.ReadBytes(1);
        break;
    case ValueClass::Packed:
        rec.Value = ReadPacked(file, size);
        break;
    case ValueClass::CountedString: {
        const qint32 len = file.ReadInt32();
        if (len == 0)
            break;
        const char first = file.ReadByte();
        if (first == '<') {
            --file.pos;
            return false;
        }
        // A negative length keeps only the first byte, as read.
        file.pos -= 1;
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

bool ReadBlock(TEntityStream &file, TKIVArr &target, qint32 size)
{
    DepthGuard guard(file);

    const void *zero = std::memchr(file.data + file.pos, 0, size_t(file.Remaining()));
    if (!zero)
        throw EReadError{};
    const qsizetype tagLen = static_cast<const char *>(zero) - (file.data + file.pos);
    const qsizetype tagStart = file.pos;
    const QByteArrayView tag(file.data + file.pos, tagLen);
    file.pos += tagLen + 1;
    // Tag, 00, version byte, 00: with the fourth byte 00, as in every file
    // the writer makes, the record's name is the header itself.
    const auto blockName = [&](const char *tagText) {
        const char version = file.ReadByte();
        const char fourth = file.ReadByte();
        return fourth == '\0' ? file.Slice(tagStart, tagLen + 3) : BlockName(tagText, version);
    };

    if (tag == "<entity>") {
        TKIVRec &rec = SingleRecord(target);
        rec.Name = blockName("<entity>");
        rec.Value = file.ReadBytes(file.ReadInt32());
    } else if (tag == "<esh>") {
        file.Skip(2);
        ReadPropertyList(file, file.ReadInt32(), target);
    } else if (tag == "<actor>") {
        TKIVRec &rec = SingleRecord(target);
        rec.Name = blockName("<actor>");
        rec.Value = file.ReadBytes(qint64(size) - 14);
    } else if (tag == "<attribs>") {
        TKIVRec &rec = SingleRecord(target);
        rec.Name = blockName("<attribs>");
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
            attr.Value = SliceOf(turned, 4 * i, 4);
            attr.ValueType = 3;
            attr.Kind = TRecordKind::DerivedAttribute;
        }
    } else {
        return false;
    }

    if (file.Eof() || file.PeekByte() != '<')
        return true;
    // A following block hangs below the first record of this array. After an
    // "<esh>" block without properties there is no such record: the block
    // would have nowhere to go, so the file is refused rather than cut short.
    if (target.empty())
        throw EReadError{};
    TKIVRec &first = target.front();
    first.Children = std::make_unique<TKIVArr>();
    return ReadBlock(file, *first.Children, 0);
}

// The earlier tree lives until the report is over: a window may still paint
// it while the box is up.
void ReportLoadFailure(const QString &text)
{
    MessageBeep(TBeep::Error);
    MessageDlg(text, TMsgDlgType::mtError, mbOK);
    ClearEntityData();
    IOFailed = true;
}

QString NotValidText() { return QStringLiteral("Not a valid entity file!"); }

// Whether the parse goes past the image's first zero byte: only when the
// image begins with a tag the reader knows.
bool BeginsWithKnownTag(QByteArrayView head)
{
    for (const char *tag : {"<entity>", "<esh>", "<actor>", "<attribs>"}) {
        const QByteArrayView t(tag, qsizetype(std::strlen(tag)) + 1);  // with its zero byte
        if (head.startsWith(t))
            return true;
    }
    return false;
}

// Reads what the parse needs: the whole file when it begins with a block,
// otherwise up to its first zero byte, where the parse stops. Reads to the
// end rather than trusting the size the system reports (0 for many files
// that have content). False on a read error.
bool ReadImage(QFile &file, QByteArray &image)
{
    constexpr qint64 Chunk = 64 * 1024;
    const QByteArray head = file.read(Chunk);
    if (file.error() != QFileDevice::NoError)
        return false;
    if (head.size() == Chunk && !BeginsWithKnownTag(head)) {
        // The parse stops at the first zero byte (or fails without one): the
        // bytes after it are never read.
        image = head;
        QByteArray more = head;
        while (!more.contains('\0')) {
            more = file.read(Chunk);
            if (file.error() != QFileDevice::NoError)
                return false;
            if (more.isEmpty())
                return true;
        }
        image += more.left(more.indexOf('\0') + 1);
        return true;
    }
    // One buffer of the size the system reports, then on to the end: many
    // files that have content report a size of 0.
    image = QByteArray(std::max<qint64>(file.size(), head.size()), Qt::Uninitialized);
    std::memcpy(image.data(), head.constData(), size_t(head.size()));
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
        const QByteArray more = file.read(Chunk);
        if (file.error() != QFileDevice::NoError)
            return false;
        if (more.isEmpty())
            return true;
        image += more;
    }
}

// Parses an image that nobody else holds; the records keep slices of it.
bool ParseOwnedImage(QByteArray image, TKIVArr &target)
{
    if (image.isEmpty())
        return true;
    char *data = image.data();  // detaches: the buffer is the reader's alone
    TEntityStream file{data, image.size(), image.data_ptr().d_ptr()};
    try {
        while (!file.Eof())
            if (!ReadBlock(file, target, 0))
                break;
    } catch (const EReadError &) {
        return false;
    }
    return true;
}

} // namespace

bool ParseEntityImage(const QByteArray &image, TKIVArr &target)
{
    // A copy of its own: the caller's bytes stay as they are.
    return ParseOwnedImage(QByteArray(image.constData(), image.size()), target);
}

void LoadEntityFile(const QString &path, TEmptyTree emptyTree)
{
    IOFailed = false;
    TKIVArr tree;
    bool loaded = false;
    try {
        // Only regular files: a FIFO or a device would block or never end.
        std::error_code ec;
        const auto status = std::filesystem::status(QFile::encodeName(path).toStdString(), ec);
        QFile file(path);
        QByteArray image;
        if (!ec && std::filesystem::is_regular_file(status) && file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)
            && ReadImage(file, image)) {
            const bool hadBytes = !image.isEmpty();
            loaded = ParseOwnedImage(std::move(image), tree)
                && !(emptyTree == TEmptyTree::Refuse && hadBytes && tree.empty());
        }
    } catch (const std::bad_alloc &) {
        tree = TKIVArr();  // what was read goes first: the report needs memory too
        ReportLoadFailure(QStringLiteral("Not enough memory to open ") + path);
        return;
    }
    if (!loaded) {
        tree = TKIVArr();
        ReportLoadFailure(NotValidText());
        return;
    }
    // Nothing of an earlier tree survives a load.
    EntityData = std::move(tree);
}

} // namespace kivee
