// The in-memory entity tree, its byte and block-name helpers, and which
// files the document reads and saves over.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace kivee {

struct TKIVRec;
class TKIVArr;

// What the reader made a record from. A property may carry any name, the
// name of a block record included, so the writer goes by this, not by names.
enum class TRecordKind : quint8 { Property, Block, DerivedAttribute };

struct TKIVRec {
    QByteArray Name;  // property name, or tag + 00 + version + 00 for a block record
    QByteArray Value;  // memory encoding: every 4-byte group most significant byte first
    qint32 ValueType = 0;
    TRecordKind Kind = TRecordKind::Property;  // fits beside ValueType: no larger record
    // Three states: null (no children), present and empty, present and filled.
    std::unique_ptr<TKIVArr> Children;

    TKIVRec() = default;
    TKIVRec(TKIVRec &&) noexcept = default;
    TKIVRec &operator=(TKIVRec &&) noexcept = default;
    ~TKIVRec();
};

// One level of the tree. Only a change of the tree's shape moves records, and
// the views are built anew after it; undo steps keep an array and an index.
//
// A loaded tree's names and values are not copied out of the file's image:
// they are QByteArray::fromRawData views of it, and the top array of the
// tree keeps the image for as long as it lives, swapped and moved with it.
// So a record's bytes live exactly as long as the record: whatever keeps a
// copy of them must not outlive the tree, as a pointer to the record must
// not. A changed value owns its bytes.
class TKIVArr : public std::vector<TKIVRec> {
public:
    using vector::vector;
    void swap(TKIVArr &other) noexcept
    {
        vector::swap(other);
        m_images.swap(other.m_images);
    }
    // Keeps an image that records of this tree view, until the array goes.
    void KeepImage(QByteArray image);

private:
    std::unique_ptr<std::vector<QByteArray>> m_images;
};

// A record whose name begins with "<" is a block record.
bool IsBlockRecord(const TKIVRec &rec);

// The tags a block begins with, each followed by a zero byte.
enum class TBlockTag : quint8 { Entity, Esh, Actor, Attribs };
// The tag's text, without its zero byte.
QByteArrayView BlockTagText(TBlockTag tag);
// The tag spelt exactly by `text`; empty for any other text.
std::optional<TBlockTag> ParseBlockTag(QByteArrayView text);

// A block header taken apart: tag, 00, version byte, 00. An "<entity>",
// "<actor>" or "<attribs>" block record is named by its header.
struct TBlockName {
    TBlockTag Tag;
    char Version;
};
// Exactly tag, 00, any version byte, 00; empty for any other name. A
// property may be named so too: the record's kind tells them apart.
std::optional<TBlockName> ParseBlockName(QByteArrayView name);
// A name the reader gives an "<entity>", "<actor>" or "<attribs>" block record.
inline bool IsBlockRecordName(QByteArrayView name)
{
    const std::optional<TBlockName> block = ParseBlockName(name);
    return block && block->Tag != TBlockTag::Esh;
}

// The full block names the reader builds: tag, 00, version byte, 00.
QByteArray BlockName(QByteArrayView tag, char version);
inline const QByteArray &EntityName2()
{
    static const QByteArray name = BlockName("<entity>", '2');
    return name;
}

QByteArray ReverseBytes(const QByteArray &bytes);
// Bytes 1..4, first most significant. Fewer than four bytes are taken as if
// zero-padded on the left, so a short value reads as its own number.
qint32 WordFromBytes(const QByteArray &bytes);
QByteArray BytesFromWord(qint32 word);

// Value classes by type code.
enum class ValueClass { None, OneByte, Packed, CountedString };
ValueClass ClassOf(qint32 valueType);
// Byte size of a packed or one-byte value; 0 for the other classes.
int FixedValueSize(qint32 valueType);

// Names of the eight records made from an "<attribs>" payload, in order.
extern const char *const DerivedAttributeNames[8];
constexpr int AttribsPayloadSize = 788;
constexpr int AttribsAgeOffset = 56;

}  // namespace kivee
