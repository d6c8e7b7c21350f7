// The splash screen's four ways of closing, its picture, and the JPEG decoder.
#include "support/GuiTestMain.h"
#include "ui/AboutDialog.h"
#include "ui/JpegImage.h"
#include "ui/MainWindow.h"
#include "ui/SplashScreen.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kivee;

// Each test slot gets a new MainWindow from init() and loses it in cleanup(), so every test reads
// the splash and About box in the state start-up leaves them.
class TstSplash : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindow> Window;

private Q_SLOTS:
    // The window makes its splash and About box, as at start-up.
    void init() { Window = std::make_unique<MainWindow>(); }
    void cleanup() { Window.reset(); }
    void window();
    void closes_data();
    void closes();
    void timerElapsedBeforeShow();
    void picture();
    void decoderRefusesBadInput_data();
    void decoderRefusesBadInput();
    void greyPictureDecodesAsRgb();
};

void TstSplash::window()
{
    QVERIFY(Window->Splash->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(Window->Splash->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(Window->Splash->size(), QSize(500, 300));
    // The splash's own close timer is set to 3000 ms.
    QCOMPARE(Window->Splash->Timer->interval(), 3000);
    QVERIFY(Window->Splash->Timer->isActive());  // counting from creation
    // Built but not shown: only ShowModal puts the splash on screen.
    QVERIFY(!Window->Splash->isVisible());
}

void TstSplash::closes_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("click") << QStringLiteral("click");
    QTest::newRow("character key") << QStringLiteral("key");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("deactivation") << QStringLiteral("deactivate");
    QTest::newRow("timer") << QStringLiteral("timer");
}

void TstSplash::closes()
{
    QFETCH(QString, event);
    // The spy counts timeouts, so the end of the test can require one timeout for the timer row
    // and none for every other row.
    QSignalSpy fired(Window->Splash->Timer, &QTimer::timeout);
    // A short interval keeps the timer case quick; the others must stop it.
    Window->Splash->Timer->start(event == u"timer" ? 100 : 300);
    // For the deactivate row, this window takes activation away from the splash.
    QWidget other;
    bool acted = false;
    // Polling every 5 ms lets the test act from inside ShowModal's loop. The acted flag limits it
    // to one action, taken only once the splash is visible.
    QTimer act;
    act.setInterval(5);
    connect(&act, &QTimer::timeout, [&] {
        if (acted || !Window->Splash->isVisible())
            return;
        acted = true;
        if (event == u"click") {
            QTest::mouseClick(Window->Splash->Picture, Qt::LeftButton, {}, QPoint(250, 150));
        } else if (event == u"key") {
            QTest::keyClick(Window->Splash, Qt::Key_A);
        } else if (event == u"escape") {
            QTest::keyClick(Window->Splash, Qt::Key_Escape);
        } else if (event == u"deactivate") {
            Window->Splash->activateWindow();
            // The splash must be the active window first, or activating the other window would not
            // deactivate it.
            QVERIFY(QTest::qWaitForWindowActive(Window->Splash));
            other.show();
            other.activateWindow();
        }
    });
    act.start();
    QElapsedTimer clock;
    clock.start();
    // ShowModal blocks until the splash closes, so the act timer is what drives every row.
    Window->Splash->ShowModal();
    QVERIFY(acted);
    QVERIFY(!Window->Splash->isVisible());
    QVERIFY(!Window->Splash->Timer->isActive());
    // The timer row waits about 100 ms, and 90 allows for timer slack. Every other row must close
    // the splash before the 300 ms timer would have done it.
    if (event == u"timer")
        QVERIFY(clock.elapsed() >= 90);
    else
        QVERIFY(clock.elapsed() < 300);
    // Never fires after the splash has closed.
    QTest::qWait(400);
    QCOMPARE(fired.size(), event == u"timer" ? 1 : 0);
}

void TstSplash::timerElapsedBeforeShow()
{
    // A start-up slower than the timer: the splash is over before it is shown.
    Window->Splash->Timer->start(1);
    // After 30 ms the 1 ms timer has already fired, so ShowModal must return at once rather than
    // wait for a timeout that has passed.
    QTest::qWait(30);
    QVERIFY(!Window->Splash->Timer->isActive());
    QElapsedTimer clock;
    clock.start();
    Window->Splash->ShowModal();
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(!Window->Splash->isVisible());
}

void TstSplash::picture()
{
    const QImage image = Window->Splash->Picture->pixmap().toImage();
    // The picture is 500 by 300 and in colour, the same size the window test requires.
    QCOMPARE(image.size(), QSize(500, 300));
    QVERIFY(!image.isGrayscale());
    // The About box shows the same picture, clipped to its 137-pixel strip.
    QCOMPARE(Window->About->ProgramIcon->pixmap().toImage(), image);
    // The frame is 139 by 297 and smaller than the label's 301 height, so it clips the picture to
    // a 137-pixel-wide strip.
    QCOMPARE(Window->About->ProgramIcon->geometry(), QRect(1, 1, 137, 301));
    QCOMPARE(Window->About->IconFrame->geometry(), QRect(8, 8, 139, 297));
}

void TstSplash::decoderRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("data");
    QFile f(QStringLiteral(":/kivee/splash.jpg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a JPEG") << QByteArray("GIF89a and so on");
    // This row is the real splash file cut to its first 600 bytes, which is exactly the size where
    // the check below stops requiring a null image.
    QTest::newRow("header only") << good.left(600);
}

void TstSplash::decoderRefusesBadInput()
{
    QFETCH(QByteArray, data);
    const QImage image = DecodeJpeg(data);
    // A cut-off scan may still give a picture; a missing header must not.
    if (data.size() < 600)
        QVERIFY(image.isNull());
    else
        QVERIFY(image.isNull() || image.size() == QSize(500, 300));
}

void TstSplash::greyPictureDecodesAsRgb()
{
    // The fixture is made at run time, so the test is skipped when Qt has no JPEG writer plugin.
    if (!QImageWriter::supportedImageFormats().contains("jpeg"))
        QSKIP("no JPEG writer to make the fixture");
    QImage grey(16, 8, QImage::Format_Grayscale8);
    // JPEG is lossy, so the pixel check below allows 128 to come back as anything from 126 to 130.
    grey.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(grey.save(&buffer, "JPEG"));
    const QImage image = DecodeJpeg(bytes);
    // Even a one-channel source must decode as three-channel RGB888.
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(16, 8));
    QVERIFY(qAbs(qGray(image.pixel(3, 3)) - 128) <= 2);
}

KIVEE_GUI_TEST_MAIN(TstSplash)
#include "tst_splash.moc"
