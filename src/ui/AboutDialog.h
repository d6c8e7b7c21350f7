// The About box.
#pragma once

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kivee {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    QFrame *IconFrame = nullptr;
    QLabel *ProgramIcon = nullptr;  // the splash picture's left strip, at natural size
    QLabel *ProductName = nullptr;
    QLabel *TitleLabel = nullptr;
    QGroupBox *CreditsBox = nullptr;
    QList<QLabel *> Credits;  // the labels inside CreditsBox
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

}  // namespace kivee
