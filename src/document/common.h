// The in-memory entity tree, its byte helpers and the global document state.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace kivee {

struct TKIVRec;

// One level of the tree. Records never move once a load has finished, so the
// views may keep plain pointers into it until the next load.
using TKIVArr = std::vector<TKIVRec>;

// What the reader made a record from. A property may carry any name, the
// name of a block record included, so the writer goes by this, not by names.
enum class TRecordKind : quint8 { Property, Block, DerivedAttribute };

struct TKIVRec {
    QByteArray Name;   // property name, or tag + 00 + version + 00 for a block record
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

// The root of the open file; after a regular load it holds one entity record.
extern TKIVArr EntityData;
// Set by LoadEntityFile and SaveEntityFile once they have reported a failure.
extern bool IOFailed;

// Empties EntityData and everything below it.
void ClearEntityData();

// A record whose name begins with "<" is a block record.
bool IsBlockRecord(const TKIVRec &rec);
// The tag comparison behind IsBlockRecordName.
bool IsBlockRecordNameSlow(const QByteArray &name);
// Exactly the name the reader gives an "<entity>", "<actor>" or "<attribs>"
// block record: tag, 00, any version byte, 00. A property may be named so too.
// A property name is answered without a call.
inline bool IsBlockRecordName(const QByteArray &name)
{
    return name.size() >= 10 && name.size() <= 12 && name.front() == '<' && IsBlockRecordNameSlow(name);
}

// The full block names the reader builds: tag, 00, version byte, 00.
QByteArray BlockName(const char *tag, char version);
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

} // namespace kivee
