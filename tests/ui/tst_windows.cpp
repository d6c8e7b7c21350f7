// Several main windows: files from the command line, New Window, Close, Exit
// over every window, and a file open in one window raised rather than opened
// again.
#include "UiFixture.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "support/OffscreenScreen.h"
#include "ui/DiskChangeBar.h"
#include "ui/FileDrop.h"
#include "ui/WindowList.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <unistd.h>

using namespace kivee;
using namespace kivee::test;

namespace {

const QString StartCaption = QStringLiteral("Orv:Kiv Entities Editor v1.1b");

QString CaptionFor(const QString &fileName)
{
    return fileName + QStringLiteral(" - Orv: KIV Entities Editor v1.1b");
}

QByteArray FileWith(qint32 value)
{
    return EntityBlock("alpha") + EshBlock(1, IntProp("A", value));
}

// An edit as the dialog makes it: A's value becomes 99.
void EditA(MainWindow &w)
{
    w.Document.Tree().front().Children->front().Value = BytesFromWord(99);
    w.Document.SetModified(true);
}

QStringList Names(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *name : names)
        out.append(QLatin1String(name));
    return out;
}

QString SaveQuestion(const QString &fileName)
{
    return QStringLiteral("Save changes to ") + fileName + u'?';
}

// Counts the splash screens shown, whichever window they belong to.
class SplashCounter : public QObject {
public:
    int Shown = 0;
    SplashCounter() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<SplashScreen *>(watched))
            ++Shown;
        return false;
    }
};

// The editor fixture, whose window is the first; the windows made from it
// go with it.
struct WindowsFixture : EditorFixture {
    SplashCounter Splashes;

    // The open windows other than the fixture's, in the order they were made.
    QList<MainWindow *> Others() const
    {
        QList<MainWindow *> others = OpenMainWindows();
        others.removeAll(Window.get());
        return others;
    }

    // The window made from the fixture's for `path`, once it has opened it.
    MainWindow *OpenInNewWindow(const QString &path)
    {
        const qsizetype before = Others().size();
        OpenFilesInWindows({path}, Window.get());
        if (Others().size() != before + 1)
            return nullptr;
        MainWindow *window = Others().constLast();
        if (!QTest::qWaitFor([&] { return window->HasFile(); }, 2500))
            return nullptr;
        return window;
    }

    ~WindowsFixture()
    {
        for (MainWindow *window : Others()) {
            window->Document.SetModified(false);
            delete window;
        }
        // Closed windows go on their deferred delete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Lets a closed window's deferred delete run; true when it went.
bool Deleted(const QPointer<MainWindow> &window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}

}  // namespace

class TstWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandLineFiles_data();
    void commandLineFiles();
    void newWindow();
    void fileMenuItems();
    void closeWindow_data();
    void closeWindow();
    void exitClosesEveryWindow_data();
    void exitClosesEveryWindow();
    void openFileOpenElsewhere_data();
    void openFileOpenElsewhere();
    void saveAsOntoFileOpenElsewhere_data();
    void saveAsOntoFileOpenElsewhere();
};

void TstWindows::commandLineFiles_data()
{
    QTest::addColumn<QStringList>("args");
    // The file each window shows, the fixture's first.
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("one file") << Names({"a.ent"}) << Names({"a.ent"});
    QTest::newRow("two files") << Names({"a.ent", "b.ent"}) << Names({"a.ent", "b.ent"});
    QTest::newRow("three files") << Names({"a.ent", "b.ent", "c.ent"}) << Names({"a.ent", "b.ent", "c.ent"});
    QTest::newRow("a file twice") << Names({"a.ent", "b.ent", "a.ent"}) << Names({"a.ent", "b.ent"});
    QTest::newRow("a link to an open file") << Names({"a.ent", "link.ent"}) << Names({"a.ent"});
}

void TstWindows::commandLineFiles()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, shown);
    WindowsFixture f;
    for (const char *name : {"a.ent", "b.ent", "c.ent"})
        f.Write(QLatin1String(name), FileWith(1));
    QVERIFY(QFile::link(f.Path(QStringLiteral("a.ent")), f.Path(QStringLiteral("link.ent"))));
    QStringList paths;
    for (const QString &arg : args)
        paths.append(f.Path(arg));

    f.Start(paths);
    QTRY_COMPARE(f.Others().size(), shown.size() - 1);
    QStringList captions;
    for (MainWindow *window : OpenMainWindows())
        QVERIFY(QTest::qWaitFor([&] { return window->HasFile(); }, 2500));
    for (MainWindow *window : OpenMainWindows())
        captions.append(window->windowTitle());
    QStringList expected;
    for (const QString &name : shown)
        expected.append(CaptionFor(name));
    QCOMPARE(captions, expected);
    // One splash, at the start; every window the size the first has, each a
    // step below and right of the one before it.
    QCOMPARE(f.Splashes.Shown, 1);
    // The size at start where the screen holds it (the offscreen screen may be narrower).
    if (f.Window->screen()->availableGeometry().width() >= 811 + 8)
        QCOMPARE(f.Window->size(), QSize(811, 537));
    QPoint previous = f.Window->pos();
    for (MainWindow *window : f.Others()) {
        QCOMPARE(window->size(), f.Window->size());
        QVERIFY(window->pos().x() > previous.x() && window->pos().y() > previous.y());
        previous = window->pos();
    }
    QVERIFY(f.Ui.Messages.isEmpty());
}

