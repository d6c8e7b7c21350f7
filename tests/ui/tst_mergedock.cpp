// File > Merge From...: the other file's changes stored as one undoable
// step, the conflicts listed in the dock and resolved each way, and the file
// saved with what was chosen.
#include "EditFlows.h"

#include "operations/Address.h"
#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/MergeDock.h"
#include "ui/ShapeActions.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QUndoStack>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// a, b, s and n/c.
QByteArray File(int a, int b, int c, const QByteArray &extra = {})
{
    return EntityBlock("Obj")
        + EshBlock(extra.isEmpty() ? 4 : 5,
                   IntProp("a", a) + IntProp("b", b) + StrProp("s", "x") + NestedProp("n", EshBlock(1, IntProp("c", c)))
                       + extra);
}

QString Value(MainWindow &w, const QString &address)
{
    const TKIVRec *rec = ResolveAddress(w.Document.Tree(), address).Record;
    return rec ? QString::fromLatin1(FormatValue(*rec)) : u"(none)"_s;
}

QStringList DockRow(MainWindow &w, int row)
{
    QStringList out;
    const QTreeWidgetItem *item = w.MergeDock->List->topLevelItem(row);
    for (int col = 0; item && col < 5; ++col)
        out.append(item->text(col));
    return out;
}

// This file changed a to 5; the other a to 6, b to 7 and n/c to 9.
struct MergeFixture : EditorFixture {
    QString Mine;
    void MergeWithBase()
    {
        Write(u"base.ent"_s, File(1, 2, 3));
        Write(u"theirs.ent"_s, File(6, 7, 9));
        Mine = Write(u"mine.ent"_s, File(5, 2, 3));
        Start({Mine});
        Ui.OpenAnswers.push_back(Path(u"base.ent"_s));
        Ui.OpenAnswers.push_back(Path(u"theirs.ent"_s));
        Window->MergeWithBaseAction->trigger();
    }
};

}  // namespace

class TstMergeDock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mergesAsOneStep();
    void resolve_data();
    void resolve();
    void openFileAsBase();
    void shapeChangeRefused();
    void goneAddress_data();
    void goneAddress();
};

void TstMergeDock::mergesAsOneStep()
{
    MergeFixture f;
    f.MergeWithBase();
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(f.Ui.OpenRequests.at(0).Title, u"Base of the Merge"_s);
    QCOMPARE(f.Ui.OpenRequests.at(1).Title, u"Merge From"_s);
    MainWindow &w = *f.Window;
    QVERIFY(w.MergeDock->isVisible());
    QCOMPARE(w.UndoStack->count(), 1);
    QVERIFY(w.Document.Modified());
    QCOMPARE(Value(w, u"b"_s), u"7"_s);
    QCOMPARE(Value(w, u"n/c"_s), u"9"_s);
    QCOMPARE(Value(w, u"a"_s), u"5"_s);
    QCOMPARE(DockRow(w, 0), (QStringList{u"a"_s, u"1"_s, u"5"_s, u"6"_s, u"open"_s}));
    QCOMPARE(w.MergeDock->List->headerItem()->text(3), u"theirs.ent"_s);
    QCOMPARE(w.MergeDock->Remaining->text(), u"1 conflict remains of 1"_s);

    w.UndoStack->undo();
    QCOMPARE(Value(w, u"b"_s), u"2"_s);
    QCOMPARE(Value(w, u"n/c"_s), u"3"_s);
    w.UndoStack->redo();
    QCOMPARE(Value(w, u"b"_s), u"7"_s);
    QCOMPARE(Value(w, u"n/c"_s), u"9"_s);

    // Enter on the row goes to it.
    w.MergeDock->List->setCurrentItem(w.MergeDock->List->topLevelItem(0));
    w.MergeDock->List->setFocus();
    QTest::keyClick(w.MergeDock->List, Qt::Key_Return);
    QCOMPARE(SelectionShown(w), u"Obj: a=5"_s);

    // Saved with the conflict open: this file's value stays.
    w.SaveTriggered();
    QCOMPARE(ReadFileBytes(f.Mine), File(5, 7, 9));
}

