// The main window's start-up and document commands: open, save, save as,
// closing, with the platform's answers scripted.
#include "UiFixture.h"

#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "operations/Address.h"
#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/AboutDialog.h"
#include "ui/WindowList.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

using namespace kivee;
using namespace kivee::test;

namespace {

const QString StartCaption = QStringLiteral("Orv:Kiv Entities Editor v1.1b");
const QString NotValid = QStringLiteral("Not a valid entity file!");
const QString CouldNotWrite = QStringLiteral("Could not write file!");

QString CaptionFor(const QString &fileName)
{
    return fileName + QStringLiteral(" - Orv: KIV Entities Editor v1.1b");
}

QString ReadOnlyCaptionFor(const QString &fileName)
{
    return CaptionFor(fileName + QStringLiteral(" [read-only]"));
}

QByteArray FileA()
{
    return EntityBlock("alpha") + EshBlock(1, IntProp("A", 1));
}
QByteArray FileA99()
{
    return EntityBlock("alpha") + EshBlock(1, IntProp("A", 99));
}
QByteArray FileB()
{
    return EntityBlock("beta") + EshBlock(1, IntProp("B", 2));
}

// An edit as the dialog makes it: A's value becomes 99.
void EditA(MainWindow &w)
{
    w.Document.Tree().front().Children->front().Value = BytesFromWord(99);
    w.Document.SetModified(true);
}

// Replaces a file by a folder of the same name: saving to it fails, even as root.
void MakeUnwritable(const QString &path)
{
    QFile::remove(path);
    QDir().mkpath(path);
}

// An item's list, which ends with a plain property as the sample's does (a
// block right after a nested one would follow the nested list), and a block
// the reader does not know to put after it.
const QByteArray UnknownTail("<junk>\0trailing garbage bytes here", 34);
QByteArray ItemList()
{
    return EntityBlock("Item")
        + EshBlock(
               4,
               StrProp("Display Name", "Plasma Rifle")
                   + NestedProp("Mode[0]", EshBlock(2, BoolProp("Enable this mode", true) + IntProp("Spread (Arc)", 2)))
                   + IntProp("Magazine capacity", 10) + StrProp("Impact fx", "sound\\plasmahit.wav", 26));
}

// Every value of the tree by address: "ADDRESS [TYPE] = HEX".
QStringList ValuesByAddress(const TKIVArr &tree)
{
    QStringList out;
    ForEachAddress(tree, [&out](const QString &address, const TKIVRec &rec) {
        out.append(
            QStringLiteral("%1 [%2] = %3").arg(address).arg(rec.ValueType).arg(QString::fromLatin1(rec.Value.toHex())));
    });
    return out;
}

bool NoDocumentState(MainWindow &w)
{
    return w.BlockTree->topLevelItemCount() == 0 && !w.SaveAction->isEnabled() && !w.SaveAsAction->isEnabled()
        && !w.Document.Modified() && w.windowTitle() == StartCaption;
}

}  // namespace

class TstMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startWithoutArgument();
    void startWithFile_data();
    void startWithFile();
    void startWithUnreadableFile();
    void openWithoutEdits();
    void openWithUnsavedEdits_data();
    void openWithUnsavedEdits();
    void openWithUnsavedEditsSaveFails();
    void failedOpenLeavesNoDocument_data();
    void failedOpenLeavesNoDocument();
    void memoryFailureLeavesNoDocument();
    void relativePath_data();
    void relativePath();
    void save();
    void saveAs_data();
    void saveAs();
    void closing_data();
    void closing();
    void lossyFile_data();
    void lossyFile();
    void lossyWarningGoes();
    void saveKeepsWhatWasRead();
    void saveOverChangedValuesRefused_data();
    void saveOverChangedValuesRefused();
    void readOnlyFile_data();
    void readOnlyFile();
    void aboutBox();
};

