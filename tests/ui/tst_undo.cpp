// Undo and redo of the edit dialog's commits: the menu's names for them,
// the modified state following the saved point, the stack emptied by every
// load, and an undone edit of a derived attribute giving back the file.
#include "EditFlows.h"

#include "ui/FilterBar.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"

#include <QAction>
#include <QLineEdit>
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
        + EshBlock(3, IntProp("Magazine capacity", 30) + IntProp("Range", 5)
                          + NestedProp("Stats", AttribsBlock(AttribsPayload())));
}

QByteArray Capacity() { return EntityData.front().Children->at(0).Value; }

QString MenuText(const QAction *action)
{
    return action->isEnabled() ? action->text() : QStringLiteral("(disabled)");
}

} // namespace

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
    SelectNode(RootNode());
    QCOMPARE(MenuText(Form1->UndoAction), QStringLiteral("(disabled)"));
    const QByteArray saved = Capacity();

    QVERIFY(CommitEdit(0, entry));
    const QByteArray edited = Capacity();
    QVERIFY(Modified);
    QCOMPARE(MenuText(Form1->UndoAction), QStringLiteral("&Undo ") + change);
    QCOMPARE(MenuText(Form1->RedoAction), QStringLiteral("(disabled)"));

    Form1->UndoAction->trigger();
    QCOMPARE(Capacity(), saved);
    QVERIFY(!Modified);
    QCOMPARE(ListRows().at(0), QStringLiteral("Magazine capacity=30"));
    QCOMPARE(MenuText(Form1->UndoAction), QStringLiteral("(disabled)"));
    QCOMPARE(MenuText(Form1->RedoAction), QStringLiteral("&Redo ") + change);
    // Back at the saved state: closing asks nothing.
    QVERIFY(Form1->FormClose());
    QVERIFY(f.Ui.Messages.isEmpty());

    Form1->RedoAction->trigger();
    QCOMPARE(Capacity(), edited);
    QVERIFY(Modified);
    QCOMPARE(ListRows().at(0), QStringLiteral("Magazine capacity=") + entry);
    f.Ui.Answers.push_back(mrCancel);
    QVERIFY(!Form1->FormClose());
    QCOMPARE(f.Ui.Messages.size(), 1);
}

void TstUndo::saveMovesSavedPoint()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), UndoFile());
    f.Start({path});
    SelectNode(RootNode());
    QVERIFY(CommitEdit(0, QStringLiteral("25")));
    QVERIFY(CommitEdit(1, QStringLiteral("6")));
    Form1->SaveTriggered();
    QVERIFY(!Modified);
    const QByteArray savedFile = ReadFileBytes(path);

    // Undo past the save: modified again, though the value is the one read.
    Form1->UndoAction->trigger();
    QVERIFY(Modified);
    QCOMPARE(ListRows().at(1), QStringLiteral("Range=5"));
    Form1->UndoAction->trigger();
    QVERIFY(Modified);
    QCOMPARE(ListRows().at(0), QStringLiteral("Magazine capacity=30"));
    Form1->RedoAction->trigger();
    Form1->RedoAction->trigger();
    QVERIFY(!Modified);
    QVERIFY(Form1->FormClose());
    QVERIFY(f.Ui.Messages.isEmpty());

    // A new edit after undoing past the save leaves no way back to it.
    Form1->UndoAction->trigger();
    QVERIFY(CommitEdit(1, QStringLiteral("5")));
    QVERIFY(Modified);
    Form1->UndoAction->trigger();
    QVERIFY(Modified);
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
    SelectNode(RootNode());
    QVERIFY(CommitEdit(0, QStringLiteral("25")));
    QVERIFY(CommitEdit(0, QStringLiteral("26")));
    Form1->UndoAction->trigger();
    QVERIFY(Form1->RedoAction->isEnabled());

    f.Ui.Answers.push_back(mrNo);  // drop the edits
    f.Open(f.Write(QStringLiteral("next.ent"), next));
    QCOMPARE(Form1->SaveAction->isEnabled(), loads);
    QCOMPARE(Form1->UndoStack->count(), 0);
    QVERIFY(!Form1->UndoAction->isEnabled());
    QVERIFY(!Form1->RedoAction->isEnabled());
    QVERIFY(!Modified);
    QVERIFY(Form1->FormClose());
}

void TstUndo::derivedAttributeUndoGivesFileBack()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), UndoFile());
    f.Start({path});
    QTreeWidgetItem *stats = ChildNode(QStringLiteral("Stats"));
    QVERIFY(stats);
    SelectNode(stats);
    const QStringList before = ListRows();
    QCOMPARE(before.size(), 8);
    // "perception" and "age" (from its own place further in the payload).
    QVERIFY(CommitEdit(1, QStringLiteral("77")));
    QVERIFY(CommitEdit(7, QStringLiteral("-3")));
    const QStringList edited = ListRows();
    Form1->SaveTriggered();
    QVERIFY(ReadFileBytes(path) != UndoFile());

    // Away from the block, an undo shows where it changed something.
    SelectNode(RootNode());
    Form1->UndoAction->trigger();
    QCOMPARE(Form1->BlockTree->currentItem(), stats);
    QCOMPARE(Form1->SelectedRow(), 7);
    QCOMPARE(ListRows().at(7), before.at(7));
    SelectNode(RootNode());
    Form1->UndoAction->trigger();
    QCOMPARE(Form1->SelectedRow(), 1);
    QCOMPARE(ListRows(), before);
    QVERIFY(Modified);
    Form1->SaveTriggered();
    QCOMPARE(ReadFileBytes(path), UndoFile());

    Form1->RedoAction->trigger();
    Form1->RedoAction->trigger();
    QCOMPARE(ListRows(), edited);
}


// An undo shows its change even where the row filter hides the row: the
// filter is emptied and the row selected with its value as it now is.
void TstUndo::undoShowsRowHiddenByFilter()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), UndoFile())});
    SelectNode(RootNode());
    QVERIFY(CommitEdit(0, QStringLiteral("25")));
    Form1->FilterBar->Open();
    Form1->FilterBar->Edit->setText(QStringLiteral("Range"));
    QCOMPARE(ListRows(), QStringList{QStringLiteral("Range=5")});

    Form1->UndoAction->trigger();
    QCOMPARE(Capacity(), QByteArray::fromHex("0000001e"));
    QCOMPARE(ListRows().at(0), QStringLiteral("Magazine capacity=30"));
    QCOMPARE(Form1->PropertyView->currentIndex().row(), 0);
    QCOMPARE(Form1->SelectedRow(), 0);
}

KIVEE_GUI_TEST_MAIN(TstUndo)
#include "tst_undo.moc"
