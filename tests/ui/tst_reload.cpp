// The open file on disk: File > Reload, the bar that offers to read the file
// again when another program changed it, a reload that fails, the question
// before a save would overwrite such a change, and files dropped on the
// window.
#include "EditFlows.h"

#include "entity/WriteFile.h"
#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/DiskChangeBar.h"
#include "ui/FileDrop.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUndoStack>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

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

QString FirstRow(MainWindow &w)
{
    SelectNode(w, RootNode(w));
    return ListRows(w).value(0);
}

bool BarShown(MainWindow &w)
{
    return w.DiskChangeBar->isVisible();
}

// Long enough for the watch to have seen and settled on a change.
void LetWatchSettle()
{
    QTest::qWait(400);
}

QByteArray ModeBlock(const QByteArray &rows, qint32 count)
{
    return EntityBlock("weapon") + EshBlock(count, rows);
}

// The root lists Count and two rows named Dup; the node Mode lists Speed and Auto.
QByteArray NestedGun(qint32 speed = 4, qint32 dup2 = 2)
{
    return EntityBlock("Gun")
        + EshBlock(4,
                   IntProp("Count", 1) + IntProp("Dup", 1) + IntProp("Dup", dup2)
                       + NestedProp("Mode", ModeBlock(IntProp("Speed", speed) + BoolProp("Auto", true), 2)));
}

// Drags `path` onto the window and drops it, as a file manager does; returns
// once the window has handled the drop.
bool DropOnWindow(MainWindow &w, const QString &path)
{
    auto *drop = w.findChild<TFileDrop *>();
    if (!drop)
        return false;
    QSignalSpy handled(drop, &TFileDrop::Dropped);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(20, 80), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(20, 80), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &dropped);
    // The window's handler was connected first: it has run once the spy counts.
    return dropped.isAccepted() && handled.wait(2000);
}

}  // namespace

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
    void failedReloadKeepsDocument_data();
    void failedReloadKeepsDocument();
    void reloadKeepsSelection_data();
    void reloadKeepsSelection();
    void saveNeverFollowsALinkPutInPlace();
    void dropOpens_data();
    void dropOpens();
    void dropThatDoesNotLoadChangesNothing_data();
    void dropThatDoesNotLoadChangesNothing();
    void droppedJsonIsImported_data();
    void droppedJsonIsImported();
    void jsonDropNeedsADocument();
    void dropOfTheOpenFile_data();
    void dropOfTheOpenFile();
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
    QVERIFY(!f.Window->ReloadAction->isEnabled());
    const QString path = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    f.Open(path);
    QVERIFY(f.Window->ReloadAction->isEnabled());
    if (edited) {
        SelectNode(*f.Window, RootNode(*f.Window));
        QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    }
    WriteAsAnotherProgram(path, FileWith(40), Write::InPlace);
    f.Ui.Clear();
    f.Ui.Answers.push_back(answer);
    f.Window->ReloadAction->trigger();
    QCOMPARE(f.Ui.Messages.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(f.Ui.Messages.first().Text, QStringLiteral("Save changes to gun.ent?"));
    QCOMPARE(FirstRow(*f.Window), row);
    QCOMPARE(f.Window->Document.Modified(), answer == mrCancel);
    QCOMPARE(f.Window->UndoStack->count(), answer == mrCancel ? 1 : 0);
    QCOMPARE(f.Window->Document.Path(), path);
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
    QVERIFY(!BarShown(*f.Window));

    WriteAsAnotherProgram(path, FileWith(40, "Rifle"), how);
    QTRY_VERIFY_WITH_TIMEOUT(BarShown(*f.Window), 3000);
    TDiskChangeBar *bar = f.Window->DiskChangeBar;
    QVERIFY(bar->Text->text().startsWith(QStringLiteral("gun.ent has been ")));
    // The offer leaves the window as it was: no question, nothing read.
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(FirstRow(*f.Window), QStringLiteral("Magazine capacity=30"));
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
    QVERIFY(!BarShown(*f.Window));
    WriteAsAnotherProgram(path, FileWith(50, "Rifle"), how);
    QTRY_VERIFY_WITH_TIMEOUT(BarShown(*f.Window), 3000);

    bar->ReloadButton->click();
    QVERIFY(!BarShown(*f.Window));
    QCOMPARE(FirstRow(*f.Window), QStringLiteral("Magazine capacity=50"));
    QCOMPARE(RootNode(*f.Window)->text(0), QStringLiteral("Rifle"));
    QVERIFY(f.Ui.Messages.isEmpty());
    // The file read again is watched again.
    WriteAsAnotherProgram(path, FileWith(60, "Rifle"), how);
    QTRY_VERIFY_WITH_TIMEOUT(BarShown(*f.Window), 3000);
}

