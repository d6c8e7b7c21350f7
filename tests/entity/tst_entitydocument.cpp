// The document object: a load that succeeds makes the file the document's,
// one that fails leaves the document as it was, a save reports without
// touching the document's own state, and documents never share a tree.
#include "entity/EntityDocument.h"
#include "support/DocTestFiles.h"
#include "support/EntBuilder.h"
#include "support/RecordingPlatformUi.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

// Checks how EntityDocument's Load, Save, Clear and TakeTree act on its path, modified flag and
// tree.
class EntityDocumentTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Returns the path of the written fixture, or an empty QString if the bytes could not be
    // written.
    QString Fixture(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        return WriteFileBytes(path, bytes) ? path : QString();
    }

private Q_SLOTS:
    // Every fixture lives in this directory, so nothing can run without it.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void loadTakesFileAndTree()
    {
        const QString path = Fixture(QStringLiteral("a.ent"), ExampleFile());
        EntityDocument doc;
        // Set before the load so that the test can see a successful load clear it.
        doc.SetModified(true);
        // Records anything shown directly while it exists; an empty Log means the document only
        // returned its report.
        RecordingPlatformUi ui;
        QVERIFY(!doc.Load(path).Failed());
        QCOMPARE(doc.Path(), path);
        QVERIFY(!doc.Modified());
        // The loaded tree serialises back to the file's exact bytes.
        QCOMPARE(SerialiseArray(doc.Tree()), ExampleFile());
        QVERIFY(ui.Log.isEmpty());
    }

    // A failed load, whatever the reason, keeps path, tree and edits.
    void failedLoadKeepsTheDocument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The first 20 bytes of a good file: it opens and reads, so no system reason is expected.
        QTest::newRow("malformed") << QStringLiteral("bad.ent") << ExampleFile().left(20) << QString();
        // No file is written for this row, so the system's reason is expected.
        QTest::newRow("missing") << QStringLiteral("missing.ent") << QByteArray()
                                 << QStringLiteral("No such file or directory");
    }
    void failedLoadKeepsTheDocument()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString good = Fixture(QStringLiteral("good.ent"), ExampleFile());
        // Only the malformed row gets a fixture; the missing one points at a name never written.
        const QString path = reason.isEmpty() ? Fixture(name, bytes) : dir.filePath(name);
        EntityDocument doc;
        // The document first holds a good file with an edit pending, so the failed load can be
        // seen to keep both.
        QVERIFY(!doc.Load(good).Failed());
        doc.SetModified(true);
        RecordingPlatformUi ui;
        const TFileReport report = doc.Load(path);
        // Shown gives what the report shows the user: the error sound, then the fixed text.
        QCOMPARE(Shown(report),
                 (QStringList{QStringLiteral("beep:error"), QStringLiteral("message:Not a valid entity file!")}));
        QCOMPARE(report.Detail.File, path);
        QCOMPARE(report.Detail.Reason, reason);
        QCOMPARE(doc.Path(), good);
        QVERIFY(doc.Modified());
        QCOMPARE(SerialiseArray(doc.Tree()), ExampleFile());
        QVERIFY(ui.Log.isEmpty());
    }

    // A save writes the tree and leaves path and modified state to the caller.
    void saveWritesAndReports()
    {
        const QString path = Fixture(QStringLiteral("s.ent"), ExampleFile());
        EntityDocument doc;
        QVERIFY(!doc.Load(path).Failed());
        // Changes the first child record of the first top-level record to the word 7, so the saved
        // bytes differ from the loaded file.
        doc.Tree().front().Children->front().Value = BytesFromWord(7);
        doc.SetModified(true);
        const QString copy = dir.filePath(QStringLiteral("copy.ent"));
        RecordingPlatformUi ui;
        const TSaveResult saved = doc.Save(copy);
        QCOMPARE(saved.Outcome, TSaveOutcome::Saved);
        QVERIFY(!saved.Report.Failed());
        // The copy holds the edited tree, while Path and Modified stay as they were before the
        // save.
        QCOMPARE(ReadFileBytes(copy), SerialiseArray(doc.Tree()));
        QCOMPARE(doc.Path(), path);
        QVERIFY(doc.Modified());

        // The "nowhere" directory does not exist, so the file cannot be created.
        const TSaveResult failed = doc.Save(dir.filePath(QStringLiteral("nowhere/x.ent")));
        QCOMPARE(failed.Outcome, TSaveOutcome::Failed);
        QCOMPARE(Shown(failed.Report),
                 (QStringList{QStringLiteral("beep:error"), QStringLiteral("message:Could not write file!")}));
        QCOMPARE(failed.Report.Detail.Reason, QStringLiteral("No such file or directory"));
        QVERIFY(ui.Log.isEmpty());
    }

    // Two documents open at once hold trees of their own.
    void documentsAreIndependent()
    {
        // A second file with different content: entity "Other" and one esh block with property B =
        // 9.
        const QByteArray other = EntityBlock("Other") + EshBlock(1, IntProp("B", 9));
        EntityDocument a, b;
        QVERIFY(!a.Load(Fixture(QStringLiteral("one.ent"), ExampleFile())).Failed());
        QVERIFY(!b.Load(Fixture(QStringLiteral("two.ent"), other)).Failed());
        // Editing a leaves the serialisation of b unchanged.
        a.Tree().front().Children->front().Value = BytesFromWord(1);
        QCOMPARE(SerialiseArray(b.Tree()), other);
        // Clear empties b's tree and path but leaves a untouched.
        b.Clear();
        QVERIFY(b.Tree().empty());
        QVERIFY(b.Path().isEmpty());
        QVERIFY(!a.Tree().empty());
    }

    void takeTreeReplacesTheTree()
    {
        EntityDocument doc;
        TKIVArr tree;
        // Parses bytes held in memory, with no file involved.
        QVERIFY(ParseEntityImage(ExampleFile(), tree));
        // The moved tree becomes the document's; no file is named, so Path stays empty.
        doc.TakeTree(std::move(tree));
        QCOMPARE(SerialiseArray(doc.Tree()), ExampleFile());
        QVERIFY(doc.Path().isEmpty());
    }
};

QTEST_GUILESS_MAIN(EntityDocumentTest)
#include "tst_entitydocument.moc"
