// Undo and redo of the edit dialog's commits: the menu's names for them,
// the modified state following the saved point, the stack emptied by every
// load, and an undone edit of a derived attribute giving back the file.
#include "EditFlows.h"

#include "ui/CompareDock.h"
#include "ui/FilterBar.h"
#include "ui/JsonExchange.h"
#include "ui/MergeDock.h"

#include "entity/ReadFile.h"
#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

namespace {

// Every byte of the payload differs from its neighbours, so a payload
// written back from the wrong place shows.
QByteArray AttribsPayload()
{
    QByteArray payload(788, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 7 + 3) % 251);
    return payload;
}

QByteArray UndoFile()
{
    return EntityBlock("Gun")
        + EshBlock(3,
                   IntProp("Magazine capacity", 30) + IntProp("Range", 5)
                       + NestedProp("Stats", AttribsBlock(AttribsPayload())));
}

QByteArray Capacity(MainWindow &w)
{
    return w.Document.Tree().front().Children->at(0).Value;
}

// Capacity and Range in the list, Stats a node.
QByteArray ListFile(qint32 capacity, qint32 range = 5)
{
    return EntityBlock("Gun")
        + EshBlock(3,
                   IntProp("Capacity", capacity) + IntProp("Range", range)
                       + NestedProp("Stats", EntityBlock("Stats") + EshBlock(1, IntProp("Level", 1))));
}

QString MenuText(const QAction *action)
{
    return action->isEnabled() ? action->text() : QStringLiteral("(disabled)");
}

}  // namespace

class TstUndo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoRedoFollowSavedPoint_data();
    void undoRedoFollowSavedPoint();
    void saveMovesSavedPoint();
    void loadEmptiesStack_data();
    void loadEmptiesStack();
    void derivedAttributeUndoGivesFileBack();
    void undoShowsRowHiddenByFilter();
    void listShowsEveryChange_data();
    void listShowsEveryChange();
};

void TstUndo::undoRedoFollowSavedPoint_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("change");
    QTest::newRow("new value") << QStringLiteral("25") << QStringLiteral("Magazine capacity = 25");
    // OK marks the document modified even when the value stays, so it is a
    // step of its own that undo takes back.
    QTest::newRow("same value") << QStringLiteral("30") << QStringLiteral("Magazine capacity = 30");
}

void TstUndo::undoRedoFollowSavedPoint()
{
    QFETCH(QString, entry);
    QFETCH(QString, change);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), UndoFile())});
    SelectNode(*f.Window, RootNode(*f.Window));
    QCOMPARE(MenuText(f.Window->UndoAction), QStringLiteral("(disabled)"));
    const QByteArray saved = Capacity(*f.Window);

    QVERIFY(CommitEdit(*f.Window, 0, entry));
    const QByteArray edited = Capacity(*f.Window);
    QVERIFY(f.Window->Document.Modified());
    QCOMPARE(MenuText(f.Window->UndoAction), QStringLiteral("&Undo ") + change);
    QCOMPARE(MenuText(f.Window->RedoAction), QStringLiteral("(disabled)"));

    f.Window->UndoAction->trigger();
    QCOMPARE(Capacity(*f.Window), saved);
    QVERIFY(!f.Window->Document.Modified());
    QCOMPARE(ListRows(*f.Window).at(0), QStringLiteral("Magazine capacity=30"));
    QCOMPARE(MenuText(f.Window->UndoAction), QStringLiteral("(disabled)"));
    QCOMPARE(MenuText(f.Window->RedoAction), QStringLiteral("&Redo ") + change);
    // Back at the saved state: closing asks nothing.
    QVERIFY(f.Window->FormClose());
    QVERIFY(f.Ui.Messages.isEmpty());

    f.Window->RedoAction->trigger();
    QCOMPARE(Capacity(*f.Window), edited);
    QVERIFY(f.Window->Document.Modified());
    QCOMPARE(ListRows(*f.Window).at(0), QStringLiteral("Magazine capacity=") + entry);
    f.Ui.Answers.push_back(mrCancel);
    QVERIFY(!f.Window->FormClose());
    QCOMPARE(f.Ui.Messages.size(), 1);
}

