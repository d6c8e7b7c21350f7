// The editor's platform layer with real Qt dialogs, driven by a timer that
// acts on whatever modal window is up.
#include "platform/gui/QtPlatformUi.h"
#include "support/GuiTestMain.h"
#include "support/TestFiles.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace kivee;
using kivee::test::WriteFileBytes;

namespace {

// Runs `act` once on the first modal widget that shows up.
class ModalActor {
public:
    // Polls every 10 ms for a visible active modal widget. It must be built before the blocking
    // call, because the dialog's own event loop is what fires the timer. Destroying the actor
    // destroys the timer, so an actor that never saw a box stops acting once its test returns.
    explicit ModalActor(std::function<void(QWidget *)> act) : Act(std::move(act))
    {
        Poll.setInterval(10);
        // The timer stops before `Act` runs because actions such as `keyClick`, `processEvents` or
        // `QTRY_VERIFY` spin the event loop. A live timer would then fire again and act a second
        // time on the same box.
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
                Poll.stop();
                Act(w);
            }
        });
        Poll.start();
    }

private:
    // Gets the modal widget itself, so a test can cast it to the dialog type it expects and read
    // or drive it.
    std::function<void(QWidget *)> Act;
    QTimer Poll;
};

// "Mode[0]/Mode[1]/…/Mode[count-1]", as the address of a record nested `count` deep.
QString DeepAddress(int count)
{
    // A count of 0 gives an empty string, and 3 gives "Mode[0]/Mode[1]/Mode[2]".
    QStringList steps;
    for (int i = 0; i < count; ++i)
        steps.append(QStringLiteral("Mode[%1]").arg(i));
    return steps.join(u'/');
}

}  // namespace

// Qt Test runs each private slot as a test function. A slot named X_data adds the rows that X
// reads with QFETCH, and X runs once per row.
class TstQtPlatformUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nameFilter_data();
    void nameFilter();
    void question_data();
    void question();
    void errorBox_data();
    void errorBox();
    void boxText_data();
    void boxText();
    void longBoxFitsTheScreen_data();
    void longBoxFitsTheScreen();
    void saveDialogAddsSuffix();
    void openDialogListsAnyCase();
};

void TstQtPlatformUi::nameFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // The text in parentheses before "|" is dropped, and only the patterns after "|" are used.
    // Each extension is then listed in lower case, upper case and as written, without repeats. So
    // "*.Ab" yields "*.ab *.AB *.Ab", while "*.cd" yields only "*.cd *.CD".
    QTest::newRow("open") << QStringLiteral("Entity files (*.ent) |*.ENT")
                          << QStringLiteral("Entity files (*.ent *.ENT)");
    QTest::newRow("save") << QStringLiteral("Entity files|*.ENT") << QStringLiteral("Entity files (*.ent *.ENT)");
    QTest::newRow("mixed") << QStringLiteral("Things|*.Ab;*.cd") << QStringLiteral("Things (*.ab *.AB *.Ab *.cd *.CD)");
}

void TstQtPlatformUi::nameFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(QtNameFilter(filter), expected);
}

void TstQtPlatformUi::question_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    // When Cancel is offered, both Escape and closing the window answer Cancel.
    const int yesNoCancel = mbYes | mbNo | mbCancel;
    QTest::newRow("Enter: Yes is the default") << int(Qt::Key_Return) << yesNoCancel << int(mrYes);
    QTest::newRow("Escape: Cancel") << int(Qt::Key_Escape) << yesNoCancel << int(mrCancel);
    QTest::newRow("close button: Cancel") << 0 << yesNoCancel << int(mrCancel);
    // A question whose safe answer is No.
    const int yesNoDefaultNo = mbYes | mbNo | mbDefaultNo;
    QTest::newRow("Enter: No asked as the default") << int(Qt::Key_Return) << yesNoDefaultNo << int(mrNo);
    QTest::newRow("Escape without Cancel: No") << int(Qt::Key_Escape) << yesNoDefaultNo << int(mrNo);
}