void TstMergeDock::resolve_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("a");  // saved
    QTest::newRow("keep this") << u"keep"_s << u"kept"_s << 5;
    QTest::newRow("take theirs") << u"take"_s << u"taken"_s << 6;
    QTest::newRow("edit") << u"edit"_s << u"edited"_s << 8;
}

void TstMergeDock::resolve()
{
    QFETCH(QString, how);
    QFETCH(QString, state);
    QFETCH(int, a);
    MergeFixture f;
    f.MergeWithBase();
    MainWindow &w = *f.Window;
    TMergeDock &dock = *w.MergeDock;
    if (how == u"keep") {
        dock.Keep(0);
    } else if (how == u"take") {
        dock.Take(0);
        QCOMPARE(w.UndoStack->count(), 2);
    } else {
        PropertyDialog *dialog = w.Editor;
        QTimer::singleShot(0, [dialog] {
            dialog->ValueEdit->setText(u"8"_s);
            dialog->OkClicked();
        });
        dock.Edit(0);
    }
    QCOMPARE(DockRow(w, 0).at(4), state);
    QCOMPARE(dock.Open(), 0);
    QCOMPARE(dock.Remaining->text(), u"0 conflicts remain of 1"_s);
    QCOMPARE(Value(w, u"a"_s), QString::number(a));
    if (how != u"keep") {
        // Undo takes the resolution back.
        w.UndoStack->undo();
        QCOMPARE(Value(w, u"a"_s), u"5"_s);
        QCOMPARE(DockRow(w, 0).at(4), u"open"_s);
        QCOMPARE(dock.Open(), 1);
        w.UndoStack->redo();
    }
    w.SaveTriggered();
    QCOMPARE(ReadFileBytes(f.Mine), File(a, 7, 9));
}

// Merge From: the open file as saved is the base, so the other file's
// changes all come in where this file has no edits.
void TstMergeDock::openFileAsBase()
{
    EditorFixture f;
    const QString mine = f.Write(u"mine.ent"_s, File(1, 2, 3));
    f.Write(u"theirs.ent"_s, File(6, 7, 3));
    f.Start({mine});
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(CommitEdit(*f.Window, 1, u"4"_s));  // b, an edit not saved
    f.Ui.OpenAnswers.push_back(f.Path(u"theirs.ent"_s));
    f.Window->MergeAction->trigger();
    MainWindow &w = *f.Window;
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(Value(w, u"a"_s), u"6"_s);
    QCOMPARE(Value(w, u"b"_s), u"4"_s);
    QCOMPARE(DockRow(w, 0), (QStringList{u"b"_s, u"2"_s, u"4"_s, u"7"_s, u"open"_s}));
    w.UndoStack->undo();
    QCOMPARE(Value(w, u"a"_s), u"1"_s);
}

void TstMergeDock::shapeChangeRefused()
{
    EditorFixture f;
    const QString mine = f.Write(u"mine.ent"_s, File(1, 2, 3));
    f.Write(u"theirs.ent"_s, File(6, 2, 3, IntProp("d", 1)));
    f.Start({mine});
    f.Ui.OpenAnswers.push_back(f.Path(u"theirs.ent"_s));
    f.Window->MergeAction->trigger();
    QCOMPARE(f.Ui.Messages.size(), 1);
    QCOMPARE(f.Ui.Messages.at(0).Text,
             u"Cannot merge: theirs.ent adds the property (d); shape changes are not merged yet"_s);
    QCOMPARE(Value(*f.Window, u"a"_s), u"1"_s);
    QCOMPARE(f.Window->UndoStack->count(), 0);
    QVERIFY(f.Window->MergeDock->isHidden());
}

