// examples/sample.ent: what the generator makes, and a file the document
// layer reads and writes back unchanged.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "support/DocTestFiles.h"
#include "support/RecordingPlatformUi.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

class SampleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void committedFileIsTheGeneratorsOutput()
    {
        QTemporaryDir dir;
        const QString generated = dir.filePath(QStringLiteral("sample.ent"));
        // Runs the generator with the output path as its only argument; QProcess::execute returns
        // 0 only for a normal exit with status 0, and -2 or -1 when the process cannot start or
        // crashes.
        QCOMPARE(QProcess::execute(QStringLiteral(MAKE_SAMPLE_PATH), {generated}), 0);
        const QByteArray committed = ReadFileBytes(QStringLiteral(SAMPLE_PATH));
        // Without this check, two empty reads would compare equal below.
        QVERIFY(!committed.isEmpty());
        QCOMPARE(committed, ReadFileBytes(generated));
    }

    void loadsAndRoundTrips()
    {
        const QByteArray committed = ReadFileBytes(QStringLiteral(SAMPLE_PATH));
        RecordingPlatformUi ui;
        TKIVArr tree;
        QVERIFY(!LoadEntityFile(QStringLiteral(SAMPLE_PATH), tree).Failed());
        // The load must have shown nothing through the recording UI.
        QVERIFY(ui.Log.isEmpty());
        // Serialising the loaded tree must give back the committed bytes exactly.
        QCOMPARE(SerialiseArray(tree), committed);

        QCOMPARE(tree.size(), size_t(1));
        const TKIVArr &props = *tree.front().Children;
        QStringList kinds;
        // Each property becomes its ValueType with "+" when it has nested records, so "4+" is a
        // type-4 record holding a list.
        for (const TKIVRec &rec : props)
            kinds.append(QString::number(rec.ValueType) + (rec.Children ? QStringLiteral("+") : QString()));
        // Text, pre-defined strings, sprite path, numbers, Boolean, type 2,
        // colour, rectangle, firing mode, attributes, wav path.
        QCOMPARE(kinds.join(QLatin1Char(' ')), QStringLiteral("4 9 9 8 3 9 3 3 3 1 2 5 14 4+ 4+ 26"));
        // Index 13 is the first "4+" in the string checked above.
        const TKIVRec &mode = props.at(13);
        QCOMPARE(mode.Name, QByteArray("Mode[0]"));
        QVERIFY(mode.Children->size() > 3);
        QVERIFY(!IsBlockRecord(mode.Children->front()));
        // Index 14's nested list starts with an attribs block of version '3', whose first derived
        // record holds the word 6.
        const TKIVRec &attribs = props.at(14).Children->front();
        QCOMPARE(attribs.Name, BlockName("<attribs>", '3'));
        QCOMPARE(WordFromBytes(attribs.Children->front().Value), 6);
    }
};

QTEST_GUILESS_MAIN(SampleTest)
#include "tst_sample.moc"
