#include "WriteFile.h"

#include "TypeCodes.h"
#include "files/FileReplace.h"
#include "platform/Dialogs.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace kivee {

namespace {

// Whether record `i` below an "<attribs>" block record is the derived record
// of its slot, whose value the payload takes.
bool InAttribsSlot(const TKIVArr &derived, size_t i)
{
    if (i >= 8 || i >= derived.size())
        return false;
    const TKIVRec &attr = derived[i];
    // The reader's names are the constant texts themselves.
    const bool named = attr.Name.constData() == DerivedAttributeNames[i]
        ? attr.Name.size() == qsizetype(std::strlen(DerivedAttributeNames[i]))
        : attr.Name == DerivedAttributeNames[i];
    return named && attr.Value.size() == 4;
}

// The payload of an "<attribs>" block record as it is written: the bytes
// read, with each derived record that is still in place back in its slot.
// Where a following block has replaced them, the payload is written as it
// was read.
void FillAttribsPayload(const TKIVRec &rec, char *payload)
{
    std::memset(payload, 0, AttribsPayloadSize);
    std::memcpy(payload, rec.Value.constData(), size_t(std::min<qsizetype>(rec.Value.size(), AttribsPayloadSize)));
    const TKIVArr *derived = rec.Children.get();
    for (size_t i = 0; derived && i < 8 && i < derived->size(); ++i) {
        if (!InAttribsSlot(*derived, i))
            continue;
        const QByteArray &value = (*derived)[i].Value;
        std::reverse_copy(value.cbegin(), value.cend(), payload + (i < 7 ? 4 * i : AttribsAgeOffset));
    }
}

// The tag of a block record's name (tag, 00, version, 00); empty for a name
// of any other form.
std::optional<TBlockTag> TagOf(const TKIVRec &rec)
{
    const std::optional<TBlockName> block = ParseBlockName(rec.Name);
    return block ? std::optional(block->Tag) : std::nullopt;
}

const QByteArray EshHeader = BlockName(BlockTagText(TBlockTag::Esh), '1');

constexpr qint64 MaxField = std::numeric_limits<qint32>::max();

// Thrown by the walk at a record whose name, value, nested block or list is
// longer than a field of the file can say.
struct ETooLarge {
    const TKIVRec *Record;
};

// A length or count as its field: the walk stops where it does not fit.
qint32 Field(qint64 v, const TKIVRec *rec)
{
    if (v < 0 || v > MaxField)
        throw ETooLarge{rec};
    return qint32(v);
}

// Where the image goes. Every length and count is written before what it
// measures. A save streams the image into the file in one pass: each such
// figure is written as a placeholder and filled in once known, in the buffer
// while its bytes are still there, otherwise in the file at the end, so the
// tree is walked once. Where the size
// must be known before a byte is written (a buffer of exactly the image, a
// comparison with the file) the walk runs twice instead: once counting bytes
// and learning every figure, then writing. One walk serves all three ways on
// purpose: separate functions would repeat every decision of it (which
// records are written, the spacer, the block after an entity), and the
// copies would have to agree byte for byte.
struct TCountSink {
    static constexpr bool Counting = true;
    static constexpr bool Patching = false;
    qsizetype n = 0;
    qsizetype Size() const { return n; }
    void Put(const char *, qsizetype k) { n += k; }
    void Put(const QByteArray &b) { n += b.size(); }
    void PutReversedGroups(const QByteArray &b) { n += b.size(); }
};

// Every group of four bytes reversed, a last shorter group as a whole; whole
// groups as one swap each.
void ReverseGroupsInto(char *to, const QByteArray &b)
{
    const char *from = b.constData();
    const qsizetype size = b.size();
    qsizetype g = 0;
    for (; g + 4 <= size; g += 4) {
        quint32 group;
        std::memcpy(&group, from + g, 4);
        group = qbswap(group);
        std::memcpy(to + g, &group, 4);
    }
    std::reverse_copy(from + g, from + size, to + g);
}

struct TBufferSink {
    static constexpr bool Counting = false;
    static constexpr bool Patching = false;
    char *base;
    qsizetype capacity;
    qsizetype n = 0;
    bool overflow = false;  // the tree changed between the passes
    qsizetype Size() const { return n; }
    bool Room(qsizetype k)
    {
        overflow = overflow || k > capacity - n;
        return !overflow;
    }
    void Put(const char *s, qsizetype k)
    {
        if (k > 0 && Room(k))
            std::memcpy(base + n, s, size_t(k));
        n += k;
    }
    void Put(const QByteArray &b) { Put(b.constData(), b.size()); }
    void PutReversedGroups(const QByteArray &b)
    {
        if (Room(b.size()))
            ReverseGroupsInto(base + n, b);
        n += b.size();
    }
};

// Writes through a buffer of 1 MB, or of the image's size where that is
// known and less (a run over many small files would map and clear a
// megabyte each).
// Patching, it fills in figures as they become known: in the buffer while
// their bytes are there, otherwise by a write at their place once the image
// is through, which needs a device that can seek.
template <bool PatchFigures> struct TFileSink {
    static constexpr bool Counting = false;
    static constexpr bool Patching = PatchFigures;
    static constexpr qsizetype Chunk = qsizetype(1) << 20;
    QIODevice *file;
    qsizetype sizeHint;
    QByteArray buf = QByteArray(std::clamp<qsizetype>(sizeHint, 1, Chunk), Qt::Uninitialized);
    qsizetype used = 0;
    qsizetype n = 0;
    bool failed = false;
    // Figures whose bytes had left the buffer: where, and the field's bytes.
    std::vector<std::pair<qsizetype, quint32>> late = {};
    qsizetype Size() const { return n; }
    void Write(const char *s, qsizetype k)
    {
        if (!failed && k > 0 && file->write(s, k) != k)
            failed = true;
    }
    void Flush()
    {
        Write(buf.constData(), used);
        used = 0;
    }
    char *Room(qsizetype k)
    {
        if (used + k > buf.size())
            Flush();
        return k <= buf.size() ? buf.data() + used : nullptr;
    }
    void Put(const char *s, qsizetype k)
    {
        if (char *to = Room(k)) {
            if (k > 0)
                std::memcpy(to, s, size_t(k));
            used += k;
        } else {
            Write(s, k);  // larger than the buffer: as it is
        }
        n += k;
    }
    void Put(const QByteArray &b) { Put(b.constData(), b.size()); }
    void PutReversedGroups(const QByteArray &b)
    {
        if (char *to = Room(b.size())) {
            ReverseGroupsInto(to, b);
            used += b.size();
            n += b.size();
        } else {
            QByteArray turned(b.size(), Qt::Uninitialized);
            ReverseGroupsInto(turned.data(), b);
            Put(turned);
        }
    }
    // The four bytes at `at` (written by one Put, so never split) become `v`.
    void Patch(qsizetype at, qint64 v)
    {
        const quint32 field = qToLittleEndian(quint32(qint32(v)));
        if (const qsizetype inBuf = at - (n - used); inBuf >= 0)
            std::memcpy(buf.data() + inBuf, &field, 4);
        else
            late.emplace_back(at, field);
    }
    // Everything out, late figures in place; false when a write failed.
    bool Finish()
    {
        Flush();
        for (const auto &[at, field] : late)
            failed = failed || !file->seek(at) || file->write(reinterpret_cast<const char *>(&field), 4) != 4;
        return !failed;
    }
};

template <class Sink> class TImageWriter {
public:
    Sink &out;
    // The lengths and counts that precede what they measure, in the order
    // they are met: filled by the counting pass, read by the writing one
    // (unused when patching). Each goes into a field of four bytes, and is
    // kept as one.
    std::vector<qint32> &known;
    size_t nextKnown = 0;
    // Where the last value field holding a nested block ended.
    qsizetype nestedEnd = -1;
    // Told of each record left out, when set (a counting walk only).
    const std::function<void(const TKIVRec &, TDropReason)> *dropped = nullptr;

    void Dropped(const TKIVRec &rec, TDropReason why)
    {
        if (dropped)
            (*dropped)(rec, why);
    }
    void DroppedFrom(const TKIVArr *arr, size_t first, TDropReason why)
    {
        for (size_t i = first; arr && i < arr->size(); ++i)
            Dropped((*arr)[i], why);
    }

    void Int32(qint32 v)
    {
        const quint32 u = quint32(v);
        const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
        out.Put(b, 4);
    }
    // A figure written before the bytes it describes: one field, or with
    // `counted` the size field and counted length in front of a nested block
    // (the figure plus 4, then the figure). Returns its slot: its place in
    // the known figures, or where its fields are when patching.
    size_t OpenFigure(bool counted)
    {
        qint64 v = 0;
        size_t slot;
        if constexpr (Sink::Patching) {
            slot = size_t(out.Size());
        } else if constexpr (Sink::Counting) {
            known.push_back(0);
            slot = known.size() - 1;
        } else {
            slot = nextKnown++;
            v = slot < known.size() ? known[slot] : 0;
        }
        if (counted)
            Int32(qint32(v + 4));
        Int32(qint32(v));
        return slot;
    }
    // The figure of `slot`, now that it is known, for the record it belongs to.
    void CloseFigure(size_t slot, qint64 v, bool counted, const TKIVRec *rec)
    {
        if (counted ? !CountedSizeField(v) : v > MaxField)
            throw ETooLarge{rec};
        if constexpr (Sink::Patching) {
            if (counted)
                out.Patch(qsizetype(slot), v + 4);
            out.Patch(qsizetype(slot) + (counted ? 4 : 0), v);
        } else if constexpr (Sink::Counting) {
            known[slot] = qint32(v);
        }
    }

    // Returns the number of records written.
    qint64 Array(const TKIVArr &arr)
    {
        qint64 written = 0;
        for (const TKIVRec &rec : arr)
            if (!rec.Name.isEmpty())
                written += Record(rec);
            else
                Dropped(rec, TDropReason::Unnamed);
        return written;
    }

    // An "<esh>" block: header, count of the named records, the records.
    // `owner` is the record the block belongs to, if any.
    void Esh(const TKIVArr *props, const TKIVRec *owner)
    {
        out.Put(EshHeader);
        const size_t count = OpenFigure(false);
        const qint64 written = props ? Array(*props) : 0;
        CloseFigure(count, written, false, owner ? owner : props->data());
    }

    qint64 Record(const TKIVRec &rec)
    {
        if (rec.Kind != TRecordKind::Block)
            return Property(rec);
        if (TagOf(rec) == TBlockTag::Entity)
            Entity(rec);
        else
            // A block record where the format expects a record (the reader
            // makes one from an "<actor>" or "<attribs>" block that follows
            // another block): written as that block, so it reads back the same.
            Block(rec);
        return 1;
    }

    void Entity(const TKIVRec &rec)
    {
        out.Put(rec.Name);
        Int32(Field(rec.Value.size(), &rec));
        out.Put(rec.Value);
        // The block after an entity. An entity that was read without one
        // gets an empty "<esh>" block, so the saved file still holds every
        // record and loads again. One that was followed by another kind of
        // block gets that block back.
        if (rec.Children && !rec.Children->empty() && rec.Children->front().Kind == TRecordKind::Block)
            Array(*rec.Children);
        else
            Esh(rec.Children.get(), &rec);
    }

    // "<actor>" and "<attribs>" blocks: header (with the version byte they
    // were read with) and payload.
    void Block(const TKIVRec &rec)
    {
        out.Put(rec.Name);
        if (TagOf(rec) == TBlockTag::Attribs) {
            AttribsPayload(rec);
            for (size_t i = 0; dropped && rec.Children && i < rec.Children->size(); ++i)
                if (!InAttribsSlot(*rec.Children, i))
                    Dropped((*rec.Children)[i], TDropReason::BelowAttribs);
        } else {
            out.Put(rec.Value);
            DroppedFrom(rec.Children.get(), 0, TDropReason::BelowActor);
        }
    }

    void AttribsPayload(const TKIVRec &rec)
    {
        if constexpr (Sink::Counting) {
            out.Put(nullptr, AttribsPayloadSize);
            return;
        }
        // Built on the stack: a save meets one of these in every few records.
        char payload[AttribsPayloadSize];
        FillAttribsPayload(rec, payload);
        out.Put(payload, AttribsPayloadSize);
    }

    // Returns the number of records written: 2 with a spacer in front.
    qint64 Property(const TKIVRec &rec)
    {
        qint64 written = 1;
        // Directly after a nested block the reader takes a "<" for a following
        // block, and a name length of 60, 316 and so on begins with one. Such a
        // record follows a nested block only where the file had an unnamed
        // record or an unknown tag in between; an unnamed record of twelve
        // zero bytes (type 0, size 0) keeps it apart, and reads back unnamed.
        if (out.Size() == nestedEnd && quint8(rec.Name.size()) == quint8('<')) {
            Int32(0);
            Int32(0);
            Int32(0);
            ++written;
        }
        Int32(Field(rec.Name.size(), &rec));
        out.Put(rec.Name);
        Int32(rec.ValueType);
        // Only a counted string holds a nested block. Children on any other
        // record are a block that followed its list, which is not written back.
        const bool counted = FactsOf(rec.ValueType).Class == ValueClass::CountedString;
        if (rec.Children && counted) {
            NestedBlock(rec);
            return written;
        }
        DroppedFrom(rec.Children.get(), 0, TDropReason::BelowValue);
        if (counted) {
            const std::optional<qint32> size = CountedSizeField(rec.Value.size());
            if (!size)
                throw ETooLarge{&rec};
            Int32(*size);
            Int32(qint32(rec.Value.size()));
            out.Put(rec.Value);
        } else {
            Int32(Field(rec.Value.size(), &rec));
            out.PutReversedGroups(rec.Value);
        }
        return written;
    }

    // The size field, the counted length and the nested block of a value
    // field: the one of the record, which has children.
    void NestedBlock(const TKIVRec &rec)
    {
        const TKIVArr &children = *rec.Children;
        const size_t slot = OpenFigure(true);
        const qsizetype start = out.Size();
        const TKIVRec *first =
            children.empty() || children.front().Kind != TRecordKind::Block ? nullptr : &children.front();
        const std::optional<TBlockTag> tag = first ? TagOf(*first) : std::nullopt;
        if (tag == TBlockTag::Entity)
            Array(children);
        else if (tag == TBlockTag::Attribs || tag == TBlockTag::Actor) {
            Block(*first);
            DroppedFrom(&children, 1, TDropReason::BesideBlock);
        } else {
            // A nested "<esh>" block; a present but empty array is one
            // without properties, and stays one.
            Esh(&children, &rec);
        }
        CloseFigure(slot, out.Size() - start, true, &rec);
        nestedEnd = out.Size();
    }
};

// A file that began with an "<esh>" block has its properties at the top;
// bare property records would not load again, so they keep their block.
template <class Writer> void WalkTree(const TKIVArr &arr, Writer &w)
{
    const auto named = std::find_if(arr.begin(), arr.end(), [](const TKIVRec &r) { return !r.Name.isEmpty(); });
    if (named != arr.end() && named->Kind != TRecordKind::Block)
        w.Esh(&arr, nullptr);
    else
        w.Array(arr);
}

TFileReport SaveFailure(const TMessageDetail &detail)
{
    return {QStringLiteral("Could not write file!"), detail, TBeep::Error};
}

}  // namespace