void TstMainWindow::startWithoutArgument()
{
    EditorFixture f;
    f.Start();
    QCOMPARE(f.Window->windowTitle(), StartCaption);
    QCOMPARE(f.Window->BlockTree->topLevelItemCount(), 0);
    QCOMPARE(f.Window->PropertyView->model()->rowCount(), 0);
    QVERIFY(!f.Window->SaveAction->isEnabled());
    QVERIFY(!f.Window->SaveAsAction->isEnabled());
    QVERIFY(f.Window->OpenAction->isEnabled() && f.Window->ExitAction->isEnabled()
            && f.Window->AboutAction->isEnabled());
    QVERIFY(!f.Window->BlockNameCaption->isEnabled() && !f.Window->ObjectTypeCaption->isEnabled());
    QVERIFY(!f.Window->PropertyNameCaption->isEnabled() && !f.Window->PropertyTypeCaption->isEnabled());
    QVERIFY(!f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    // 811 wide where the screen holds it; a narrower screen (the offscreen
    // one is 800 wide) takes the width down to fit.
    const QRect available = f.Window->screen()->availableGeometry();
    if (available.width() >= 811 + 8)
        QCOMPARE(f.Window->width(), 811);
    else
        QVERIFY(available.contains(f.Window->frameGeometry()) && f.Window->width() > 671);
    QCOMPARE(f.Window->minimumSize(), QSize(671, 393));
    QVERIFY(f.Window->close());
    QCOMPARE(f.Ui.Log, QStringList{QStringLiteral("splash")});
}

void TstMainWindow::startWithFile_data()
{
    QTest::addColumn<bool>("secondArgument");
    QTest::newRow("one argument") << false;
    // The second names a file that cannot be read: it goes to a window of its
    // own, which reports it, and is not touched.
    QTest::newRow("two arguments") << true;
}

void TstMainWindow::startWithFile()
{
    QFETCH(bool, secondArgument);
    EditorFixture f;
    const QString path =
        f.Write(QStringLiteral("first.ent"), EntityBlock("abc") + EshBlock(1, NestedProp("N", EshBlock(0, {}))));
    QStringList args{path};
    if (secondArgument)
        args.append(f.Write(QStringLiteral("bad.ent"), "garbage"));
    f.Start(args);

    QStringList log{QStringLiteral("splash")};
    if (secondArgument) {
        log << QStringLiteral("beep:error") << QStringLiteral("message:") + NotValid;
        QTRY_COMPARE(f.Ui.Log, log);
        QCOMPARE(OpenMainWindows().size(), 2);
        std::unique_ptr<MainWindow> second(OpenMainWindows().constLast());
        QCOMPARE(second->windowTitle(), StartCaption);
        QCOMPARE(ReadFileBytes(args.last()), QByteArray("garbage"));
    }
    QCOMPARE(f.Ui.Log, log);
    QCOMPARE(f.Window->Document.Path(), path);
    QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("abc+[N]"));
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("first.ent")));
    QVERIFY(f.Window->BlockNameCaption->isEnabled());
    QVERIFY(f.Window->SaveAction->isEnabled() && f.Window->SaveAsAction->isEnabled());
    QVERIFY(!f.Window->Document.Modified());
    QVERIFY(!f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    // Nothing is listed until a node is selected.
    QVERIFY(f.Window->BlockTree->selectedItems().isEmpty());
    QCOMPARE(f.Window->PropertyView->model()->rowCount(), 0);
    QVERIFY(f.Window->BlockNameText->text().isEmpty());
}

void TstMainWindow::startWithUnreadableFile()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("bad.ent"), Header("<entity>", '2'));
    f.Start({path});
    // Reported after the splash has closed, not over it.
    QCOMPARE(
        f.Ui.Log,
        (QStringList{QStringLiteral("splash"), QStringLiteral("beep:error"), QStringLiteral("message:") + NotValid}));
    QVERIFY(NoDocumentState(*f.Window));
    QVERIFY(f.Window->close());
    QCOMPARE(f.Ui.Messages.size(), 1);
}

void TstMainWindow::openWithoutEdits()
{
    EditorFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileA());
    f.Start();

    // A cancelled dialog changes nothing.
    f.Window->OpenTriggered();
    QVERIFY(NoDocumentState(*f.Window));
    QCOMPARE(f.Ui.OpenRequests.size(), 1);
    const TFileDialog &dlg = f.Ui.OpenRequests.first();
    QCOMPARE(dlg.Title, QStringLiteral("Open Entity"));
    QCOMPARE(dlg.Filter, QStringLiteral("Entity files (*.ent) |*.ENT"));
    QCOMPARE(dlg.DefaultExt, QStringLiteral("ent"));
    QVERIFY(!dlg.OverwritePrompt);

    f.Open(a);
    QCOMPARE(f.Window->Document.Path(), a);
    QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("alpha+"));
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("a.ent")));
    QVERIFY(f.Window->SaveAction->isEnabled() && f.Window->SaveAsAction->isEnabled()
            && f.Window->BlockNameCaption->isEnabled());
    QVERIFY(!f.Window->Document.Modified());
    QCOMPARE(f.Ui.Messages.size(), 0);

    // A further open empties every view and label before the new tree shows.
    SelectNode(*f.Window, f.Window->BlockTree->topLevelItem(0));
    SelectRow(*f.Window, 0);
    QVERIFY(f.Window->PropertyNameCaption->isEnabled() && !f.Window->PropertyNameText->text().isEmpty()
            && f.Window->ObjectTypeCaption->isEnabled());
    f.Open(f.Write(QStringLiteral("b.ent"), FileB()));
    QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("beta+"));
    QCOMPARE(f.Window->PropertyView->model()->rowCount(), 0);
    for (QLabel *label : {f.Window->BlockNameText, f.Window->BlockHelpText, f.Window->PropertyNameText,
                          f.Window->PropertyTypeText, f.Window->PropertyHelpText})
        QVERIFY(label->text().isEmpty());
    QVERIFY(!f.Window->ObjectTypeCaption->isEnabled() && f.Window->ObjectTypeText->isHidden());
    QVERIFY(!f.Window->PropertyNameCaption->isEnabled() && !f.Window->PropertyTypeCaption->isEnabled());
    QVERIFY(f.Window->BlockNameCaption->isEnabled());
}

