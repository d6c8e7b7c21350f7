// The splash screen, shown once while the program starts.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace kivee {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    // Shows the splash modally until one of its events closes it. Returns
    // at once when the timer has already elapsed (a slow start-up): the
    // splash is then over, and nothing would be left to close it.
    void ShowModal();

    QLabel *Image1 = nullptr;
    QTimer *Timer1 = nullptr;

    void Image1Click();
    void FormKeyPress();
    void FormDeactivate();
    void Timer1Timer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void CloseSplash();
    bool Closed = false;
};

extern TForm3 *Form3;

// The splash picture stored in the program, decoded.
QPixmap SplashPicture();

} // namespace kivee