// The editor's own save replaces the file: no offer follows it, and the
// watch goes on with the new file.
void TstReload::ownSaveIsNoChange()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    f.Start({path});
    SelectNode(*f.Window, RootNode(*f.Window));
    for (const QString &entry : {QStringLiteral("25"), QStringLiteral("26")}) {
        QVERIFY(CommitEdit(*f.Window, 0, entry));
        f.Window->SaveTriggered();
        QVERIFY(!f.Window->Document.Modified());
        LetWatchSettle();
        QVERIFY(!BarShown(*f.Window));
    }
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(ReadFileBytes(path), FileWith(26));

    WriteAsAnotherProgram(path, FileWith(40), Write::InPlace);
    QTRY_VERIFY_WITH_TIMEOUT(BarShown(*f.Window), 3000);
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
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    WriteAsAnotherProgram(path, FileWith(40, "Other"), Write::Rename);
    // Whether or not the watch has told yet: the save looks at the file itself.
    f.Ui.Answers.push_back(answer);
    f.Window->SaveTriggered();
    QCOMPARE(
        f.Ui.MessageTexts(),
        QStringList{QStringLiteral("gun.ent has been changed on the disk since it was read. Save over it anyway?")});
    QCOMPARE(f.Ui.Messages.first().Type, TMsgDlgType::mtWarning);
    QVERIFY(f.Ui.Messages.first().Buttons & mbDefaultNo);
    QCOMPARE(ReadFileBytes(path), answer == mrYes ? FileWith(25) : FileWith(40, "Other"));
    QCOMPARE(f.Window->Document.Modified(), answer != mrYes);

    // Saved over, the file is the editor's again: the next save asks nothing.
    f.Ui.Clear();
    f.Ui.Answers.push_back(mrYes);
    f.Window->SaveTriggered();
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
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(secret, path));
    f.Ui.Answers.push_back(mrYes);
    f.Window->SaveTriggered();
    QCOMPARE(
        f.Ui.MessageTexts(),
        (QStringList{QStringLiteral("gun.ent has been changed on the disk since it was read. Save over it anyway?"),
                     QStringLiteral("Could not write file!")}));
    QCOMPARE(ReadFileBytes(secret), QByteArray("root:x:0:0:root:/root:/bin/sh\n"));
    QVERIFY(QFileInfo(path).isSymLink());
    QVERIFY(f.Window->Document.Modified());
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
        SelectNode(*f.Window, RootNode(*f.Window));
        QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    }

    // A drag without a file is not taken.
    QMimeData text;
    text.setText(QStringLiteral("gun.ent"));
    QDragEnterEvent textEnter(QPoint(20, 80), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.Window.get(), &textEnter);
    QVERIFY(!textEnter.isAccepted());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dropped)});
    QDragEnterEvent enter(QPoint(20, 80), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.Window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 80), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.Window.get(), &drop);
    QVERIFY(drop.isAccepted());
    f.Ui.Answers.push_back(answer);
    // The question comes after the drop has returned.
    QVERIFY(f.Ui.Messages.isEmpty());
    QTRY_VERIFY(!f.Ui.Messages.isEmpty() || f.Window->Document.Path() == dropped);
    QCOMPARE(f.Ui.Messages.size(), edited ? 1 : 0);
    if (edited)
        QCOMPARE(f.Ui.Messages.first().Text, QStringLiteral("Save changes to gun.ent?"));
    QCOMPARE(f.Window->Document.Path(), opens ? dropped : first);
    QCOMPARE(RootNode(*f.Window)->text(0), opens ? QStringLiteral("Rifle") : QStringLiteral("Gun"));
    QCOMPARE(f.Window->Document.Modified(), !opens);
}

