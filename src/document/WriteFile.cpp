#include "WriteFile.h"

#include "platform/Dialogs.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kivee {

namespace {

bool StartsWith(const QByteArray &name, const char *tag, qsizetype tagLen)
{
    // The tag and its terminating zero byte.
    return name.size() > tagLen && name.startsWith(QByteArrayView(tag, tagLen)) && name.at(tagLen) == '\0';
}
// Exactly the name the reader gives a block record: tag, 00, version, 00. A
// property's name may begin with "<" too; only this form makes a block.
bool IsBlockName(const QByteArray &n, const char *tag, qsizetype tagLen)
{
    return n.size() == tagLen + 3 && StartsWith(n, tag, tagLen) && n.at(tagLen + 2) == '\0';
}
bool IsEntityBlock(const QByteArray &n) { return IsBlockName(n, "<entity>", 8); }
bool IsActorBlock(const QByteArray &n) { return IsBlockName(n, "<actor>", 7); }
bool IsAttribsBlock(const QByteArray &n) { return IsBlockName(n, "<attribs>", 9); }

const QByteArray EshHeader = BlockName("<esh>", '1');

// Builds the image into one buffer; size fields of nested blocks are written
// as placeholders and filled in once their contents are known, so nothing is
// copied once per nesting level.
class TImageWriter {
public:
    QByteArray out;
    // Where the last value field holding a nested block ended.
    qsizetype nestedEnd = -1;

    void Int32(qint32 v)
    {
        const quint32 u = quint32(v);
        const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
        out.append(b, 4);
    }
    qsizetype Placeholder()
    {
        out.append(4, '\0');
        return out.size() - 4;
    }
    void Patch(qsizetype at, qint64 v)
    {
        const quint32 u = quint32(qint32(v));
        char *p = out.data() + at;
        p[0] = char(u); p[1] = char(u >> 8); p[2] = char(u >> 16); p[3] = char(u >> 24);
    }

    // Returns the number of records written.
    qint32 Array(const TKIVArr &arr)
    {
        qint32 written = 0;
        for (const TKIVRec &rec : arr)
            if (!rec.Name.isEmpty())
                written += Record(rec);
        return written;
    }

    // An "<esh>" block: header, count of the named records, the records.
    void Esh(const TKIVArr *props)
    {
        out.append(EshHeader);
        const qsizetype countAt = Placeholder();
        if (props)
            Patch(countAt, Array(*props));
    }

    qint32 Record(const TKIVRec &rec)
    {
        if (IsEntityBlock(rec.Name))
            Entity(rec);
        else if (IsBlockRecordName(rec.Name))
            // A block record where the format expects a record (the reader
            // makes one from an "<actor>" or "<attribs>" block that follows
            // another block): written as that block, so it reads back the same.
            Block(rec);
        else
            return Property(rec);
        return 1;
    }

    void Entity(const TKIVRec &rec)
    {
        out.append(rec.Name);
        Int32(qint32(rec.Value.size()));
        out.append(rec.Value);
        // The block after an entity. An entity that was read without one
        // gets an empty "<esh>" block, so the saved file still holds every
        // record and loads again. One that was followed by another kind of
        // block gets that block back.
        if (rec.Children && !rec.Children->empty() && IsBlockRecordName(rec.Children->front().Name))
            Array(*rec.Children);
        else
            Esh(rec.Children.get());
    }

    // "<actor>" and "<attribs>" blocks: header (with the version byte they
    // were read with) and payload.
    void Block(const TKIVRec &rec)
    {
        out.append(rec.Name);
        if (IsAttribsBlock(rec.Name))
            AttribsPayload(rec);
        else
            out.append(rec.Value);
    }

    void AttribsPayload(const TKIVRec &rec)
    {
        QByteArray payload = rec.Value.left(AttribsPayloadSize);
        if (payload.size() < AttribsPayloadSize)
            payload.append(AttribsPayloadSize - payload.size(), '\0');
        // The derived records carry the edits; each one that is still in
        // place goes back to its slot. Where a following block has replaced
        // them, the payload is written as it was read.
        const TKIVArr *derived = rec.Children.get();
        for (int i = 0; derived && i < 8 && size_t(i) < derived->size(); ++i) {
            const TKIVRec &attr = (*derived)[size_t(i)];
            if (attr.Name != DerivedAttributeNames[i] || attr.Value.size() != 4)
                continue;
            const QByteArray group = ReverseBytes(attr.Value);
            std::copy(group.begin(), group.end(), payload.begin() + (i < 7 ? 4 * i : AttribsAgeOffset));
        }
        out.append(payload);
    }