void ForEachDroppedRecord(const TKIVArr &tree, const std::function<void(const TKIVRec &, TDropReason)> &dropped)
{
    TCountSink count;
    std::vector<qint32> known;
    TImageWriter<TCountSink> walk{count, known};
    walk.dropped = &dropped;
    try {
        WalkTree(tree, walk);
    } catch (const ETooLarge &) {
        // A record too large for the file stops the walk; its save fails and names it.
    }
}

std::optional<qint32> CountedSizeField(qint64 length)
{
    if (length < 0 || length > MaxField - 4)
        return std::nullopt;
    return qint32(length + 4);
}

TImage::TImage(const TKIVArr &arr) : m_arr(arr)
{
    TCountSink count;
    TImageWriter<TCountSink> counter{count, m_known};
    try {
        WalkTree(m_arr, counter);
    } catch (const ETooLarge &e) {
        m_tooLarge = e.Record;
        m_known.clear();
        return;
    }
    m_size = count.Size();
}

template <class Sink> bool TImage::Write(Sink &sink)
{
    if (m_tooLarge)
        return false;
    TImageWriter<Sink> writer{sink, m_known};
    try {
        WalkTree(m_arr, writer);
    } catch (const ETooLarge &) {
        return false;  // the tree changed since it was counted
    }
    return writer.nextKnown == m_known.size() && sink.Size() == m_size;
}