void TstReload::failedReloadKeepsDocument_data()
{
    QTest::addColumn<bool>("edited");  // edits made, and not saved when asked
    QTest::addColumn<Write>("how");
    QTest::addColumn<bool>("fromBar");
    QTest::newRow("cut short, Reload on the bar") << false << Write::InPlace << true;
    QTest::newRow("cut short, edits not saved") << true << Write::InPlace << false;
    QTest::newRow("replaced by a cut copy, edits not saved") << true << Write::Rename << true;
    QTest::newRow("removed, File > Reload") << true << Write::Remove << false;
}

// The document stays as it was, edits, their undo and the modified state
// included; the bar says the file could not be read, and Save writes the
// document back.
void TstReload::failedReloadKeepsDocument()
{
    QFETCH(bool, edited);
    QFETCH(Write, how);
    QFETCH(bool, fromBar);
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    f.Start({path});
    SelectNode(*f.Window, RootNode(*f.Window));
    if (edited)
        QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    SelectRow(*f.Window, 1);
    const QByteArray image = SerialiseArray(f.Window->Document.Tree());
    const QString caption = f.Window->windowTitle();

    const QByteArray other = FileWith(40);
    WriteAsAnotherProgram(path, other.left(other.size() - 5), how);
    f.Ui.Clear();
    if (edited)
        f.Ui.Answers.push_back(mrNo);
    // While the report is up the window repaints what it shows (an ASan
    // build tells a freed record).
    const QStringList rows = ListRows(*f.Window);
    QStringList rowsSeen;
    f.Ui.OnMessage = [&] {
        if (f.Ui.Beeps.value(f.Ui.Beeps.size() - 1) != TBeep::Error)
            return;
        rowsSeen = ListRows(*f.Window);
        f.Window->grab();
    };
    if (fromBar) {
        QTRY_VERIFY_WITH_TIMEOUT(BarShown(*f.Window), 3000);
        f.Window->DiskChangeBar->ReloadButton->click();
    } else {
        f.Window->ReloadAction->trigger();
    }
    QCOMPARE(rowsSeen, rows);
    QStringList messages{QStringLiteral("Not a valid entity file!")};
    if (edited)
        messages.prepend(QStringLiteral("Save changes to gun.ent?"));
    QCOMPARE(f.Ui.MessageTexts(), messages);
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), image);
    QCOMPARE(f.Window->Document.Modified(), edited);
    QCOMPARE(f.Window->UndoStack->count(), edited ? 1 : 0);
    QCOMPARE(f.Window->windowTitle(), caption);
    QCOMPARE(f.Window->Document.Path(), path);
    QVERIFY(f.Window->SaveAction->isEnabled());
    QCOMPARE(NodePath(f.Window->BlockTree->currentItem()), QStringLiteral("Gun"));
    QCOMPARE(ListRows(*f.Window),
             (QStringList{edited ? QStringLiteral("Magazine capacity=25") : QStringLiteral("Magazine capacity=30"),
                          QStringLiteral("Range=5")}));
    QCOMPARE(f.Window->SelectedRow(), 1);
    QVERIFY(BarShown(*f.Window));
    QCOMPARE(f.Window->DiskChangeBar->Text->text(),
             QStringLiteral("gun.ent could not be read again: the document is kept as it was."));
    QCOMPARE(f.Window->DiskChangeBar->ReloadButton->isHidden(), how == Write::Remove);

    // Saved back over the file another program has changed, after the question.
    f.Ui.Clear();
    f.Ui.Answers.push_back(mrYes);
    f.Window->SaveTriggered();
    QCOMPARE(f.Ui.Messages.size(), how == Write::Remove ? 0 : 1);
    QCOMPARE(ReadFileBytes(path), edited ? FileWith(25) : FileWith(30));
    QVERIFY(!f.Window->Document.Modified());
    QVERIFY(!BarShown(*f.Window));
}

