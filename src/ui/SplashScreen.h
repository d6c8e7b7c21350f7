// The splash screen, shown once while the program starts.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace kivee {

class SplashScreen : public QDialog {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    // Shows the splash modally until one of its events closes it. Returns
    // at once when the timer has already elapsed (a slow start-up): the
    // splash is then over, and nothing would be left to close it.
    void ShowModal();

    QLabel *Picture = nullptr;
    QTimer *Timer = nullptr;

    void PictureClicked();
    void FormKeyPress();
    void FormDeactivate();
    void TimerElapsed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Centres the splash on its screen, scaled down where the screen is smaller.
    void FitOnScreen();
    void CloseSplash();
    bool Closed = false;
};

// The splash picture stored in the program, decoded.
QPixmap SplashPicture();

}  // namespace kivee