void TstMainWindow::openWithUnsavedEdits_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opensB");
    QTest::addColumn<bool>("savesA");
    QTest::newRow("Yes") << int(mrYes) << true << true;
    QTest::newRow("No") << int(mrNo) << true << false;
    QTest::newRow("Cancel") << int(mrCancel) << false << false;
}

void TstMainWindow::openWithUnsavedEdits()
{
    QFETCH(int, answer);
    QFETCH(bool, opensB);
    QFETCH(bool, savesA);
    EditorFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileA());
    const QString b = f.Write(QStringLiteral("b.ent"), FileB());
    f.Start({a});
    EditA(*f.Window);
    f.Ui.Log.clear();

    // Cancelling the dialog asks nothing.
    f.Window->OpenTriggered();
    QCOMPARE(f.Ui.Log, QStringList{QStringLiteral("open")});
    QVERIFY(f.Window->Document.Modified());

    f.Ui.Log.clear();
    f.Ui.Answers.push_back(answer);
    f.Open(b);
    // The dialog first, then the question about the open file.
    QCOMPARE(f.Ui.Log,
             (QStringList{QStringLiteral("open"), QStringLiteral("beep:warning"),
                          QStringLiteral("message:Save changes to a.ent?")}));
    const RecordedMessage &question = f.Ui.Messages.first();
    QCOMPARE(question.Type, TMsgDlgType::mtWarning);
    QCOMPARE(question.Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));

    const QByteArray savedA = FileA99();
    QCOMPARE(ReadFileBytes(a) == savedA, savesA);
    if (!savesA)
        QCOMPARE(ReadFileBytes(a), FileA());
    if (opensB) {
        QCOMPARE(f.Window->Document.Path(), b);
        QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("beta+"));
        QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("b.ent")));
        QVERIFY(!f.Window->Document.Modified());
    } else {
        QCOMPARE(f.Window->Document.Path(), a);
        QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("alpha+"));
        QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("a.ent")));
        QVERIFY(f.Window->Document.Modified());
    }
}

void TstMainWindow::openWithUnsavedEditsSaveFails()
{
    EditorFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileA());
    const QString b = f.Write(QStringLiteral("b.ent"), FileB());
    f.Start({a});
    EditA(*f.Window);
    MakeUnwritable(a);
    f.Ui.Log.clear();
    f.Ui.Answers.push_back(mrYes);
    f.Open(b);
    QCOMPARE(f.Ui.MessageTexts(), (QStringList{QStringLiteral("Save changes to a.ent?"), CouldNotWrite}));
    // The chosen file is not opened; everything stays as it was.
    QCOMPARE(f.Window->Document.Path(), a);
    QVERIFY(f.Window->Document.Modified());
    QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("alpha+"));
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("a.ent")));
    QCOMPARE(WordFromBytes(f.Window->Document.Tree().front().Children->front().Value), 99);
}

