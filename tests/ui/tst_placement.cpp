// Where windows open: the main window fitted to screens at scale 1 and 2
// (centred as before where it fits), the window and the splash inside the
// screen they open on, and a dialog brought over its moved owner.
#include "UiFixture.h"

#include "support/GuiTestMain.h"
#include "support/OffscreenScreen.h"
#include "ui/SplashScreen.h"
#include "ui/WindowPlacement.h"

#include <QDialog>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

class TstPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fittedGeometry_data();
    void fittedGeometry();
    void windowAndSplashInsideScreen();
    void onScreensAtScales_data();
    void onScreensAtScales();
    void dialogOverMovedOwner_data();
    void dialogOverMovedOwner();
};

void TstPlacement::fittedGeometry_data()
{
    // A screen in device pixels, its scale, and a panel along its bottom; the
    // frame a window manager draws, in device pixels.
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("panel");
    QTest::addColumn<bool>("fitsAsToday");
    QTest::newRow("1920x1080 at 1") << QSize(1920, 1080) << 1 << 40 << true;
    QTest::newRow("1280x1024 at 1") << QSize(1280, 1024) << 1 << 0 << true;
    QTest::newRow("1024x768 at 1") << QSize(1024, 768) << 1 << 30 << true;
    QTest::newRow("800x600 at 1") << QSize(800, 600) << 1 << 0 << false;
    QTest::newRow("1280x1024 at 2") << QSize(1280, 1024) << 2 << 0 << false;
    QTest::newRow("1920x1080 at 2") << QSize(1920, 1080) << 2 << 48 << false;
    QTest::newRow("3840x2160 at 2") << QSize(3840, 2160) << 2 << 48 << true;
}

void TstPlacement::fittedGeometry()
{
    QFETCH(QSize, screen);
    QFETCH(int, scale);
    QFETCH(int, panel);
    QFETCH(bool, fitsAsToday);
    const QRect available(0, 0, screen.width() / scale, (screen.height() - panel) / scale);
    const QMargins frame = QMargins(4, 30, 4, 4) / scale;
    const QSize start(811, 537);
    const QRect place = FittedGeometry(start, frame, available);
    QVERIFY2(
        available.contains(place.marginsAdded(frame)),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())));
    const QRect today = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, start, available);
    QCOMPARE(place == today, fitsAsToday);
    if (fitsAsToday)
        return;
    // As large as the screen lets it be, and centred where it has room.
    const QSize room = available.size().shrunkBy(frame);
    QCOMPARE(place.size(), start.boundedTo(room));
    if (place.width() < room.width())
        QVERIFY(qAbs(place.marginsAdded(frame).center().x() - available.center().x()) <= 1);
}

void TstPlacement::windowAndSplashInsideScreen()
{
    EditorFixture f;
    QRect splash;
    // The splash's place is noted while it is up.
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (f.Window && f.Window->Splash->isVisible() && splash.isNull())
            splash = f.Window->Splash->frameGeometry();
    });
    probe.start();
    f.Start();
    probe.stop();
    const QRect available = f.Window->screen()->availableGeometry();
    // Run on a screen made for it, the test checks that it got that screen.
    if (const QString expected = qEnvironmentVariable("KIVEE_EXPECT_SCREEN"); !expected.isEmpty())
        QCOMPARE(QStringLiteral("%1x%2").arg(available.width()).arg(available.height()), expected);
    QVERIFY(!splash.isNull());
    QVERIFY(available.contains(splash));
    QVERIFY(available.contains(f.Window->frameGeometry()));
    QVERIFY(f.Window->minimumWidth() <= f.Window->width() && f.Window->minimumHeight() <= f.Window->height());
    // Where the screen holds it, the window has its size from the start.
    if (available.width() >= 811 + 8 && available.height() >= 537 + 34) {
        QCOMPARE(f.Window->size(), QSize(811, 537));
        QCOMPARE(f.Window->geometry(),
                 QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(811, 537), available));
    }
    QVERIFY(f.Window->close());
}

// The test above, run by a program of its own on each screen and scale: the
// platform takes both only as it starts.
void TstPlacement::onScreensAtScales_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("scale");
    QTest::newRow("1280x1024 at 1") << QSize(1280, 1024) << 1;
    QTest::newRow("1920x1080 at 1") << QSize(1920, 1080) << 1;
    QTest::newRow("1280x1024 at 2") << QSize(1280, 1024) << 2;
    QTest::newRow("1920x1080 at 2") << QSize(1920, 1080) << 2;
}

void TstPlacement::onScreensAtScales()
{
    QFETCH(QSize, screen);
    QFETCH(int, scale);
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("offscreen")))
        QSKIP("the screens are made on the offscreen platform");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QString::fromLocal8Bit(OffscreenWithScreen(WriteOffscreenScreen(dir.path(), screen))));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    env.insert(QStringLiteral("KIVEE_EXPECT_SCREEN"),
               QStringLiteral("%1x%2").arg(screen.width() / scale).arg(screen.height() / scale));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("windowAndSplashInsideScreen")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TstPlacement::windowAndSplashInsideScreen()"), output.constData());
}

void TstPlacement::dialogOverMovedOwner_data()
{
    QTest::addColumn<QPoint>("ownerAt");
    QTest::addColumn<bool>("moved");
    QTest::newRow("owner under the dialog's place") << QPoint(60, 40) << false;
    QTest::newRow("owner moved away") << QPoint(520, 400) << true;
}

void TstPlacement::dialogOverMovedOwner()
{
    QFETCH(QPoint, ownerAt);
    QFETCH(bool, moved);
    QWidget owner;
    owner.setGeometry(QRect(ownerAt, QSize(240, 160)));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    dialog.resize(120, 60);
    dialog.move(20, 20);
    const QPoint before = dialog.pos();
    PlaceOver(&dialog, &owner);
    QCOMPARE(dialog.pos() != before, moved);
    QVERIFY(dialog.frameGeometry().intersects(owner.frameGeometry()));
    if (moved)
        QVERIFY(qAbs(dialog.frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 1);
    QVERIFY(owner.screen()->availableGeometry().contains(dialog.frameGeometry()));
}

KIVEE_GUI_TEST_MAIN(TstPlacement)
#include "tst_placement.moc"