bool TImage::WriteTo(QIODevice &to)
{
    TFileSink<false> sink{&to, m_size};
    const bool complete = Write(sink);
    sink.Flush();
    return complete && !sink.failed;
}

bool WriteImage(const TKIVArr &arr, QIODevice &to, const TKIVRec **tooLarge)
{
    TFileSink<true> sink{&to, TFileSink<true>::Chunk};
    std::vector<qint32> unused;
    TImageWriter<TFileSink<true>> writer{sink, unused};
    try {
        WalkTree(arr, writer);
    } catch (const ETooLarge &e) {
        if (tooLarge)
            *tooLarge = e.Record;
        return false;
    }
    return sink.Finish();
}

std::optional<QByteArray> SerialiseTree(const TKIVArr &arr, const TKIVRec **tooLarge)
{
    TImage image(arr);
    if (image.TooLarge()) {
        if (tooLarge)
            *tooLarge = image.TooLarge();
        return std::nullopt;
    }
    QByteArray bytes(image.Size(), Qt::Uninitialized);
    TBufferSink sink{bytes.data(), bytes.size()};
    const bool same = image.Write(sink);
    Q_ASSERT(same && !sink.overflow);
    Q_UNUSED(same);
    return bytes;
}

QByteArray SerialiseArray(const TKIVArr &arr)
{
    std::optional<QByteArray> bytes = SerialiseTree(arr);
    Q_ASSERT(bytes);
    return bytes ? std::move(*bytes) : QByteArray();
}

