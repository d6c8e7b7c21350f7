// The open file on disk: File > Reload, the bar that offers to read the file
// again when another program changed it, the question before a save would
// overwrite such a change, and files dropped on the window.
#include "EditFlows.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/DiskChangeBar.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUndoStack>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

using namespace kivee;
using namespace kivee::test;

namespace {

QByteArray FileWith(qint32 capacity, const QByteArray &name = "Gun")
{
    return EntityBlock(name) + EshBlock(2, IntProp("Magazine capacity", capacity) + IntProp("Range", 5));
}

// How another program saves: in place, or a new file renamed over the old.
enum class Write { InPlace, Rename, Remove };

void WriteAsAnotherProgram(const QString &path, const QByteArray &bytes, Write how)
{
    switch (how) {
    case Write::InPlace:
        QVERIFY(WriteFileBytes(path, bytes));
        break;
    case Write::Rename:
        QVERIFY(WriteFileBytes(path + QStringLiteral(".new"), bytes));
        QVERIFY(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                            QFile::encodeName(path).constData())
                == 0);
        break;
    case Write::Remove:
        QVERIFY(QFile::remove(path));
        break;
    }
}

QString FirstRow()
{
    SelectNode(RootNode());
    return ListRows().value(0);
}

bool BarShown() { return Form1->DiskChangeBar1->isVisible(); }

// Long enough for the watch to have seen and settled on a change.
void LetWatchSettle() { QTest::qWait(400); }

} // namespace

class TstReload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reload_data();
    void reload();
    void externalChangeOffersReload_data();
    void externalChangeOffersReload();
    void ownSaveIsNoChange();
    void saveOverChangedFileAsks_data();
    void saveOverChangedFileAsks();
    void saveNeverFollowsALinkPutInPlace();
    void dropOpens_data();
    void dropOpens();
};

void TstReload::reload_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("row");  // the first row afterwards
    QTest::addColumn<bool>("asked");
    QTest::newRow("no edits") << false << int(mrNo) << QStringLiteral("Magazine capacity=40") << false;
    QTest::newRow("edits dropped") << true << int(mrNo) << QStringLiteral("Magazine capacity=40") << true;
    QTest::newRow("edits kept") << true << int(mrCancel) << QStringLiteral("Magazine capacity=25") << true;
}

void TstReload::reload()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(QString, row);
    QFETCH(bool, asked);
    EditorFixture f;
    f.Start();
    QVERIFY(!Form1->Reload1->isEnabled());
    const QString path = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    f.Open(path);
    QVERIFY(Form1->Reload1->isEnabled());
    if (edited) {
        SelectNode(RootNode());
        QVERIFY(CommitEdit(0, QStringLiteral("25")));
    }
    WriteAsAnotherProgram(path, FileWith(40), Write::InPlace);
    f.Ui.Clear();
    f.Ui.Answers.push_back(answer);
    Form1->Reload1->trigger();
    QCOMPARE(f.Ui.Messages.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(f.Ui.Messages.first().Text, QStringLiteral("Save changes to gun.ent?"));
    QCOMPARE(FirstRow(), row);
    QCOMPARE(Modified, answer == mrCancel);
    QCOMPARE(Form1->UndoStack->count(), answer == mrCancel ? 1 : 0);
    QCOMPARE(CurrentFileName, path);
}

void TstReload::externalChangeOffersReload_data()
{
    QTest::addColumn<Write>("how");
    QTest::newRow("written in place") << Write::InPlace;
    QTest::newRow("replaced by a rename") << Write::Rename;
    QTest::newRow("removed") << Write::Remove;
}

void TstReload::externalChangeOffersReload()
{
    QFETCH(Write, how);
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    f.Start({path});
    QVERIFY(!BarShown());

    WriteAsAnotherProgram(path, FileWith(40, "Rifle"), how);
    QTRY_VERIFY_WITH_TIMEOUT(BarShown(), 3000);
    TDiskChangeBar *bar = Form1->DiskChangeBar1;
    QVERIFY(bar->Text->text().startsWith(QStringLiteral("gun.ent has been ")));
    // The offer leaves the window as it was: no question, nothing read.
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(FirstRow(), QStringLiteral("Magazine capacity=30"));
    if (how == Write::Remove) {
        QVERIFY(bar->ReloadButton->isHidden());
        // Written again, as a program that deletes before it writes does.
        WriteAsAnotherProgram(path, FileWith(50, "Rifle"), Write::InPlace);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->ReloadButton->isHidden(), 3000);
        QVERIFY(bar->Text->text().endsWith(QStringLiteral("changed on the disk by another program.")));
        return;
    }
    QVERIFY(!bar->ReloadButton->isHidden());

    // Ignored, the bar goes until the file changes once more.
    bar->IgnoreButton->click();
    QVERIFY(!BarShown());
    WriteAsAnotherProgram(path, FileWith(50, "Rifle"), how);
    QTRY_VERIFY_WITH_TIMEOUT(BarShown(), 3000);

    bar->ReloadButton->click();
    QVERIFY(!BarShown());
    QCOMPARE(FirstRow(), QStringLiteral("Magazine capacity=50"));
    QCOMPARE(RootNode()->text(0), QStringLiteral("Rifle"));
    QVERIFY(f.Ui.Messages.isEmpty());
    // The file read again is watched again.
    WriteAsAnotherProgram(path, FileWith(60, "Rifle"), how);
    QTRY_VERIFY_WITH_TIMEOUT(BarShown(), 3000);
}