void TstMainWindow::failedOpenLeavesNoDocument_data()
{
    QTest::addColumn<QByteArray>("badFile");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    // Without edits the views are emptied before the load; after Yes or No
    // only after it, so the old tree is in view while the failure is shown.
    QTest::addColumn<bool>("treeShownAtMessage");
    const QByteArray truncated = FileB().chopped(3);
    QTest::newRow("no edits") << truncated << false << int(mrNone) << false;
    QTest::newRow("edits, Yes") << truncated << true << int(mrYes) << true;
    QTest::newRow("edits, No") << truncated << true << int(mrNo) << true;
    QTest::newRow("garbage") << QByteArray("garbage") << false << int(mrNone) << false;
    // Bytes that give no record at all are no entity file either.
    static const char picture[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0";
    QTest::newRow("picture renamed") << QByteArray(picture, sizeof picture - 1) << false << int(mrNone) << false;
}

void TstMainWindow::failedOpenLeavesNoDocument()
{
    QFETCH(QByteArray, badFile);
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, treeShownAtMessage);
    EditorFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileA());
    const QString bad = f.Write(QStringLiteral("bad.ent"), badFile);
    f.Start({a});
    if (edited) {
        EditA(*f.Window);
        f.Ui.Answers.push_back(answer);
    }
    SelectNode(*f.Window, f.Window->BlockTree->topLevelItem(0));
    SelectRow(*f.Window, 0);
    const QStringList rowsBefore = ListRows(*f.Window);
    const QString propertyBefore = f.Window->PropertyNameText->text() + u' ' + f.Window->PropertyTypeText->text();
    QCOMPARE(rowsBefore.size(), 1);
    // While the report is up the window repaints: whatever the views show
    // must still be there (an ASan build tells a freed record).
    QStringList rowsSeen{QStringLiteral("no report")};
    QString propertySeen;
    int treeNodesAtError = -1;
    f.Ui.OnMessage = [&] {
        if (f.Ui.Beeps.value(f.Ui.Beeps.size() - 1) != TBeep::Error)
            return;
        treeNodesAtError = f.Window->BlockTree->topLevelItemCount();
        rowsSeen = ListRows(*f.Window);
        QStringList labels;
        for (QLabel *label : f.Window->findChildren<QLabel *>())
            labels.append(label->text());
        propertySeen = f.Window->PropertyNameText->text() + u' ' + f.Window->PropertyTypeText->text();
        f.Window->grab();
    };
    f.Open(bad);
    const QStringList texts = f.Ui.MessageTexts();
    QCOMPARE(texts.value(texts.size() - 1), NotValid);
    QCOMPARE(treeNodesAtError > 0, treeShownAtMessage);
    QCOMPARE(rowsSeen, treeShownAtMessage ? rowsBefore : QStringList());
    QCOMPARE(propertySeen, treeShownAtMessage ? propertyBefore : QStringLiteral(" "));

    // No document: the emptied tree can be neither saved nor asked about.
    QVERIFY(NoDocumentState(*f.Window));
    QVERIFY(!f.Window->BlockNameCaption->isEnabled());
    QCOMPARE(f.Window->PropertyView->model()->rowCount(), 0);
    const int messages = f.Ui.Messages.size();
    QVERIFY(f.Window->close());
    QCOMPARE(f.Ui.Messages.size(), messages);
    QCOMPARE(ReadFileBytes(bad), badFile);
    QCOMPARE(ReadFileBytes(a) == FileA(), answer != mrYes);
}

// A file the reader has no memory for is a failed open like any other.
void TstMainWindow::memoryFailureLeavesNoDocument()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("The sanitizer's allocator ends the program on a request this large instead of failing it");
#endif
    // With the kernel's overcommit heuristic (0) or strict accounting (2) a
    // terabyte is refused; always overcommitting (1) would hand it out.
    if (!QByteArrayList{"0\n", "2\n"}.contains(ReadFileBytes(QStringLiteral("/proc/sys/vm/overcommit_memory"))))
        QSKIP("This system hands out any amount of memory");
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("a.ent"), FileA())});
    // A terabyte that takes no room on the disk: the reader asks for it whole.
    const QString huge = f.Write(QStringLiteral("huge.ent"), FileA());
    QFile file(huge);
    if (!file.resize(qint64(1) << 40))
        QSKIP("The file system holds no file this large");
    f.Open(huge);
    QCOMPARE(f.Ui.MessageTexts(), QStringList{QStringLiteral("Not enough memory to open ") + huge});
    QVERIFY(NoDocumentState(*f.Window));
    QVERIFY(f.Window->isVisible());
    // The window goes on working.
    f.Open(f.Path(QStringLiteral("a.ent")));
    QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("alpha+"));
}

void TstMainWindow::relativePath_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<QString>("name");
    QTest::newRow("command line") << false << QStringLiteral("work/types.ent");
    // The name stays the link's: it is not resolved.
    QTest::newRow("command line, link") << false << QStringLiteral("work/link.ent");
    QTest::newRow("open dialog") << true << QStringLiteral("work/types.ent");
}

// A relative name is taken from the folder the program started in, so Save
// As opens in the file's own folder.
void TstMainWindow::relativePath()
{
    QFETCH(bool, fromMenu);
    QFETCH(QString, name);
    EditorFixture f;
    QVERIFY(QDir(f.Dir.path()).mkpath(QStringLiteral("work")));
    f.Write(QStringLiteral("work/types.ent"), FileA());
    QVERIFY(QFile::link(f.Path(QStringLiteral("work/types.ent")), f.Path(QStringLiteral("work/link.ent"))));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(f.Dir.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    f.Start(fromMenu ? QStringList() : QStringList{name});
    if (fromMenu)
        f.Open(name);
    const QString absolute = QDir(QDir::currentPath()).filePath(name);
    QCOMPARE(f.Window->Document.Path(), absolute);
    QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("alpha+"));
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QFileInfo(name).fileName()));

    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    f.Window->SaveAsTriggered();
    QCOMPARE(f.Ui.SaveRequests.first().FileName, absolute);
}

void TstMainWindow::save()
{
    EditorFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileA());
    f.Start({a});
    EditA(*f.Window);
    const QString caption = f.Window->windowTitle();
    f.Window->SaveTriggered();
    QVERIFY(!f.Window->Document.Modified());
    QCOMPARE(ReadFileBytes(a), FileA99());
    QCOMPARE(f.Window->windowTitle(), caption);

    EditA(*f.Window);
    MakeUnwritable(a);
    f.Window->SaveTriggered();
    QCOMPARE(f.Ui.MessageTexts(), QStringList{CouldNotWrite});
    QVERIFY(f.Window->Document.Modified());
}