TSaveResult SaveEntityFile(const TKIVArr &tree, const QString &path, const TReadState *loaded)
{
    TSaveResult result;
    int error = 0;
    const auto write = [&tree](QIODevice &to) { return WriteImage(tree, to); };
    try {
        // A failed save leaves the errno of the call that failed (open,
        // write, sync, rename) as it returns.
        errno = 0;
        if (loaded)
            result.Outcome = ReplaceReadFile(*loaded, write);
        else
            result.Outcome = ReplaceFileContents(path, write) ? TSaveOutcome::Saved : TSaveOutcome::Failed;
        error = errno;
    } catch (const std::bad_alloc &) {
        // The in-place route builds the image in memory; the file is untouched then.
        error = ENOMEM;
    }
    if (result.Outcome == TSaveOutcome::ChangedSinceRead)
        result.Report = SaveFailure({path, QStringLiteral("changed since it was read; left alone"), false});
    else if (result.Outcome != TSaveOutcome::Saved)
        result.Report = SaveFailure({path, SystemReason(error), false});
    return result;
}

QByteArray AttribsPayloadAsWritten(const TKIVRec &rec)
{
    QByteArray payload(AttribsPayloadSize, Qt::Uninitialized);
    FillAttribsPayload(rec, payload.data());
    return payload;
}

}  // namespace kivee