void TstWindows::newWindow()
{
    WindowsFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileWith(1));
    f.Start({a});
    EditA(*f.Window);

    // Ctrl+N in the window.
    QTest::keyClick(f.Window.get(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.Others().size(), 1);
    MainWindow *other = f.Others().constFirst();
    // Empty, as the program starts without a file, and no splash.
    QTRY_COMPARE(QApplication::activeWindow(), other);
    QCOMPARE(other->windowTitle(), StartCaption);
    QVERIFY(!other->HasFile() && other->Document.Tree().empty() && !other->Document.Modified());
    QVERIFY(!other->SaveAction->isEnabled() && !other->SaveAsAction->isEnabled());
    QCOMPARE(other->BlockTree->topLevelItemCount(), 0);
    QCOMPARE(f.Splashes.Shown, 1);
    // Its own document, undo stack and dialogs; the first window keeps its edits.
    QVERIFY(other->UndoStack != f.Window->UndoStack && other->Editor != f.Window->Editor
            && other->CompareDock != f.Window->CompareDock);
    QVERIFY(f.Window->Document.Modified());
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("a.ent")));

    // A file opened in it stays in it.
    const QString b = f.Write(QStringLiteral("b.ent"), FileWith(2));
    f.Ui.OpenAnswers.push_back(b);
    other->OpenTriggered();
    QCOMPARE(other->windowTitle(), CaptionFor(QStringLiteral("b.ent")));
    QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("a.ent")));
    QVERIFY(f.Ui.Messages.isEmpty());
}

void TstWindows::fileMenuItems()
{
    WindowsFixture f;
    f.Start();
    const QList<QAction *> items = f.Window->FileMenu->actions();
    const auto at = [&](QAction *action) { return items.indexOf(action); };
    QCOMPARE(f.Window->NewWindowAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QCOMPARE(f.Window->CloseAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
    // After the items there were, before the separator above Exit.
    QVERIFY(at(f.Window->SaveAsAction) < at(f.Window->NewWindowAction));
    QCOMPARE(at(f.Window->CloseAction), at(f.Window->NewWindowAction) + 1);
    QVERIFY(at(f.Window->CloseAction) < at(f.Window->ExitSeparator));
    QCOMPARE(at(f.Window->ExitAction), at(f.Window->ExitSeparator) + 1);
    QVERIFY(f.Window->NewWindowAction->isEnabled() && f.Window->CloseAction->isEnabled());
}

void TstWindows::closeWindow_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<qint32>("saved");  // A's value in the file afterwards
    QTest::newRow("no edits") << false << int(mrOk) << true << 2;
    QTest::newRow("yes saves") << true << int(mrYes) << true << 99;
    QTest::newRow("no discards") << true << int(mrNo) << true << 2;
    QTest::newRow("cancel keeps") << true << int(mrCancel) << false << 2;
}

void TstWindows::closeWindow()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(qint32, saved);
    WindowsFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileWith(1));
    const QString b = f.Write(QStringLiteral("b.ent"), FileWith(2));
    f.Start({a});
    EditA(*f.Window);
    QPointer<MainWindow> other = f.OpenInNewWindow(b);
    QVERIFY(other);
    if (edited)
        EditA(*other);
    f.Ui.Answers.push_back(answer);

    // Ctrl+W in the second window.
    other->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), other.data());
    QTest::keyClick(other.data(), Qt::Key_W, Qt::ControlModifier);

    const QStringList asked = edited ? QStringList{SaveQuestion(QStringLiteral("b.ent"))} : QStringList();
    QCOMPARE(f.Ui.MessageTexts(), asked);
    if (edited)
        QCOMPARE(f.Ui.Messages.constFirst().Buttons, mbYes | mbNo | mbCancel);
    QCOMPARE(ReadFileBytes(b), FileWith(saved));
    if (closes) {
        QVERIFY(Deleted(other));
    } else {
        QVERIFY(!Deleted(other));
        QVERIFY(other->isVisible() && other->Document.Modified());
    }
    // The other window is untouched, its edits asked about by nobody.
    QVERIFY(f.Window->isVisible() && f.Window->Document.Modified());
    QCOMPARE(ReadFileBytes(a), FileWith(1));
}