namespace {
enum SaveAsTarget { NewName, InMissingFolder, Fifo, Cancelled };
}

void TstMainWindow::saveAs_data()
{
    QTest::addColumn<int>("target");
    QTest::newRow("new name") << int(NewName);
    QTest::newRow("failing save, missing folder") << int(InMissingFolder);
    QTest::newRow("failing save, FIFO") << int(Fifo);
    QTest::newRow("cancelled") << int(Cancelled);
}

void TstMainWindow::saveAs()
{
    QFETCH(int, target);
    const bool cancel = target == Cancelled;
    const bool fails = target == InMissingFolder || target == Fifo;
    EditorFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileA());
    f.Start({a});
    EditA(*f.Window);
    QString chosen = f.Path(QStringLiteral("c.ent"));
    if (target == InMissingFolder)
        chosen = f.Path(QStringLiteral("missing/c.ent"));
    if (target == Fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    f.Ui.SaveAnswers.push_back(cancel ? QString() : chosen);
    f.Window->SaveAsTriggered();

    const TFileDialog &dlg = f.Ui.SaveRequests.first();
    QCOMPARE(dlg.FileName, a);  // preset with the full path
    QVERIFY(dlg.Title.isEmpty());
    QCOMPARE(dlg.Filter, QStringLiteral("Entity files|*.ENT"));
    QCOMPARE(dlg.DefaultExt, QStringLiteral("ent"));
    QVERIFY(dlg.OverwritePrompt);

    QCOMPARE(ReadFileBytes(a), FileA());
    if (cancel) {
        QCOMPARE(f.Window->Document.Path(), a);
        QVERIFY(f.Window->Document.Modified());
        QVERIFY(f.Ui.Messages.isEmpty());
        return;
    }
    if (fails) {
        // Only a save that succeeded gives the document the new name: the
        // caption and a later Save stay with the old one.
        QCOMPARE(f.Ui.MessageTexts(), QStringList{CouldNotWrite});
        QVERIFY(f.Window->Document.Modified());
        QCOMPARE(f.Window->Document.Path(), a);
        QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("a.ent")));
        f.Ui.Clear();
        f.Window->SaveTriggered();
        QVERIFY(f.Ui.Messages.isEmpty());
        QVERIFY(!f.Window->Document.Modified());
        QCOMPARE(ReadFileBytes(a), FileA99());
        QCOMPARE(QFileInfo(chosen).isFile(), false);
        return;
    }
    QCOMPARE(f.Window->Document.Path(), chosen);
    QVERIFY(!f.Window->Document.Modified());
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("c.ent")));
    QCOMPARE(ReadFileBytes(chosen), FileA99());
    // A later Save writes to the new file.
    f.Window->Document.Tree().front().Children->front().Value = BytesFromWord(5);
    f.Window->SaveTriggered();
    QCOMPARE(ReadFileBytes(chosen).right(4), I32(5));
    QCOMPARE(ReadFileBytes(a), FileA());
}

void TstMainWindow::closing_data()
{
    QTest::addColumn<bool>("viaExit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Cancel") << false << int(mrCancel) << false << false << false;
    QTest::newRow("No") << false << int(mrNo) << false << true << false;
    QTest::newRow("Yes") << false << int(mrYes) << false << true << true;
    QTest::newRow("Yes, save fails") << false << int(mrYes) << true << false << false;
    QTest::newRow("Exit, Cancel") << true << int(mrCancel) << false << false << false;
    QTest::newRow("Exit, Yes") << true << int(mrYes) << false << true << true;
}

void TstMainWindow::closing()
{
    QFETCH(bool, viaExit);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    EditorFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileA());
    f.Start({a});
    EditA(*f.Window);
    if (saveFails)
        MakeUnwritable(a);
    f.Ui.Log.clear();
    f.Ui.Answers.push_back(answer);
    if (viaExit)
        f.Window->ExitAction->trigger();
    else
        f.Window->close();
    QCOMPARE(f.Ui.Log.mid(0, 2),
             (QStringList{QStringLiteral("beep:warning"), QStringLiteral("message:Save changes to a.ent?")}));
    QCOMPARE(f.Window->isVisible(), !closes);
    if (!saveFails) {
        QCOMPARE(ReadFileBytes(a) == FileA99(), saved);
    } else {
        QCOMPARE(f.Ui.MessageTexts().last(), CouldNotWrite);
        QVERIFY(f.Window->Document.Modified());
    }
}

namespace {
enum LossyCommand { SaveIt, SaveAsOntoIt, CloseWithYes, OpenWithYes, SaveAsElsewhereThenOntoIt };
}

