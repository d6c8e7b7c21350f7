// A one-line label for file data in the information panel: a text wider than
// the label ends in "…", and its tooltip shows the whole text; a text too
// long to lay out quickly (LongText.h) is held by its first characters, and
// its tooltip names its length.
#pragma once

#include <QLabel>

namespace kivee {

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    // Shows `bytes` as VisibleText does, bounded.
    void SetVisibleText(const QByteArray &bytes);
    // Whether the text does not fit the label's width.
    bool Elided() const;
    // The text as drawn.
    QString ShownText() const;
    // The tooltip the label shows when asked; empty for none.
    QString TipText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The text SetVisibleText set and the length of the whole text it
    // stands for; a text set otherwise is whole.
    QString BoundedText;
    qsizetype WholeLength = 0;
};

}  // namespace kivee