void TstWindows::exitClosesEveryWindow_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("asked");
    // Which of A (the first, clean), B (edited) and C (edited, where Exit is
    // chosen) stay open.
    QTest::addColumn<QList<bool>>("open");
    QTest::addColumn<QList<qint32>>("saved");  // A's value in b.ent and c.ent afterwards
    const QString b = SaveQuestion(QStringLiteral("b.ent"));
    const QString c = SaveQuestion(QStringLiteral("c.ent"));
    // The window Exit is chosen in is asked first, then the others in order.
    QTest::newRow("yes, yes") << QList<int>{mrYes, mrYes} << QStringList{c, b} << QList<bool>{false, false, false}
                              << QList<qint32>{99, 99};
    QTest::newRow("yes, no") << QList<int>{mrYes, mrNo} << QStringList{c, b} << QList<bool>{false, false, false}
                             << QList<qint32>{2, 99};
    // The window answered already has closed; the one cancelled stays, and
    // so does the clean one: windows without questions close last.
    QTest::newRow("yes, cancel") << QList<int>{mrYes, mrCancel} << QStringList{c, b} << QList<bool>{true, true, false}
                                 << QList<qint32>{2, 99};
    QTest::newRow("no, cancel") << QList<int>{mrNo, mrCancel} << QStringList{c, b} << QList<bool>{true, true, false}
                                << QList<qint32>{2, 3};
    QTest::newRow("cancel") << QList<int>{mrCancel} << QStringList{c} << QList<bool>{true, true, true}
                            << QList<qint32>{2, 3};
}

void TstWindows::exitClosesEveryWindow()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, asked);
    QFETCH(QList<bool>, open);
    QFETCH(QList<qint32>, saved);
    WindowsFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileWith(1));
    const QString b = f.Write(QStringLiteral("b.ent"), FileWith(2));
    const QString c = f.Write(QStringLiteral("c.ent"), FileWith(3));
    f.Start({a});
    QPointer<MainWindow> windowB = f.OpenInNewWindow(b);
    QPointer<MainWindow> windowC = f.OpenInNewWindow(c);
    QVERIFY(windowB && windowC);
    EditA(*windowB);
    EditA(*windowC);
    f.Ui.Answers.assign(answers.begin(), answers.end());

    windowC->ExitAction->trigger();

    QCOMPARE(f.Ui.MessageTexts(), asked);
    QCOMPARE(f.Window->isVisible(), open[0]);
    QCOMPARE(!Deleted(windowB), open[1]);
    QCOMPARE(!Deleted(windowC), open[2]);
    QCOMPARE(ReadFileBytes(a), FileWith(1));
    QCOMPARE(ReadFileBytes(b), FileWith(saved[0]));
    QCOMPARE(ReadFileBytes(c), FileWith(saved[1]));
    // A window left open keeps its edits.
    if (open[1])
        QVERIFY(windowB->Document.Modified());
    if (open[2])
        QVERIFY(windowC->Document.Modified());
}

void TstWindows::openFileOpenElsewhere_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("raises");
    for (const char *how : {"open", "drop", "command line"}) {
        QTest::addRow("%s, same name", how) << QString::fromLatin1(how) << QStringLiteral("a.ent") << true;
        QTest::addRow("%s, another spelling", how)
            << QString::fromLatin1(how) << QStringLiteral("sub/../a.ent") << true;
        QTest::addRow("%s, symbolic link", how) << QString::fromLatin1(how) << QStringLiteral("link.ent") << true;
        QTest::addRow("%s, hard link", how) << QString::fromLatin1(how) << QStringLiteral("hard.ent") << true;
        QTest::addRow("%s, a copy", how) << QString::fromLatin1(how) << QStringLiteral("copy.ent") << false;
    }
}

void TstWindows::openFileOpenElsewhere()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(bool, raises);
    WindowsFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileWith(1));
    f.Write(QStringLiteral("copy.ent"), FileWith(1));
    QVERIFY(QDir(f.Dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(a, f.Path(QStringLiteral("link.ent"))));
    QCOMPARE(
        ::link(QFile::encodeName(a).constData(), QFile::encodeName(f.Path(QStringLiteral("hard.ent"))).constData()), 0);
    f.Start({a});
    EditA(*f.Window);
    // An empty window, active, where the file is opened.
    f.Window->NewWindowAction->trigger();
    QCOMPARE(f.Others().size(), 1);
    MainWindow *other = f.Others().constFirst();
    QTRY_COMPARE(QApplication::activeWindow(), other);

    const QString path = f.Path(name);
    if (how == QLatin1String("open")) {
        f.Ui.OpenAnswers.push_back(path);
        other->OpenTriggered();
    } else if (how == QLatin1String("drop")) {
        Q_EMIT other->findChild<TFileDrop *>()->Dropped(path);
    } else {
        OpenFilesInWindows({path}, other);
    }

    QVERIFY(f.Ui.Messages.isEmpty());
    if (raises) {
        QTRY_COMPARE(QApplication::activeWindow(), f.Window.get());
        QCOMPARE(f.Others(), QList<MainWindow *>{other});
        QCOMPARE(other->windowTitle(), StartCaption);
        QVERIFY(!other->HasFile());
        // The window with the file keeps it as it was, edits and all.
        QVERIFY(f.Window->Document.Modified());
        QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("a.ent")));
    } else {
        // A copy is another file: it opens, in the empty window or in a new one.
        MainWindow *opened = how == QLatin1String("command line") ? f.Others().value(1) : other;
        QVERIFY(opened);
        QTRY_COMPARE(opened->windowTitle(), CaptionFor(QStringLiteral("copy.ent")));
    }
}

