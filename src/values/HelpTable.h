// Help texts for block and property names, and the names of value types.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivee {

struct THelpRow {
    QByteArray Name;  // compared byte for byte, case-sensitively
    QByteArray Description;  // may be empty
};

// The 106 rows, in their fixed order.
const THelpRow *HelpTable();
constexpr int HelpTableSize = 106;

// The description of the first row whose name equals `name` over its whole
// length; empty when no row does.
QByteArray FindHelpText(const QByteArray &name);

// The type name of a type code, or none for a code without one.
std::optional<QString> TypeName(qint32 code);

}  // namespace kivee