    // Returns the number of records written: 2 with a spacer in front.
    qint32 Property(const TKIVRec &rec)
    {
        qint32 written = 1;
        // Directly after a nested block the reader takes a "<" for a following
        // block, and a name length of 60, 316 and so on begins with one. Such a
        // record follows a nested block only where the file had an unnamed
        // record or an unknown tag in between; an unnamed record of twelve
        // zero bytes (type 0, size 0) keeps it apart, and reads back unnamed.
        if (out.size() == nestedEnd && quint8(rec.Name.size()) == quint8('<')) {
            Int32(0);
            Int32(0);
            Int32(0);
            ++written;
        }
        Int32(qint32(rec.Name.size()));
        out.append(rec.Name);
        Int32(rec.ValueType);
        // Only a counted string holds a nested block. Children on any other
        // record are a block that followed its list, which is not written back.
        if (rec.Children && ClassOf(rec.ValueType) == ValueClass::CountedString) {
            NestedBlock(*rec.Children);
        } else if (ClassOf(rec.ValueType) == ValueClass::CountedString) {
            Int32(qint32(rec.Value.size()) + 4);
            Int32(qint32(rec.Value.size()));
            out.append(rec.Value);
        } else {
            Int32(qint32(rec.Value.size()));
            const qsizetype start = out.size();
            out.append(rec.Value);
            for (qsizetype g = start; g < out.size(); g += 4)
                std::reverse(out.begin() + g, out.begin() + std::min(g + 4, out.size()));
        }
        return written;
    }

    // The size field, the counted length and the nested block of a value field.
    void NestedBlock(const TKIVArr &children)
    {
        const qsizetype sizeAt = Placeholder();
        const qsizetype lengthAt = Placeholder();
        const qsizetype start = out.size();
        const TKIVRec *first = children.empty() ? nullptr : &children.front();
        if (first && IsEntityBlock(first->Name))
            Array(children);
        else if (first && IsAttribsBlock(first->Name))
            Block(*first);
        else if (first && IsActorBlock(first->Name))
            Block(*first);  // nothing below the actor record is written
        else
            // A nested "<esh>" block; a present but empty array is one
            // without properties, and stays one.
            Esh(&children);
        const qint64 length = out.size() - start;
        Patch(sizeAt, length + 4);
        Patch(lengthAt, length);
        nestedEnd = out.size();
    }
};

void ReportSaveFailure()
{
    MessageBeep(TBeep::Error);
    MessageDlg(QStringLiteral("Could not write file!"), TMsgDlgType::mtError, mbOK);
    IOFailed = true;
}

} // namespace

QByteArray SerialiseArray(const TKIVArr &arr)
{
    TImageWriter w;
    // A file that began with an "<esh>" block has its properties at the top;
    // bare property records would not load again, so they keep their block.
    const auto named = std::find_if(arr.begin(), arr.end(), [](const TKIVRec &r) { return !r.Name.isEmpty(); });
    if (named != arr.end() && !IsBlockRecordName(named->Name))
        w.Esh(&arr);
    else
        w.Array(arr);
    return std::move(w.out);
}

void SaveEntityFile(const QString &path)
{
    IOFailed = false;
    // The image first: the old file is not touched until it is complete.
    const QByteArray image = SerialiseArray(EntityData);

    // Only a regular file is replaced: a device or FIFO of that name would be
    // swapped for a regular file (as root, /dev/null too), and writing into
    // one directly can block for ever.
    std::error_code ec;
    const auto status = std::filesystem::status(QFile::encodeName(path).toStdString(), ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        ReportSaveFailure();
        return;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ReportSaveFailure();
        return;
    }
    // QSaveFile can commit after a short write; only a complete, flushed
    // image may replace the file.
    const bool written = file.write(image) == image.size() && file.flush()
        && file.error() == QFileDevice::NoError;
    if (!written) {
        file.cancelWriting();
        ReportSaveFailure();
        return;
    }
    if (!file.commit())
        ReportSaveFailure();
}

} // namespace kivee
