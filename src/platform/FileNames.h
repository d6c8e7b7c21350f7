// File names given on a command line, as the bytes the system passed.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivee {

// The name as text, only when the text encodes back to the very same bytes.
// A name that is not valid UTF-8 would otherwise decode with replacement
// characters and then name another file, or none.
std::optional<QString> FileNameFromArgument(const char *arg);

// The bytes of a name for a message: printable ASCII and valid UTF-8 as they
// are, a backslash doubled, every other byte as \xHH.
QString EscapedFileName(const QByteArray &name);

} // namespace kivee
