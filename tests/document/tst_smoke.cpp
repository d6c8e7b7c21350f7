/*
 * Writes the example entity file into a temporary folder, loads it with LoadEntityFile and checks
 * the globals it fills (IOFailed, EntityData). It then checks that serialising the loaded array
 * gives back exactly the bytes that were read.
 */
#include "document/ReadFile.h"
#include "document/WriteFile.h"
#include "support/EntBuilder.h"
#include "support/RecordingPlatformUi.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

class SmokeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exampleRoundTrip()
    {
        RecordingPlatformUi ui;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ent"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ExampleFile());
        f.close();
        LoadEntityFile(path);
        QVERIFY(!IOFailed);
        QCOMPARE(EntityData.size(), size_t(1));
        // The first child of the single entity must hold the four bytes ending in 0x2A, as read
        // from the example.
        QCOMPARE(EntityData[0].Children->at(0).Value, Bytes({0, 0, 0, 0x2A}));
        QCOMPARE(SerialiseArray(EntityData), ExampleFile());
        // Pins the example at 47 bytes, so a change to ExampleFile shows here as well as in the
        // round trip.
        QCOMPARE(ExampleFile().size(), 47);
    }
};

QTEST_GUILESS_MAIN(SmokeTest)
#include "tst_smoke.moc"
