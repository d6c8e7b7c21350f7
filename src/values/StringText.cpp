/*
 * Converts string values to and from editable text, showing control bytes as symbols that
 * StringEditBytes maps back before encoding in Windows-1252.
 */
#include "StringText.h"

#include "Win1252.h"

namespace kivee {

QString StringEditText(const QByteArray &value)
{
    return VisibleText(value);
}

std::optional<QByteArray> StringEditBytes(const QString &text)
{
    QString plain = text;
    for (QChar &c : plain) {
        const char16_t u = c.unicode();
        if (u >= 0x2400 && u < 0x2420)
            c = QChar(char16_t(u - 0x2400));
        else if (u == 0x2421)
            c = QChar(char16_t(0x7F));
    }
    return ToWin1252(plain);
}

}  // namespace kivee