void TstMainWindow::lossyFile_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");  // to the question before rewriting, when it comes
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("Save, Yes") << int(SaveIt) << int(mrYes) << true << true;
    QTest::newRow("Save, No") << int(SaveIt) << int(mrNo) << true << false;
    QTest::newRow("Save As onto it, Yes") << int(SaveAsOntoIt) << int(mrYes) << true << true;
    QTest::newRow("Save As onto it, No") << int(SaveAsOntoIt) << int(mrNo) << true << false;
    QTest::newRow("closing, Yes") << int(CloseWithYes) << int(mrYes) << true << true;
    QTest::newRow("closing, No") << int(CloseWithYes) << int(mrNo) << true << false;
    QTest::newRow("open with edits, Yes") << int(OpenWithYes) << int(mrYes) << true << true;
    QTest::newRow("open with edits, No") << int(OpenWithYes) << int(mrNo) << true << false;
    // Saved elsewhere, the document no longer stands for the file it came from.
    QTest::newRow("Save As elsewhere, then onto it") << int(SaveAsElsewhereThenOntoIt) << int(mrNone) << false << true;
}

// A file with bytes the reader passes over: its warning, and the question
// before a save rewrites it.
void TstMainWindow::lossyFile()
{
    QFETCH(int, command);
    QFETCH(int, answer);
    QFETCH(bool, asks);
    QFETCH(bool, rewritten);
    EditorFixture f;
    // The reader stops at the unknown tag; what follows is never read.
    const QByteArray tail("junk\0more", 9);
    const QString a = f.Write(QStringLiteral("a.ent"), FileA() + tail);
    const QString b = f.Write(QStringLiteral("b.ent"), FileB());
    f.Start({a});
    QVERIFY(f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    QCOMPARE(f.Window->ImageWarningText->text(),
             QStringLiteral("Saving will change this file: %1 of its %2 bytes are not kept as they are.")
                 .arg(tail.size())
                 .arg(FileA().size() + tail.size()));
    EditA(*f.Window);
    f.Ui.Clear();
    if (answer != mrNone)
        f.Ui.Answers.push_back(answer);
    switch (command) {
    case SaveIt:
        f.Window->SaveTriggered();
        break;
    case SaveAsOntoIt:
        f.Ui.SaveAnswers.push_back(a);
        f.Window->SaveAsTriggered();
        break;
    case CloseWithYes:
        f.Ui.Answers.push_front(mrYes);
        f.Window->close();
        break;
    case OpenWithYes:
        f.Ui.Answers.push_front(mrYes);
        f.Open(b);
        break;
    case SaveAsElsewhereThenOntoIt:
        f.Ui.SaveAnswers.push_back(f.Path(QStringLiteral("c.ent")));
        f.Window->SaveAsTriggered();
        QCOMPARE(ReadFileBytes(f.Path(QStringLiteral("c.ent"))), FileA99());
        f.Ui.SaveAnswers.push_back(a);
        f.Window->SaveAsTriggered();
        break;
    }
    const QString question =
        QStringLiteral("Saving will rewrite a.ent and drop what the editor could not read. Save anyway?");
    QCOMPARE(f.Ui.MessageTexts().contains(question), asks);
    if (asks) {
        const qsizetype at = f.Ui.Log.indexOf(QStringLiteral("message:") + question);
        QCOMPARE(f.Ui.Log.value(at - 1), QStringLiteral("beep:warning"));
        const RecordedMessage &box = f.Ui.Messages.at(f.Ui.MessageTexts().indexOf(question));
        QCOMPARE(box.Type, TMsgDlgType::mtWarning);
        QCOMPARE(box.Buttons, TMsgDlgButtons(mbYes | mbNo | mbDefaultNo));
    }
    QCOMPARE(ReadFileBytes(a), rewritten ? FileA99() : FileA() + tail);

    if (!rewritten) {
        // Nothing saved and nothing else done either.
        QVERIFY(f.Window->Document.Modified());
        QVERIFY(f.Window->isVisible());
        QCOMPARE(f.Window->Document.Path(), a);
        QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("alpha+"));
        QVERIFY(f.Window->ImageWarning->isVisibleTo(f.Window.get()));
        return;
    }
    if (command == CloseWithYes) {
        QVERIFY(!f.Window->isVisible());
        return;
    }
    if (command == OpenWithYes) {
        QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("beta+"));
        QVERIFY(!f.Window->ImageWarning->isVisibleTo(f.Window.get()));
        return;
    }
    // Asked once only.
    const qsizetype messages = f.Ui.Messages.size();
    f.Window->Document.Tree().front().Children->front().Value = BytesFromWord(5);
    f.Window->SaveTriggered();
    QCOMPARE(f.Ui.Messages.size(), messages);
    QCOMPARE(ReadFileBytes(a).right(4), I32(5));
}