// The editor's own save replaces the file: no offer follows it, and the
// watch goes on with the new file.
void TstReload::ownSaveIsNoChange()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    f.Start({path});
    SelectNode(RootNode());
    for (const QString &entry : {QStringLiteral("25"), QStringLiteral("26")}) {
        QVERIFY(CommitEdit(0, entry));
        Form1->Save1Click();
        QVERIFY(!Modified);
        LetWatchSettle();
        QVERIFY(!BarShown());
    }
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(ReadFileBytes(path), FileWith(26));

    WriteAsAnotherProgram(path, FileWith(40), Write::InPlace);
    QTRY_VERIFY_WITH_TIMEOUT(BarShown(), 3000);
}

void TstReload::saveOverChangedFileAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("save over it") << int(mrYes);
    QTest::newRow("keep the other program's file") << int(mrNo);
}

void TstReload::saveOverChangedFileAsks()
{
    QFETCH(int, answer);
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    f.Start({path});
    SelectNode(RootNode());
    QVERIFY(CommitEdit(0, QStringLiteral("25")));
    WriteAsAnotherProgram(path, FileWith(40, "Other"), Write::Rename);
    // Whether or not the watch has told yet: the save looks at the file itself.
    f.Ui.Answers.push_back(answer);
    Form1->Save1Click();
    QCOMPARE(f.Ui.MessageTexts(),
             QStringList{QStringLiteral("gun.ent has been changed on the disk since it was read. Save over it anyway?")});
    QCOMPARE(f.Ui.Messages.first().Type, TMsgDlgType::mtWarning);
    QVERIFY(f.Ui.Messages.first().Buttons & mbDefaultNo);
    QCOMPARE(ReadFileBytes(path), answer == mrYes ? FileWith(25) : FileWith(40, "Other"));
    QCOMPARE(Modified, answer != mrYes);

    // Saved over, the file is the editor's again: the next save asks nothing.
    f.Ui.Clear();
    f.Ui.Answers.push_back(mrYes);
    Form1->Save1Click();
    QCOMPARE(f.Ui.Messages.size(), answer == mrYes ? 0 : 1);
}

// The open file swapped for a symbolic link to a file of a root-only folder:
// even when the user agrees to save over the change, Save writes nothing
// through the link and fails with the usual report; the edit stays unsaved.
void TstReload::saveNeverFollowsALinkPutInPlace()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    QVERIFY(QDir().mkpath(f.Path(QStringLiteral("secret"))));
    QCOMPARE(::chmod(QFile::encodeName(f.Path(QStringLiteral("secret"))).constData(), 0700), 0);
    const QString secret = f.Write(QStringLiteral("secret/passwd"), "root:x:0:0:root:/root:/bin/sh\n");
    f.Start({path});
    SelectNode(RootNode());
    QVERIFY(CommitEdit(0, QStringLiteral("25")));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(secret, path));
    f.Ui.Answers.push_back(mrYes);
    Form1->Save1Click();
    QCOMPARE(f.Ui.MessageTexts(),
             (QStringList{QStringLiteral("gun.ent has been changed on the disk since it was read. Save over it anyway?"),
                          QStringLiteral("Could not write file!")}));
    QCOMPARE(ReadFileBytes(secret), QByteArray("root:x:0:0:root:/root:/bin/sh\n"));
    QVERIFY(QFileInfo(path).isSymLink());
    QVERIFY(Modified);
}

void TstReload::dropOpens_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no edits") << false << int(mrNo) << true;
    QTest::newRow("edits dropped") << true << int(mrNo) << true;
    QTest::newRow("edits kept") << true << int(mrCancel) << false;
}

void TstReload::dropOpens()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, opens);
    EditorFixture f;
    const QString first = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    const QString dropped = f.Write(QStringLiteral("rifle.ent"), FileWith(70, "Rifle"));
    f.Start({first});
    if (edited) {
        SelectNode(RootNode());
        QVERIFY(CommitEdit(0, QStringLiteral("25")));
    }

    // A drag without a file is not taken.
    QMimeData text;
    text.setText(QStringLiteral("gun.ent"));
    QDragEnterEvent textEnter(QPoint(20, 80), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &textEnter);
    QVERIFY(!textEnter.isAccepted());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dropped)});
    QDragEnterEvent enter(QPoint(20, 80), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 80), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &drop);
    QVERIFY(drop.isAccepted());
    f.Ui.Answers.push_back(answer);
    // The question comes after the drop has returned.
    QVERIFY(f.Ui.Messages.isEmpty());
    QTRY_VERIFY(!f.Ui.Messages.isEmpty() || CurrentFileName == dropped);
    QCOMPARE(f.Ui.Messages.size(), edited ? 1 : 0);
    if (edited)
        QCOMPARE(f.Ui.Messages.first().Text, QStringLiteral("Save changes to gun.ent?"));
    QCOMPARE(CurrentFileName, opens ? dropped : first);
    QCOMPARE(RootNode()->text(0), opens ? QStringLiteral("Rifle") : QStringLiteral("Gun"));
    QCOMPARE(Modified, !opens);
}

KIVEE_GUI_TEST_MAIN(TstReload)
#include "tst_reload.moc"