void TstReload::reloadKeepsSelection_data()
{
    QTest::addColumn<QString>("node");  // selected before the reload
    QTest::addColumn<int>("row");  // -1: none
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("selected");
    const QByteArray noAuto = EntityBlock("Gun")
        + EshBlock(4,
                   IntProp("Count", 1) + IntProp("Dup", 1) + IntProp("Dup", 2)
                       + NestedProp("Mode", ModeBlock(IntProp("Speed", 4), 1)));
    const QByteArray noMode =
        EntityBlock("Gun") + EshBlock(3, IntProp("Count", 1) + IntProp("Dup", 1) + IntProp("Dup", 2));
    const QByteArray rowBefore = EntityBlock("Gun")
        + EshBlock(5,
                   IntProp("New", 0) + IntProp("Count", 1) + IntProp("Dup", 1) + IntProp("Dup", 8)
                       + NestedProp("Mode", ModeBlock(IntProp("Speed", 4) + BoolProp("Auto", true), 2)));
    QTest::newRow("row of a nested block") << u"Gun/Mode"_s << 0 << NestedGun(9) << u"Gun/Mode: Speed=9"_s;
    QTest::newRow("second of two namesakes, a row added before") << u"Gun"_s << 2 << rowBefore << u"Gun: Dup=8"_s;
    QTest::newRow("block without a row") << u"Gun/Mode"_s << -1 << NestedGun(9) << u"Gun/Mode"_s;
    QTest::newRow("row gone, its block kept") << u"Gun/Mode"_s << 1 << noAuto << u"Gun/Mode"_s;
    QTest::newRow("block gone") << u"Gun/Mode"_s << 0 << noMode << u"(none)"_s;
}

// The selected block and row are found again by their addresses.
void TstReload::reloadKeepsSelection()
{
    QFETCH(QString, node);
    QFETCH(int, row);
    QFETCH(QByteArray, after);
    QFETCH(QString, selected);
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), NestedGun());
    f.Start({path});
    SelectNode(*f.Window, NodeAt(*f.Window, node));
    if (row >= 0)
        SelectRow(*f.Window, row);
    WriteAsAnotherProgram(path, after, Write::InPlace);
    f.Window->ReloadAction->trigger();
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(SelectionShown(*f.Window), selected);
    if (row >= 0 && selected.contains(u':'))
        QCOMPARE(f.Window->PropertyNameText->text(), selected.section(u' ', 1).section(u'=', 0, 0));
}

void TstReload::dropThatDoesNotLoadChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("edited");
    QTest::newRow("not an entity file, with edits") << u"notes.txt"_s << QByteArray("plain text\n") << true;
    QTest::newRow("a cut entity file, with edits") << u"cut.ent"_s << FileWith(70).left(20) << true;
    QTest::newRow("not an entity file, no edits") << u"notes.ent"_s << QByteArray("plain text\n") << false;
}

// The dropped file is read before anything is asked: one that does not load
// is reported and leaves the document, edits and all.
void TstReload::dropThatDoesNotLoadChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, edited);
    EditorFixture f;
    const QString first = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    const QString dropped = f.Write(name, bytes);
    f.Start({first});
    SelectNode(*f.Window, RootNode(*f.Window));
    if (edited)
        QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    const QByteArray image = SerialiseArray(f.Window->Document.Tree());
    f.Ui.Clear();
    f.Ui.Answers.push_back(mrNo);
    QVERIFY(DropOnWindow(*f.Window, dropped));
    QCOMPARE(f.Ui.MessageTexts(), QStringList{QStringLiteral("Not a valid entity file!")});
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), image);
    QCOMPARE(f.Window->Document.Path(), first);
    QCOMPARE(f.Window->Document.Modified(), edited);
    QCOMPARE(f.Window->UndoStack->count(), edited ? 1 : 0);
    QVERIFY(f.Window->SaveAction->isEnabled());
    QCOMPARE(ListRows(*f.Window).value(0), edited ? u"Magazine capacity=25"_s : u"Magazine capacity=30"_s);
}

void TstReload::droppedJsonIsImported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");  // empty: imported
    QTest::newRow("an export") << u"rifle.json"_s << QByteArray() << QString();
    QTest::newRow("upper case name") << u"RIFLE.JSON"_s << QByteArray() << QString();
    QTest::newRow("not JSON") << u"bad.json"_s << QByteArray("[{\"name\": ]") << u"Could not import bad.json:\n"_s;
}