void TstWindows::saveAsOntoFileOpenElsewhere_data()
{
    QTest::addColumn<bool>("otherEdited");
    QTest::addColumn<int>("answer");
    QTest::newRow("yes closes that window") << false << int(mrYes);
    QTest::newRow("yes, its edits lost") << true << int(mrYes);
    QTest::newRow("no reloads that window, this one closes") << false << int(mrNo);
    QTest::newRow("no, its edits lost") << true << int(mrNo);
    QTest::newRow("cancel saves nothing") << true << int(mrCancel);
}

// Save As onto a file another window has open names that window in its
// question; after the save one window holds the file: that window closes,
// or it reads the saved file and this one closes. Cancel writes nothing.
void TstWindows::saveAsOntoFileOpenElsewhere()
{
    QFETCH(bool, otherEdited);
    QFETCH(int, answer);
    WindowsFixture f;
    const QString a = f.Write(QStringLiteral("a.ent"), FileWith(1));
    const QString b = f.Write(QStringLiteral("b.ent"), FileWith(2));
    f.Start({a});
    EditA(*f.Window);
    QPointer<MainWindow> other = f.OpenInNewWindow(b);
    QVERIFY(other);
    if (otherEdited) {
        other->Document.Tree().front().Children->front().Value = BytesFromWord(50);
        other->Document.SetModified(true);
    }
    f.Ui.Clear();
    f.Ui.SaveAnswers.push_back(b);
    f.Ui.Answers.push_back(answer);

    f.Window->SaveAsAction->trigger();

    const QString edits = otherEdited ? QStringLiteral(", with unsaved edits that would be lost") : QString();
    QCOMPARE(f.Ui.MessageTexts(),
             QStringList{QStringLiteral("b.ent is open in another window, \"") + CaptionFor(QStringLiteral("b.ent"))
                         + u'"' + edits
                         + QStringLiteral(". Save over it?\nYes closes that window; No shows the saved file there "
                                          "and closes this one.")});
    QCOMPARE(f.Ui.Messages.constFirst().Buttons, mbYes | mbNo | mbCancel);
    QCOMPARE(ReadFileBytes(a), FileWith(1));
    if (answer == mrCancel) {
        QCOMPARE(ReadFileBytes(b), FileWith(2));
        QVERIFY(f.Window->Document.Modified());
        QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("a.ent")));
        QVERIFY(!Deleted(other));
        QVERIFY(other->isVisible() && other->Document.Modified());
        return;
    }
    QCOMPARE(ReadFileBytes(b), FileWith(99));
    if (answer == mrYes) {
        QVERIFY(Deleted(other));
        QVERIFY(f.Window->isVisible());
        QVERIFY(!f.Window->Document.Modified());
        QCOMPARE(f.Window->windowTitle(), CaptionFor(QStringLiteral("b.ent")));
        QCOMPARE(f.Others(), QList<MainWindow *>());
    } else {
        QTRY_VERIFY(!f.Window->isVisible());
        QVERIFY(!Deleted(other));
        QCOMPARE(OpenMainWindows(), QList<MainWindow *>{other.data()});
        QVERIFY(!other->Document.Modified());
        QCOMPARE(other->Document.Tree().front().Children->front().Value, BytesFromWord(99));
        SelectNode(*other, other->BlockTree->topLevelItem(0));
        QCOMPARE(ListRows(*other), QStringList{QStringLiteral("A=99")});
        // Its own reload, not another program's change: no bar comes later.
        QTest::qWait(400);
        QVERIFY(other->DiskChangeBar->isHidden());
    }
    // Nothing else was asked: no window closed with a question about its edits.
    QCOMPARE(f.Ui.Messages.size(), 1);
}

// Room for a few windows each a step below and right of the one before.
QTEST_MAIN_WRAPPER(TstWindows, ::kivee::test::UseOffscreenScreen(QSize(1280, 1024)); QTEST_MAIN_SETUP())
#include "tst_windows.moc"
