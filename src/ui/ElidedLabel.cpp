/*
 * A label that draws its text elided to its contents width and builds its own tooltip.
 * SetVisibleText keeps the bounded text together with the byte count of the whole value. TipText
 * compares the current text with that bounded text to choose between naming the length and
 * wrapping the elided text. event shows that tip only while no explicit tooltip is set.
 */
#include "ElidedLabel.h"

#include "LongText.h"
#include "values/Win1252.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace kivee {

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    // Plain text, so visible-symbol text is never read as markup.
    setTextFormat(Qt::PlainText);
    // The text is cut at the panel's edge rather than widening it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TElidedLabel::SetVisibleText(const QByteArray &bytes)
{
    BoundedText = BoundedVisibleText(bytes);
    // The byte count of the whole value, which the tip names when only its start is shown.
    WholeLength = bytes.size();
    setText(BoundedText);
}

bool TElidedLabel::Elided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QString TElidedLabel::TipText() const
{
    // The length is named only while the text is still the one SetVisibleText set (a later setText
    // replaces it) and the value is longer than ShownTextLength.
    if (text() == BoundedText && WholeLength > ShownTextLength)
        return LongTextTip(BoundedText, WholeLength);
    return Elided() ? WrappedTip(text()) : QString();
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Paints ShownText, the "…" form, while text() keeps the whole string.
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

bool TElidedLabel::event(QEvent *e)
{
    // A tooltip set with setToolTip goes through QLabel's own handling.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto *help = static_cast<QHelpEvent *>(e);
        if (const QString tip = TipText(); !tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, this, rect());
        else
            QToolTip::hideText();
        // The event is taken in both cases, so a tip from an earlier position does not stay up.
        return true;
    }
    return QLabel::event(e);
}

}  // namespace kivee