void TstUndo::saveMovesSavedPoint()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), UndoFile());
    f.Start({path});
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    QVERIFY(CommitEdit(*f.Window, 1, QStringLiteral("6")));
    f.Window->SaveTriggered();
    QVERIFY(!f.Window->Document.Modified());
    const QByteArray savedFile = ReadFileBytes(path);

    // Undo past the save: modified again, though the value is the one read.
    f.Window->UndoAction->trigger();
    QVERIFY(f.Window->Document.Modified());
    QCOMPARE(ListRows(*f.Window).at(1), QStringLiteral("Range=5"));
    f.Window->UndoAction->trigger();
    QVERIFY(f.Window->Document.Modified());
    QCOMPARE(ListRows(*f.Window).at(0), QStringLiteral("Magazine capacity=30"));
    f.Window->RedoAction->trigger();
    f.Window->RedoAction->trigger();
    QVERIFY(!f.Window->Document.Modified());
    QVERIFY(f.Window->FormClose());
    QVERIFY(f.Ui.Messages.isEmpty());

    // A new edit after undoing past the save leaves no way back to it.
    f.Window->UndoAction->trigger();
    QVERIFY(CommitEdit(*f.Window, 1, QStringLiteral("5")));
    QVERIFY(f.Window->Document.Modified());
    f.Window->UndoAction->trigger();
    QVERIFY(f.Window->Document.Modified());
    QCOMPARE(ReadFileBytes(path), savedFile);
}

void TstUndo::loadEmptiesStack_data()
{
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<bool>("loads");
    QTest::newRow("another file") << (EntityBlock("Other") + EshBlock(1, IntProp("B", 2))) << true;
    QTest::newRow("a file that fails") << QByteArray("not an entity file") << false;
}

void TstUndo::loadEmptiesStack()
{
    QFETCH(QByteArray, next);
    QFETCH(bool, loads);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), UndoFile())});
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("26")));
    f.Window->UndoAction->trigger();
    QVERIFY(f.Window->RedoAction->isEnabled());

    f.Ui.Answers.push_back(mrNo);  // drop the edits
    f.Open(f.Write(QStringLiteral("next.ent"), next));
    QCOMPARE(f.Window->SaveAction->isEnabled(), loads);
    QCOMPARE(f.Window->UndoStack->count(), 0);
    QVERIFY(!f.Window->UndoAction->isEnabled());
    QVERIFY(!f.Window->RedoAction->isEnabled());
    QVERIFY(!f.Window->Document.Modified());
    QVERIFY(f.Window->FormClose());
}

void TstUndo::derivedAttributeUndoGivesFileBack()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), UndoFile());
    f.Start({path});
    QTreeWidgetItem *stats = ChildNode(*f.Window, QStringLiteral("Stats"));
    QVERIFY(stats);
    SelectNode(*f.Window, stats);
    const QStringList before = ListRows(*f.Window);
    QCOMPARE(before.size(), 8);
    // "perception" and "age" (from its own place further in the payload).
    QVERIFY(CommitEdit(*f.Window, 1, QStringLiteral("77")));
    QVERIFY(CommitEdit(*f.Window, 7, QStringLiteral("-3")));
    const QStringList edited = ListRows(*f.Window);
    f.Window->SaveTriggered();
    QVERIFY(ReadFileBytes(path) != UndoFile());

    // Away from the block, an undo shows where it changed something.
    SelectNode(*f.Window, RootNode(*f.Window));
    f.Window->UndoAction->trigger();
    QCOMPARE(f.Window->BlockTree->currentItem(), stats);
    QCOMPARE(f.Window->SelectedRow(), 7);
    QCOMPARE(ListRows(*f.Window).at(7), before.at(7));
    SelectNode(*f.Window, RootNode(*f.Window));
    f.Window->UndoAction->trigger();
    QCOMPARE(f.Window->SelectedRow(), 1);
    QCOMPARE(ListRows(*f.Window), before);
    QVERIFY(f.Window->Document.Modified());
    f.Window->SaveTriggered();
    QCOMPARE(ReadFileBytes(path), UndoFile());

    f.Window->RedoAction->trigger();
    f.Window->RedoAction->trigger();
    QCOMPARE(ListRows(*f.Window), edited);
}