// A dropped .json goes through File > Import from JSON with that file: an
// undoable change of the open document, asking nothing; JSON that cannot be
// read is reported and changes nothing.
void TstReload::droppedJsonIsImported()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    EditorFixture f;
    const QString first = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    f.Start({first});
    // An export of another file, made by the editor itself.
    const QString rifle = f.Write(QStringLiteral("rifle.ent"), FileWith(70, "Rifle"));
    f.Open(rifle);
    f.Ui.SaveAnswers.push_back(f.Path(QStringLiteral("export.json")));
    f.Window->ExportJsonAction->trigger();
    const QByteArray exported = ReadFileBytes(f.Path(QStringLiteral("export.json")));
    QVERIFY(!exported.isEmpty());
    f.Open(first);
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    const QByteArray image = SerialiseArray(f.Window->Document.Tree());
    const QString dropped = f.Write(name, json.isEmpty() ? exported : json);

    f.Ui.Clear();
    f.Ui.Answers.push_back(mrNo);
    QVERIFY(DropOnWindow(*f.Window, dropped));
    QCOMPARE(f.Window->Document.Path(), first);
    QVERIFY(f.Window->Document.Modified());
    if (message.isEmpty()) {
        QVERIFY2(f.Ui.Messages.isEmpty(), qPrintable(f.Ui.MessageTexts().join(u'|')));
        QCOMPARE(SerialiseArray(f.Window->Document.Tree()), FileWith(70, "Rifle"));
        QCOMPARE(f.Window->UndoStack->count(), 2);
        QCOMPARE(f.Window->UndoAction->text(), QStringLiteral("&Undo Import from ") + name);
        f.Window->UndoAction->trigger();
    } else {
        QCOMPARE(f.Ui.Messages.size(), 1);
        QVERIFY2(f.Ui.Messages.first().Text.startsWith(message), qPrintable(f.Ui.Messages.first().Text));
        QCOMPARE(f.Window->UndoStack->count(), 1);
    }
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), image);
}

// Without a document there is nothing to import into: the window does not
// take the drag.
void TstReload::jsonDropNeedsADocument()
{
    EditorFixture f;
    f.Start();
    QVERIFY(!DropOnWindow(*f.Window, f.Write(QStringLiteral("gun.json"), QByteArray("[]"))));
    QVERIFY(f.Ui.Messages.isEmpty());
    QVERIFY(!f.Window->SaveAction->isEnabled());
    // An entity file still opens.
    QVERIFY(DropOnWindow(*f.Window, f.Write(QStringLiteral("gun.ent"), FileWith(30))));
    QCOMPARE(RootNode(*f.Window)->text(0), QStringLiteral("Gun"));
}

void TstReload::dropOfTheOpenFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("row");
    QTest::newRow("edits saved over it") << int(mrYes) << u"Magazine capacity=25"_s;
    QTest::newRow("edits dropped") << int(mrNo) << u"Magazine capacity=40"_s;
}

// The open file dropped on the window with edits: saved, the document is
// what the file now holds; dropped, it is the file as another program left it.
void TstReload::dropOfTheOpenFile()
{
    QFETCH(int, answer);
    QFETCH(QString, row);
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), FileWith(30));
    f.Start({path});
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    WriteAsAnotherProgram(path, FileWith(40), Write::InPlace);
    f.Ui.Clear();
    f.Ui.Answers = {answer, mrYes};  // then: save over the other program's change
    QVERIFY(DropOnWindow(*f.Window, path));
    QCOMPARE(f.Ui.Messages.first().Text, QStringLiteral("Save changes to gun.ent?"));
    QVERIFY(!f.Window->Document.Modified());
    QCOMPARE(ReadFileBytes(path), answer == mrYes ? FileWith(25) : FileWith(40));
    QCOMPARE(FirstRow(*f.Window), row);
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), ReadFileBytes(path));
}

KIVEE_GUI_TEST_MAIN(TstReload)
#include "tst_reload.moc"
