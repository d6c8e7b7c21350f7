#include "FileNames.h"

#include <QFile>

namespace kivee {

std::optional<QString> FileNameFromArgument(const char *arg)
{
    return FileNameFromBytes(QByteArray(arg));
}

std::optional<QString> FileNameFromBytes(const QByteArray &bytes)
{
    QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

namespace {

// The length of the valid UTF-8 sequence of two or more bytes at `p`; 0 when
// there is none (a lone or overlong lead byte, a surrogate, past U+10FFFF).
qsizetype Utf8SequenceAt(const unsigned char *p, qsizetype left)
{
    const unsigned char b = p[0];
    qsizetype n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (left < n || p[1] < lo || p[1] > hi)
        return 0;
    for (qsizetype i = 2; i < n; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return n;
}

// U+0080 to U+009F: control characters a terminal may act on.
bool IsC1Control(const unsigned char *p, qsizetype n)
{
    return n == 2 && p[0] == 0xC2 && p[1] < 0xA0;
}

}  // namespace

QString EscapedFileName(const QByteArray &name)
{
    static constexpr char digits[] = "0123456789abcdef";
    QByteArray out;
    const auto *p = reinterpret_cast<const unsigned char *>(name.constData());
    for (qsizetype i = 0, size = name.size(); i < size;) {
        const unsigned char b = p[i];
        if (b == '\\') {
            out.append("\\\\");
            ++i;
        } else if (b == '\n') {
            out.append("\\n");
            ++i;
        } else if (b >= 0x20 && b < 0x7F) {
            out.append(char(b));
            ++i;
        } else if (const qsizetype n = Utf8SequenceAt(p + i, size - i); n > 0 && !IsC1Control(p + i, n)) {
            out.append(name.constData() + i, n);
            i += n;
        } else {
            out.append("\\x").append(digits[b >> 4]).append(digits[b & 0xF]);
            ++i;
        }
    }
    return QString::fromUtf8(out);
}

QString EscapedFileName(const QString &name)
{
    return EscapedFileName(QFile::encodeName(name));
}

}  // namespace kivee