// The warning goes with the next open, failed or not, and a file that saves
// back as it is gets none.
void TstMainWindow::lossyWarningGoes()
{
    EditorFixture f;
    const QString lossy = f.Write(QStringLiteral("lossy.ent"), FileA() + QByteArray("junk\0", 5));
    f.Start({lossy});
    QVERIFY(f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    // The window still gives the focus to the tree first, as the system
    // does when it activates the window, not to the warning's close button.
    QWidget *first = f.Window.get();
    do
        first = first->nextInFocusChain();
    while (first != f.Window.get() && !(first->isVisibleTo(f.Window.get()) && (first->focusPolicy() & Qt::TabFocus)));
    QCOMPARE(first, f.Window->BlockTree);
    f.Open(f.Write(QStringLiteral("bad.ent"), "garbage"));
    QVERIFY(!f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    f.Open(lossy);
    QVERIFY(f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    f.Open(f.Write(QStringLiteral("a.ent"), FileA()));
    QVERIFY(!f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    QCOMPARE(f.Ui.MessageTexts(), QStringList{NotValid});
}

// A block the reader does not know after the item's list: the save drops it
// and keeps every value that was read.
void TstMainWindow::saveKeepsWhatWasRead()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("item.ent"), ItemList() + UnknownTail);
    f.Start({path});
    const QStringList read = ValuesByAddress(f.Window->Document.Tree());
    QCOMPARE(read.size(), 5);
    SelectNode(*f.Window, f.Window->BlockTree->topLevelItem(0));
    QVERIFY(ListRows(*f.Window).contains(QStringLiteral("Display Name=Plasma Rifle")));
    QVERIFY(f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    QCOMPARE(f.Window->ImageWarningText->text(),
             QStringLiteral("Saving will change this file: 34 of its %1 bytes are not kept as they are.")
                 .arg(ItemList().size() + UnknownTail.size()));

    f.Ui.Answers.push_back(mrYes);
    f.Window->SaveTriggered();
    QCOMPARE(f.Ui.MessageTexts(),
             QStringList{
                 QStringLiteral("Saving will rewrite item.ent and drop what the editor could not read. Save anyway?")});
    QCOMPARE(ReadFileBytes(path), ItemList());
    QVERIFY(!f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    f.Open(path);
    QCOMPARE(ValuesByAddress(f.Window->Document.Tree()), read);
    QVERIFY(!f.Window->ImageWarning->isVisibleTo(f.Window.get()));
}

void TstMainWindow::saveOverChangedValuesRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("changed");  // as the bar and the refusal name them
    // A known block after the list hangs below its first property, which
    // cannot hold both its value and the block.
    QTest::newRow("text before a following block")
        << ItemList() + EshBlock(1, IntProp("Hidden", 3)) << QStringLiteral("Display Name");
    QTest::newRow("number before a following block")
        << EntityBlock("Item") + EshBlock(2, IntProp("A", 1) + IntProp("B", 2)) + EshBlock(1, IntProp("c", 3))
        << QStringLiteral("A");
    QTest::newRow("number before a following block, nested") << EntityBlock("Item")
            + EshBlock(2,
                       NestedProp("N", EshBlock(2, IntProp("A", 1) + IntProp("B", 2)) + EshBlock(1, IntProp("b", 3)))
                           + IntProp("Z", 4)) << QStringLiteral("N/A");
}

// Where a save cannot keep what was read, a save over the file is refused
// by name; Save As writes the repaired file elsewhere.
void TstMainWindow::saveOverChangedValuesRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, changed);
    EditorFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), file);
    f.Start({a});
    QVERIFY(f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    QVERIFY2(f.Window->ImageWarningText->text().endsWith(
                 QStringLiteral(" Values read from it would change: %1. It can be saved only under another name.")
                     .arg(changed)),
             qPrintable(f.Window->ImageWarningText->text()));
    const QString refusal = QStringLiteral("Saving over a.ent would change values the editor read from it: %1. "
                                           "Use Save As to write the repaired file under another name.")
                                .arg(changed);
    EditA(*f.Window);
    // Save, Save As onto it and the Yes when closing are all refused.
    for (int round = 0; round < 3; ++round) {
        f.Ui.Clear();
        if (round == 0) {
            f.Window->SaveTriggered();
        } else if (round == 1) {
            f.Ui.SaveAnswers.push_back(a);
            f.Window->SaveAsTriggered();
        } else {
            f.Ui.Answers.push_back(mrYes);
            QVERIFY(!f.Window->close());
            f.Ui.Messages.removeFirst();  // the question
        }
        QCOMPARE(f.Ui.MessageTexts(), QStringList{refusal});
        QCOMPARE(f.Ui.Messages.first().Type, TMsgDlgType::mtWarning);
        QCOMPARE(f.Ui.Beeps.last(), TBeep::Warning);
        QCOMPARE(ReadFileBytes(a), file);
        QVERIFY(f.Window->Document.Modified());
        QCOMPARE(f.Window->Document.Path(), a);
    }

    // The bar closes; the refusal stays.
    f.Window->ImageWarningClose->click();
    QVERIFY(!f.Window->ImageWarning->isVisibleTo(f.Window.get()));
    f.Ui.Clear();
    f.Window->SaveTriggered();
    QCOMPARE(f.Ui.MessageTexts(), QStringList{refusal});

    // The repaired file, elsewhere.
    const QString c = f.Path(QStringLiteral("c.ent"));
    f.Ui.Clear();
    f.Ui.SaveAnswers.push_back(c);
    f.Window->SaveAsTriggered();
    QVERIFY(f.Ui.Messages.isEmpty());
    QVERIFY(!f.Window->Document.Modified());
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("c.ent")));
    QCOMPARE(ReadFileBytes(c), SerialiseArray(f.Window->Document.Tree()));
    QCOMPARE(ReadFileBytes(a), file);
}

