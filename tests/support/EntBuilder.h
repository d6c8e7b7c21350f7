// Builds entity file bytes field by field, so each test shows its fixture.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>

namespace kivee::test {

// int32, least significant byte first.
inline QByteArray I32(qint32 v)
{
    const quint32 u = quint32(v);
    const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    return QByteArray(b, 4);
}

inline QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

// Block header: tag, 00, version byte, fourth byte.
inline QByteArray Header(const char *tag, char version, char fourth = '\0')
{
    QByteArray out(tag);
    out.append('\0').append(version).append(fourth);
    return out;
}

inline QByteArray EntityBlock(const QByteArray &payload, char version = '2')
{
    return Header("<entity>", version) + I32(qint32(payload.size())) + payload;
}

inline QByteArray EshBlock(qint32 count, const QByteArray &records, char version = '1')
{
    return Header("<esh>", version) + I32(count) + records;
}

// A property record with a raw size field and value field.
inline QByteArray Prop(const QByteArray &name, qint32 type, qint32 sizeField, const QByteArray &valueField)
{
    return I32(qint32(name.size())) + name + I32(type) + I32(sizeField) + valueField;
}

// The usual value fields, with their canonical size fields.
inline QByteArray BoolProp(const QByteArray &name, bool v)
{
    return Prop(name, 1, 1, QByteArray(1, v ? 1 : 0));
}
inline QByteArray IntProp(const QByteArray &name, qint32 v, qint32 type = 3)
{
    return Prop(name, type, 4, I32(v));
}
inline QByteArray PackedProp(const QByteArray &name, qint32 type, const QByteArray &fileBytes)
{
    return Prop(name, type, qint32(fileBytes.size()), fileBytes);
}
inline QByteArray StrProp(const QByteArray &name, const QByteArray &text, qint32 type = 4)
{
    return Prop(name, type, qint32(text.size()) + 4, I32(qint32(text.size())) + text);
}
// A counted string holding a nested block.
inline QByteArray NestedProp(const QByteArray &name, const QByteArray &block, qint32 type = 4)
{
    return StrProp(name, block, type);
}
inline QByteArray ActorBlock(const QByteArray &payload, char version = '1')
{
    return Header("<actor>", version) + payload;
}
// An "<attribs>" block; the payload is padded with zeros to 788 bytes.
inline QByteArray AttribsBlock(QByteArray payload, char version = '3')
{
    payload.resize(788, '\0');
    return Header("<attribs>", version) + payload;
}

// The worked example: an entity "abc" with one property A = 42.
inline QByteArray ExampleFile()
{
    return EntityBlock("abc") + EshBlock(1, IntProp("A", 42));
}

}  // namespace kivee::test