void TstQtPlatformUi::question()
{
    QFETCH(int, key);
    QFETCH(int, buttons);
    QFETCH(int, answer);
    QtPlatformUi ui;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int shown = 0;
    ModalActor actor([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        title = box->windowTitle();
        icon = box->icon();
        shown = int(box->standardButtons());
        // A key of 0 means the box is closed through close(), as a window's close button would.
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            box->close();
    });
    // MessageDlg blocks in the box's event loop, and the actor records and answers from inside it.
    QCOMPARE(
        ui.MessageDlg(QStringLiteral("Save changes to a.ent?"), TMsgDlgType::mtWarning, TMsgDlgButtons(buttons), {}),
        answer);
    QCOMPARE(title, QStringLiteral("Warning"));
    QCOMPARE(icon, QMessageBox::Warning);
    // The buttons shown are always Yes and No, plus Cancel only when it was asked for. mbDefaultNo
    // adds no button of its own.
    QCOMPARE(shown, int(QMessageBox::Yes | QMessageBox::No) | ((buttons & mbCancel) ? int(QMessageBox::Cancel) : 0));
}

// The message and its detail (informative text) are shown as plain text;
// the file name in the detail is escaped as in every other message.
void TstQtPlatformUi::errorBox_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("detail");
    QTest::newRow("no detail") << QString() << QString() << QString();
    // The tags and "&amp;" in the file name must come through literally. The detail joins file and
    // reason as "file: reason".
    QTest::newRow("file and reason") << QStringLiteral("/d/<i>a&amp;b</i>.ent")
                                     << QStringLiteral("No space left on device")
                                     << QStringLiteral("/d/<i>a&amp;b</i>.ent: No space left on device");
    // A raw line feed in a name is shown as the two characters backslash and n, so "/d/a\nb.ent"
    // displays as "/d/a\\nb.ent".
    QTest::newRow("file alone, a line feed in its name")
        << QStringLiteral("/d/a\nb.ent") << QString() << QStringLiteral("/d/a\\nb.ent");
}

void TstQtPlatformUi::errorBox()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, detail);
    QtPlatformUi ui;
    QString title, text, informative, shown;
    Qt::TextFormat format = Qt::AutoText;
    ModalActor actor([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        title = box->windowTitle();
        text = box->text();
        informative = box->informativeText();
        // Reads the label QMessageBox creates for the informative text, so the check covers what
        // is drawn and its format, not only the box's property.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            shown = label->text();
            format = label->textFormat();
        }
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(ui.MessageDlg(QStringLiteral("<b>Could not write file!</b>"), TMsgDlgType::mtError, mbOK,
                           {file, reason, false}),
             int(mrOk));
    QCOMPARE(title, QStringLiteral("Error"));
    // Unlike the detail, the main text is passed to the box unchanged, tags included.
    QCOMPARE(text, QStringLiteral("<b>Could not write file!</b>"));
    QCOMPARE(informative, detail);
    // With no detail there may be no visible informative label to read, so the label is checked
    // only when a detail is expected.
    if (!detail.isEmpty()) {
        QCOMPARE(shown, detail);
        QCOMPARE(format, Qt::PlainText);
    }
}

