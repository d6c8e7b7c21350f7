// A one-line label for file data in the information panel: a text wider than
// the label ends in "…", and its tooltip shows the whole text.
#pragma once

#include <QLabel>

namespace kivee {

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    // Whether the text does not fit the label's width.
    bool Elided() const;
    // The text as drawn.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

}  // namespace kivee
