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
    explicit ModalActor(std::function<void(QWidget *)> act) : Act(std::move(act))
    {
        Poll.setInterval(10);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
                Poll.stop();
                Act(w);
            }
        });
        Poll.start();
    }

private:
    std::function<void(QWidget *)> Act;
    QTimer Poll;
};

}  // namespace

class TstQtPlatformUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nameFilter_data();
    void nameFilter();
    void question_data();
    void question();
    void errorBox_data();
    void errorBox();
    void saveDialogAddsSuffix();
    void openDialogListsAnyCase();
};

void TstQtPlatformUi::nameFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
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
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            box->close();
    });
    QCOMPARE(
        ui.MessageDlg(QStringLiteral("Save changes to a.ent?"), TMsgDlgType::mtWarning, TMsgDlgButtons(buttons), {}),
        answer);
    QCOMPARE(title, QStringLiteral("Warning"));
    QCOMPARE(icon, QMessageBox::Warning);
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
    QTest::newRow("file and reason") << QStringLiteral("/d/<i>a&amp;b</i>.ent")
                                     << QStringLiteral("No space left on device")
                                     << QStringLiteral("/d/<i>a&amp;b</i>.ent: No space left on device");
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
    QCOMPARE(text, QStringLiteral("<b>Could not write file!</b>"));
    QCOMPARE(informative, detail);
    if (!detail.isEmpty()) {
        QCOMPARE(shown, detail);
        QCOMPARE(format, Qt::PlainText);
    }
}

void TstQtPlatformUi::saveDialogAddsSuffix()
{
    QTemporaryDir dir;
    QtPlatformUi ui;
    TFileDialog dlg;
    dlg.Filter = QStringLiteral("Entity files|*.ENT");
    dlg.DefaultExt = QStringLiteral("ent");
    dlg.OverwritePrompt = true;
    dlg.FileName = dir.filePath(QStringLiteral("old.ent"));
    QString title, presetName;
    ModalActor actor([&](QWidget *w) {
        auto *fd = qobject_cast<QFileDialog *>(w);
        QVERIFY(fd);
        title = fd->windowTitle();
        auto *name = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        presetName = name->text();
        name->setText(QStringLiteral("new"));
        static_cast<QDialog *>(fd)->accept();
    });
    QVERIFY(ui.SaveDialog(dlg));
    QVERIFY(!title.isEmpty());  // Qt's own default title
    QCOMPARE(presetName, QStringLiteral("old.ent"));
    QCOMPARE(dlg.FileName, dir.filePath(QStringLiteral("new.ent")));
}

void TstQtPlatformUi::openDialogListsAnyCase()
{
    QTemporaryDir dir;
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
        view->clearSelection();
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Mixed.Ent"));
        static_cast<QDialog *>(fd)->accept();
    });
    QVERIFY(ui.OpenDialog(dlg));
    QCOMPARE(title, QStringLiteral("Open Entity"));
    listed.sort();
    QCOMPARE(listed,
             (QStringList{QStringLiteral("Mixed.Ent"), QStringLiteral("UPPER.ENT"), QStringLiteral("lower.ent")}));
    QCOMPARE(dlg.FileName, dir.filePath(QStringLiteral("Mixed.Ent")));
}

KIVEE_GUI_TEST_MAIN(TstQtPlatformUi)
#include "tst_qtplatformui.moc"
