// The property type codes and everything the program derives from one: how
// the reader and writer hold its value, the name the views show, and which
// editor the edit dialog opens. One row per code, so that no two places can
// disagree about a type.
#pragma once

#include "EntityTree.h"

#include <QtGlobal>

#include <array>
#include <cstddef>

namespace kivee {

// The codes a property's ValueType may hold that mean something. Any other
// number is a code without a value (and, above 15 or below 0, without a name).
enum class TypeCode : qint32 {
    Boolean = 1,
    HexWord = 2,  // one group, shown and edited as hex
    Integer = 3,
    CustomString = 4,
    Colour = 5,
    HexGroups5 = 6,  // five groups, shown and edited as hex
    Unknown7 = 7,
    SpritePath = 8,
    PredefinedString = 9,
    Unknown10 = 10,
    Esbin = 11,
    Unknown12 = 12,
    HexGroups12 = 13,  // twelve groups, shown and edited as hex
    ImageRect = 14,
    Unknown15 = 15,
    WavPath = 26,
};

// The editor the edit dialog shows for a property of a type.
enum class EditorKind : quint8 {
    None,  // name, OK and Cancel only
    TrueFalseList,  // TRUE / FALSE
    Decimal,  // one signed 32-bit number
    Text,  // the string as Windows-1252 text
    Hex,  // every hex digit of the packed value
    ColourGrid,  // twelve bytes, 0 to 255 each
    Rectangle,  // four signed 32-bit corners
    LockedText,  // an empty field that cannot be edited
};

struct TypeFacts {
    ValueClass Class = ValueClass::None;
    int FixedSize = 0;  // bytes of a one-byte or packed value; 0 otherwise
    const char *Name = nullptr;  // the type name the views show; null: none
    EditorKind Editor = EditorKind::None;
    bool CanCommit = false;  // whether OK may store a new value of it
    bool IsString = false;  // edited as text
    int HexDigits = 0;  // the digits the hex editor holds; 0 without one
};

namespace type_facts_detail {
constexpr TypeFacts Row(ValueClass cls, int size, const char *name, EditorKind editor, bool commit, bool text, int hex)
{
    return {cls, size, name, editor, commit, text, hex};
}
using VC = ValueClass;
using EK = EditorKind;
}  // namespace type_facts_detail

// Indexed by the code; codes past the end have the facts of NoTypeFacts.
inline constexpr std::array<TypeFacts, 27> TypeTable = [] {
    using namespace type_facts_detail;
    std::array<TypeFacts, 27> t{};
    const auto at = [&t](TypeCode c) -> TypeFacts & { return t[std::size_t(c)]; };
    at(TypeCode::Boolean) = Row(VC::OneByte, 1, "Boolean", EK::TrueFalseList, true, false, 0);
    at(TypeCode::HexWord) = Row(VC::Packed, 4, "Unknown", EK::Hex, true, false, 8);
    at(TypeCode::Integer) = Row(VC::Packed, 4, "Integer", EK::Decimal, true, false, 0);
    at(TypeCode::CustomString) = Row(VC::CountedString, 0, "Custom string", EK::Text, true, true, 0);
    at(TypeCode::Colour) = Row(VC::Packed, 12, "Color", EK::ColourGrid, true, false, 0);
    at(TypeCode::HexGroups5) = Row(VC::Packed, 20, "Unknown", EK::Hex, true, false, 40);
    at(TypeCode::Unknown7) = Row(VC::None, 0, "Unknown", EK::None, false, false, 0);
    at(TypeCode::SpritePath) = Row(VC::CountedString, 0, "Path to sprite", EK::Text, true, true, 0);
    at(TypeCode::PredefinedString) = Row(VC::CountedString, 0, "Pre-defined string", EK::Text, true, true, 0);
    at(TypeCode::Unknown10) = Row(VC::None, 0, "Unknown", EK::None, false, false, 0);
    at(TypeCode::Esbin) = Row(VC::CountedString, 0, "esbin", EK::LockedText, false, false, 0);
    at(TypeCode::Unknown12) = Row(VC::None, 0, "Unknown", EK::None, false, false, 0);
    at(TypeCode::HexGroups12) = Row(VC::Packed, 48, "Unknown", EK::Hex, true, false, 96);
    at(TypeCode::ImageRect) = Row(VC::Packed, 16, "ImageRect", EK::Rectangle, true, false, 0);
    at(TypeCode::Unknown15) = Row(VC::None, 0, "Unknown", EK::None, false, false, 0);
    at(TypeCode::WavPath) = Row(VC::CountedString, 0, "Path to wav file", EK::Text, true, true, 0);
    return t;
}();

// Every code below 0 or past the table: no value, no name, no editor.
inline constexpr TypeFacts NoTypeFacts{};

constexpr const TypeFacts &FactsOf(qint32 code)
{
    return code >= 0 && std::size_t(code) < TypeTable.size() ? TypeTable[std::size_t(code)] : NoTypeFacts;
}

constexpr const TypeFacts &FactsOf(TypeCode code)
{
    return FactsOf(qint32(code));
}

// The rows agree with each other: a packed value is edited digit for digit,
// only a string type is edited as text, and nothing without a value commits.
namespace type_facts_detail {
constexpr bool RowsAgree()
{
    for (const TypeFacts &f : TypeTable) {
        if ((f.Editor == EK::Hex) != (f.HexDigits != 0) || (f.HexDigits != 0 && f.HexDigits != 2 * f.FixedSize))
            return false;
        if (f.IsString != (f.Editor == EK::Text) || (f.IsString && f.Class != VC::CountedString))
            return false;
        if ((f.FixedSize != 0) != (f.Class == VC::OneByte || f.Class == VC::Packed))
            return false;
        if (f.Class == VC::None && (f.CanCommit || f.Editor != EK::None))
            return false;
    }
    return true;
}
static_assert(RowsAgree());
}  // namespace type_facts_detail

}  // namespace kivee
