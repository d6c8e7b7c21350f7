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
        + EshBlock(3,
                   IntProp("Magazine capacity", 30) + IntProp("Range", 5)
                       + NestedProp("Stats", AttribsBlock(AttribsPayload())));
}

QByteArray Capacity(MainWindow &w)
{
    return w.Document.Tree().front().Children->at(0).Value;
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

KIVEE_GUI_TEST_MAIN(TstUndo)
#include "tst_undo.moc"