// An undo shows its change even where the row filter hides the row: the
// filter is emptied and the row selected with its value as it now is.
void TstUndo::undoShowsRowHiddenByFilter()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), UndoFile())});
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("25")));
    f.Window->FilterBar->Open();
    f.Window->FilterBar->Edit->setText(QStringLiteral("Range"));
    QCOMPARE(ListRows(*f.Window), QStringList{QStringLiteral("Range=5")});

    f.Window->UndoAction->trigger();
    QCOMPARE(Capacity(*f.Window), QByteArray::fromHex("0000001e"));
    QCOMPARE(ListRows(*f.Window).at(0), QStringLiteral("Magazine capacity=30"));
    QCOMPARE(f.Window->PropertyView->currentIndex().row(), 0);
    QCOMPARE(f.Window->SelectedRow(), 0);
}

void TstUndo::listShowsEveryChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("opened");  // Capacity as the open file holds it
    for (const char *how : {"dialog", "paste", "merge", "take theirs", "take value", "import"})
        QTest::newRow(how) << QString::fromLatin1(how) << (QByteArrayView(how) == "take theirs" ? 20 : 10);
}

// Each way a value changes through the undo stack shows the value in the
// list at once, in a row other than the one selected too, and so do its
// undo and redo.
void TstUndo::listShowsEveryChange()
{
    QFETCH(QString, how);
    QFETCH(int, opened);
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), ListFile(opened));
    // The other side of a merge, a comparison and the JSON: Capacity 30.
    const QString other = f.Write(QStringLiteral("other.ent"), ListFile(30));
    f.Start({path});
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    SelectRow(w, 1);
    const QStringList before{QStringLiteral("Capacity=%1").arg(opened), QStringLiteral("Range=5")};
    const QStringList after{QStringLiteral("Capacity=30"), QStringLiteral("Range=5")};
    QCOMPARE(ListRows(w), before);

    if (how == QStringLiteral("dialog")) {
        QVERIFY(CommitEdit(w, 0, QStringLiteral("30")));
        SelectRow(w, 1);
    } else if (how == QStringLiteral("paste")) {
        QGuiApplication::clipboard()->setText(QStringLiteral("Capacity = 30"));
        w.PasteAction->trigger();
        SelectRow(w, 1);
    } else if (how == QStringLiteral("merge")) {
        f.Ui.OpenAnswers.push_back(other);
        w.MergeAction->trigger();
    } else if (how == QStringLiteral("take theirs")) {
        // Both sides changed Capacity from the base's 10: one conflict.
        f.Ui.OpenAnswers.push_back(f.Write(QStringLiteral("base.ent"), ListFile(10)));
        f.Ui.OpenAnswers.push_back(other);
        w.MergeWithBaseAction->trigger();
        QCOMPARE(w.MergeDock->List->topLevelItemCount(), 1);
        w.MergeDock->List->setCurrentItem(w.MergeDock->List->topLevelItem(0));
        w.MergeDock->TakeButton->click();
    } else if (how == QStringLiteral("take value")) {
        f.Ui.OpenAnswers.push_back(other);
        w.CompareAction->trigger();
        SelectRow(w, 0);
        w.PropertyView->setFocus();
        QTest::keyClick(w.PropertyView, Qt::Key_Return, Qt::AltModifier);
        SelectRow(w, 1);
    } else {
        TKIVArr tree;
        QVERIFY(!LoadEntityFile(other, tree, TEmptyTree::Refuse, TOpenFor::Reading).Failed());
        const QString json = f.Path(QStringLiteral("other.json"));
        QVERIFY(WriteJsonFile(json, tree));
        f.Ui.OpenAnswers.push_back(json);
        w.ImportJsonAction->trigger();
    }
    QVERIFY2(f.Ui.Messages.isEmpty(), qPrintable(f.Ui.Log.join(u'\n')));
    QCOMPARE(w.UndoStack->count(), 1);
    QCOMPARE(ListRows(w), after);
    w.UndoAction->trigger();
    QCOMPARE(ListRows(w), before);
    w.RedoAction->trigger();
    QCOMPARE(ListRows(w), after);
}

KIVEE_GUI_TEST_MAIN(TstUndo)
#include "tst_undo.moc"