void TstMergeDock::goneAddress_data()
{
    QTest::addColumn<QString>("change");  // of the conflict's property after the merge
    QTest::addColumn<QString>("how");  // the conflict row is activated
    QTest::addColumn<QString>("message");
    const QString gone = u": it is no longer in this file (renamed, moved or deleted after the merge)."_s;
    for (const QString &change : {u"rename"_s, u"delete"_s}) {
        const QByteArray name = change.toLatin1();
        QTest::addRow("%s, double click", name.constData())
            << change << u"double click"_s << u"Cannot go to a"_s + gone;
        QTest::addRow("%s, Enter", name.constData()) << change << u"enter"_s << u"Cannot go to a"_s + gone;
        QTest::addRow("%s, Edit...", name.constData()) << change << u"edit"_s << u"Cannot edit a"_s + gone;
        QTest::addRow("%s, Take Theirs", name.constData())
            << change << u"take"_s << u"Cannot take the value of a from theirs.ent"_s + gone;
    }
}

// A conflict whose property was renamed or deleted after the merge says so
// in its row; going to it, editing it and taking theirs are refused with a
// message, nothing else is selected, edited or stored, and Undo of the
// change brings the conflict back.
void TstMergeDock::goneAddress()
{
    QFETCH(QString, change);
    QFETCH(QString, how);
    QFETCH(QString, message);
    MergeFixture f;
    f.MergeWithBase();
    MainWindow &w = *f.Window;
    TMergeDock &dock = *w.MergeDock;
    SelectNode(w, RootNode(w));
    SelectRow(w, 0);
    QCOMPARE(SelectionShown(w), u"Obj: a=5"_s);
    QVERIFY(change == u"rename" ? RenameSelected(w, TShapeTarget::Rows, u"Mag cap"_s)
                                : DeleteSelected(w, TShapeTarget::Rows));
    QCOMPARE(DockRow(w, 0), (QStringList{u"a"_s, u"1"_s, u"(gone)"_s, u"6"_s, u"gone"_s}));
    QVERIFY(dock.List->topLevelItem(0)->toolTip(4).startsWith(u"a is no longer in this file"_s));
    SelectRow(w, 1);
    const QString selected = SelectionShown(w);
    const int steps = w.UndoStack->count();
    f.Ui.Clear();

    bool editorOpened = false;
    QTimer::singleShot(0, &w, [&] {
        if (w.Editor->isVisible()) {
            editorOpened = true;
            w.Editor->reject();
        }
    });
    QTreeWidgetItem *item = dock.List->topLevelItem(0);
    dock.List->setCurrentItem(item);
    if (how == u"double click") {
        // As a window system delivers it: the second press, then the double click.
        const QPoint at = dock.List->visualItemRect(item).center();
        QTest::mouseClick(dock.List->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(dock.List->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dock.List->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(dock.List->viewport(), Qt::LeftButton, {}, at);
    } else if (how == u"enter") {
        dock.List->setFocus();
        QTest::keyClick(dock.List, Qt::Key_Return);
    } else {
        (how == u"edit" ? dock.EditButton : dock.TakeButton)->click();
    }
    QVERIFY(!editorOpened);
    QCOMPARE(f.Ui.MessageTexts(), QStringList{message});
    QCOMPARE(SelectionShown(w), selected);
    QCOMPARE(w.UndoStack->count(), steps);
    QCOMPARE(DockRow(w, 0).at(4), u"gone"_s);

    // Undone, the property is back under its address: the row goes to it again.
    w.UndoStack->undo();
    QCOMPARE(DockRow(w, 0), (QStringList{u"a"_s, u"1"_s, u"5"_s, u"6"_s, u"open"_s}));
    dock.List->setFocus();
    QTest::keyClick(dock.List, Qt::Key_Return);
    QCOMPARE(SelectionShown(w), u"Obj: a=5"_s);
    QCOMPARE(f.Ui.Messages.size(), 1);
}

KIVEE_GUI_TEST_MAIN(TstMergeDock)
#include "tst_mergedock.moc"