void TstMainWindow::readOnlyFile_data()
{
    QTest::addColumn<bool>("viaClose");  // the save comes from Yes to the question when closing
    QTest::newRow("Save") << false;
    QTest::newRow("Yes when closing") << true;
}

// A file the editor may not write opens for viewing; saving it asks for
// another name, as Save As does.
void TstMainWindow::readOnlyFile()
{
    QFETCH(bool, viaClose);
    EditorFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileA());
    // Root writes any file its mode forbids, but not an immutable one.
    InodeFlag locked(a, FS_IMMUTABLE_FL);
    if (!locked.Set)
        QSKIP("the file system has no immutable flag");
    f.Start({a});
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("alpha+"));
    QCOMPARE(f.Window->windowTitle(), ReadOnlyCaptionFor(QStringLiteral("a.ent")));
    QVERIFY(f.Window->SaveAction->isEnabled());
    EditA(*f.Window);

    // A cancelled dialog saves nothing.
    f.Window->SaveTriggered();
    QCOMPARE(f.Ui.SaveRequests.size(), 1);
    QCOMPARE(f.Ui.SaveRequests.first().FileName, a);
    QVERIFY(f.Window->Document.Modified());
    QCOMPARE(f.Window->windowTitle(), ReadOnlyCaptionFor(QStringLiteral("a.ent")));

    const QString c = f.Path(QStringLiteral("c.ent"));
    f.Ui.SaveAnswers.push_back(c);
    if (viaClose) {
        f.Ui.Answers.push_back(mrYes);
        QVERIFY(f.Window->close());
        QCOMPARE(ReadFileBytes(c), FileA99());
        return;
    }
    f.Window->SaveTriggered();
    QCOMPARE(f.Ui.SaveRequests.size(), 2);
    QVERIFY(f.Ui.Messages.isEmpty());
    QVERIFY(!f.Window->Document.Modified());
    QCOMPARE(ReadFileBytes(c), FileA99());
    QCOMPARE(ReadFileBytes(a), FileA());
    QCOMPARE(f.Window->Document.Path(), c);
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("c.ent")));
    // The new file is written by Save itself.
    f.Window->Document.Tree().front().Children->front().Value = BytesFromWord(5);
    f.Window->SaveTriggered();
    QCOMPARE(f.Ui.SaveRequests.size(), 2);
    QCOMPARE(ReadFileBytes(c).right(4), I32(5));

    // Opened again, the read-only file says so again; a writable one does not.
    f.Open(a);
    QCOMPARE(f.Window->windowTitle(), ReadOnlyCaptionFor(QStringLiteral("a.ent")));
    f.Open(c);
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("c.ent")));
}

void TstMainWindow::aboutBox()
{
    EditorFixture f;
    f.Start();
    for (int round = 0; round < 2; ++round) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = f.Window->About->isVisible();
            // Escape does nothing (there is no cancel button); OK, then Enter, close it.
            QTest::keyClick(f.Window->About, Qt::Key_Escape);
            if (!f.Window->About->isVisible())
                return;
            if (round == 0)
                f.Window->About->OKButton->click();
            else
                QTest::keyClick(f.Window->About, Qt::Key_Return);
        });
        f.Window->AboutTriggered();
        QVERIFY(shown);
        QCOMPARE(f.Window->About->result(), int(QDialog::Accepted));
        QVERIFY(!f.Window->About->isVisible());
        QCOMPARE(f.Window->About->windowTitle(), QStringLiteral("About KivEE"));
        QCOMPARE(f.Window->About->ProductName->text(), QStringLiteral("KivEE"));
        QCOMPARE(f.Window->About->TitleLabel->text(), QStringLiteral("Orv:KIV Entities Editor v1.1b"));
        QCOMPARE(f.Window->About->ProgramIcon->pixmap().toImage(), f.Window->Splash->Picture->pixmap().toImage());
        QCOMPARE(f.Window->About->ProgramIcon->width(), 137);
    }
}

KIVEE_GUI_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
