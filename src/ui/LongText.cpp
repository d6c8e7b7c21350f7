/*
 * Bounds long file texts for views and tooltips: BoundedVisibleText converts at most
 * ShownTextLength bytes and marks a cut with "…", which LongTextTip then leaves out of its count
 * before WrappedTip breaks the text into lines.
 */
#include "LongText.h"

#include "values/Win1252.h"

namespace kivee {

QString BoundedVisibleText(const QByteArray &bytes)
{
    if (bytes.size() <= ShownTextLength)
        return VisibleText(bytes);
    // fromRawData wraps the first 1000 bytes without copying them, so only those are converted.
    return VisibleText(QByteArray::fromRawData(bytes.constData(), ShownTextLength)) + QChar(0x2026);
}

QString WrappedTip(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / TipLineLength + 1);
    qsizetype start = 0;
    while (text.size() - start > TipLineLength) {
        // A blank in the line's last quarter ends it, and is dropped; else
        // the line is cut at its full length.
        qsizetype end = start + TipLineLength;
        const qsizetype blank = text.lastIndexOf(u' ', end);
        // For a line starting at 0, a blank at 90 ends it there and is skipped (next start 91); a
        // blank at 60 is too early, so the line is cut at 100.
        const bool atBlank = blank > start + TipLineLength * 3 / 4;
        if (atBlank)
            end = blank;
        out += QStringView(text).mid(start, end - start);
        out += u'\n';
        start = atBlank ? end + 1 : end;
    }
    out += QStringView(text).mid(start);
    return out;
}

QString LongTextTip(const QString &shown, qsizetype length)
{
    // The "…" is not part of the file's text, so it is not counted.
    const qsizetype part = shown.endsWith(QChar(0x2026)) ? shown.size() - 1 : shown.size();
    return QStringLiteral("%1 characters; the first %2:\n").arg(length).arg(part) + WrappedTip(shown);
}

}  // namespace kivee