void TstQtPlatformUi::boxText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("shown");
    // Only the address between head and tail is shortened. The surrounding words survive whole in
    // every row.
    const QString head = QStringLiteral("Cannot Paste: the records on the clipboard are not valid: 1:57455: ");
    const QString tail = QStringLiteral(": the records are nested too deeply");
    QTest::newRow("fits") << head + DeepAddress(3) + tail << 60 << 10 << head + DeepAddress(3) + tail;
    // Within 60 characters and 10 lines, 1,000 steps shrink to the first three and last three
    // steps around an ellipsis.
    QTest::newRow("long address: first and last steps")
        << head + DeepAddress(1000) + tail << 60 << 10
        << head + QStringLiteral("Mode[0]/Mode[1]/Mode[2]/\u2026/Mode[997]/Mode[998]/Mode[999]") + tail;
    // At 45 characters and 4 lines, only one step is kept at each end.
    QTest::newRow("narrow room: one step at each end")
        << head + DeepAddress(1000) + tail << 45 << 4 << head + QStringLiteral("Mode[0]/\u2026/Mode[999]") + tail;
    // "\/" is a slash in a name, not a break between steps.
    QTest::newRow("escaped slash") << QStringLiteral("a\\/b/") + DeepAddress(100) + QStringLiteral("/y\\/z") << 20 << 10
                                   << QStringLiteral("a\\/b/Mode[0]/Mode[1]/\u2026/Mode[98]/Mode[99]/y\\/z");
    const QString name(500, u'n');
    // With lines of 20 and 4 lines, the 500-character name keeps 16 characters, an ellipsis and 29
    // characters. Because every character is 'n', the last 29 characters equal name.left(29).
    QTest::newRow("long name: its middle goes")
        << QStringLiteral("no property '") + name + u'\'' << 20 << 4
        << QStringLiteral("no property '") + name.left(16) + QChar(0x2026) + name.left(29) + u'\'';
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("line %1").arg(i));
    // With a limit of 10 lines, the first 9 of the 40 lines stay and the tenth line is a lone
    // ellipsis.
    QTest::newRow("many lines: the rest goes")
        << many.join(u'\n') << 60 << 10 << QStringList(many.mid(0, 9)).join(u'\n') + QStringLiteral("\n\u2026");
}

void TstQtPlatformUi::boxText()
{
    QFETCH(QString, text);
    QFETCH(int, lineLength);
    QFETCH(int, lines);
    QFETCH(QString, shown);
    QCOMPARE(BoxText(text, lineLength, lines), shown);
}

// A message far longer than the screen shows shortened, with the whole
// text under Show Details; the box fits the screen either way.
void TstQtPlatformUi::longBoxFitsTheScreen_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kept");
    const QString deep = QStringLiteral("Cannot Paste: the records on the clipboard are not valid: 1:57455: ")
        + DeepAddress(1000) + QStringLiteral(": the records are nested too deeply");
    // The last step and the start of the tail must survive the shortening.
    QTest::newRow("address 1,000 steps deep") << deep << QString() << QStringLiteral("/Mode[999]: the records");
    QStringList faults;
    for (int i = 0; i < 200; ++i)
        faults.append(QStringLiteral("Mode[%1]/Speed: no such property").arg(i));
    // The 300-step file name goes into the informative text, which is checked below to be
    // shortened to under 500 characters while keeping both ends.
    QTest::newRow("200 lines, a long file name")
        << faults.join(u'\n') << QStringLiteral("/mods/") + DeepAddress(300) + QStringLiteral("/a.json")
        << QStringLiteral("Mode[0]/Speed: no such property");
}

