// File names as the bytes the system passes (on a command line, in a
// folder's listing), and as they are shown in messages and output lines.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivee {

// The name as text, only when the text encodes back to the very same bytes.
// A name that is not valid UTF-8 would otherwise decode with replacement
// characters and then name another file, or none.
std::optional<QString> FileNameFromArgument(const char *arg);
std::optional<QString> FileNameFromBytes(const QByteArray &bytes);

// The bytes of a name for a message or an output line, which no name can
// split or garble: printable ASCII and valid UTF-8 as they are, a backslash
// doubled, a line feed as \n, every other byte (control characters, those
// of U+0080 to U+009F among them, and bytes that are not UTF-8) as \xHH.
QString EscapedFileName(const QByteArray &name);
inline QString EscapedFileName(const char *name)
{
    return EscapedFileName(QByteArray(name));
}
// The same for a name held as text: its bytes on the file system escaped.
QString EscapedFileName(const QString &name);

}  // namespace kivee