void TstQtPlatformUi::longBoxFitsTheScreen()
{
    QFETCH(QString, msg);
    QFETCH(QString, file);
    QFETCH(QString, kept);
    QtPlatformUi ui;
    QString text, informative, details;
    QRect screen;
    QList<QRect> frames;
    ModalActor actor([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        text = box->text();
        informative = box->informativeText();
        details = box->detailedText();
        screen = box->screen()->availableGeometry();
        frames.append(box->frameGeometry());
        // The ActionRole button is the Show Details toggle. After each click, processEvents lets
        // the box relayout before its frame is measured a second time.
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole) {
                button->click();  // Show Details...
                QCoreApplication::processEvents();
                frames.append(box->frameGeometry());
            }
        // Escape closes the box, and MessageDlg then reports mrOk, the only button offered.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(ui.MessageDlg(msg, TMsgDlgType::mtError, mbOK, {file, QString(), false}), int(mrOk));
    QVERIFY(text.contains(QChar(0x2026)));
    QVERIFY2(text.size() < 1000, qPrintable(text));
    QVERIFY2(text.contains(kept), qPrintable(text));
    QVERIFY(text.startsWith(msg.left(20)));
    if (!file.isEmpty()) {
        QVERIFY(informative.startsWith(QStringLiteral("/mods/Mode[0]/")));
        QVERIFY(informative.endsWith(QStringLiteral("/a.json")));
        QVERIFY(informative.size() < 500);
    }
    // The details hold the message untouched, followed by a blank line and the full file name when
    // there is one.
    QCOMPARE(details, file.isEmpty() ? msg : msg + QStringLiteral("\n\n") + file);
    // Two frames means exactly one ActionRole button was found and clicked.
    QCOMPARE(frames.size(), 2);  // without the details and with them
    for (const QRect &frame : frames)
        QVERIFY2(frame.height() <= screen.height() && frame.width() <= screen.width(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(screen.width())
                                .arg(screen.height())));
}

void TstQtPlatformUi::saveDialogAddsSuffix()
{
    QTemporaryDir dir;
    QtPlatformUi ui;
    TFileDialog dlg;
    dlg.Filter = QStringLiteral("Entity files|*.ENT");
    dlg.DefaultExt = QStringLiteral("ent");
    dlg.OverwritePrompt = true;
    // The full path is preset, but the name field is expected to show only "old.ent".
    dlg.FileName = dir.filePath(QStringLiteral("old.ent"));
    QString title, presetName;
    ModalActor actor([&](QWidget *w) {
        auto *fd = qobject_cast<QFileDialog *>(w);
        QVERIFY(fd);
        title = fd->windowTitle();
        auto *name = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        presetName = name->text();
        // The name is typed without a suffix, so DefaultExt must turn it into "new.ent" in the
        // chosen folder.
        name->setText(QStringLiteral("new"));
        static_cast<QDialog *>(fd)->accept();
    });
    QVERIFY(ui.SaveDialog(dlg));
    // The dialog has no Title set here.
    QVERIFY(!title.isEmpty());  // Qt's own default title
    QCOMPARE(presetName, QStringLiteral("old.ent"));
    QCOMPARE(dlg.FileName, dir.filePath(QStringLiteral("new.ent")));
}

void TstQtPlatformUi::openDialogListsAnyCase()
{
    QTemporaryDir dir;
    // Three .ent files differing only in case, plus one file the filter must leave out.
    for (const char *name : {"lower.ent", "UPPER.ENT", "Mixed.Ent", "other.txt"}) {
        QVERIFY(WriteFileBytes(dir.filePath(QLatin1String(name)), QByteArray()));
    }
    QtPlatformUi ui;
    TFileDialog dlg;
    dlg.Title = QStringLiteral("Open Entity");
    dlg.Filter = QStringLiteral("Entity files (*.ent) |*.ENT");
    dlg.DefaultExt = QStringLiteral("ent");
    dlg.FileName = dir.filePath(QStringLiteral("lower.ent"));
    QString title;
    QStringList listed;
    ModalActor actor([&](QWidget *w) {
        auto *fd = qobject_cast<QFileDialog *>(w);
        QVERIFY(fd);
        title = fd->windowTitle();
        auto *view = fd->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        QVERIFY(view);
        // The folder is read in the background.
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) >= 3);
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            listed.append(view->model()->index(r, 0, view->rootIndex()).data().toString());
        auto *name = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // The preset selection and the name are cleared so that only the typed name decides the
        // result. keyClicks types it as a user would.
        view->clearSelection();
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Mixed.Ent"));
        static_cast<QDialog *>(fd)->accept();
    });
    QVERIFY(ui.OpenDialog(dlg));
    QCOMPARE(title, QStringLiteral("Open Entity"));
    listed.sort();
    // other.txt must be absent, and every spelling of the extension must be listed.
    QCOMPARE(listed,
             (QStringList{QStringLiteral("Mixed.Ent"), QStringLiteral("UPPER.ENT"), QStringLiteral("lower.ent")}));
    // The name already has an extension in another case, so nothing is appended and its case is
    // kept.
    QCOMPARE(dlg.FileName, dir.filePath(QStringLiteral("Mixed.Ent")));
}

KIVEE_GUI_TEST_MAIN(TstQtPlatformUi)
#include "tst_qtplatformui.moc"
