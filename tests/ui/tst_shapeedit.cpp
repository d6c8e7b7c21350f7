// Changes of the tree's shape in the editor: each edit shows what a save and
// a reload show, saves as exactly that change of the file, and undoes back to
// the file's own bytes; what may not be done is refused with the reason.
#include "EditFlows.h"

#include "entity/WriteFile.h"
#include "ui/AddPropertyDialog.h"
#include "ui/ShapeActions.h"
#include "values/ValueFromText.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QUndoStack>
#include <QtTest>

#include <functional>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// Each helper returns the bytes of one record. Speed, Title and Flag are plain rows. Mode0 and
// Mode1 are nested blocks that each hold one Rate record, with values 2 and 7, so a swap or a copy
// of them shows in the bytes and in the rows.
QByteArray Speed()
{
    return IntProp("Speed", 4);
}
QByteArray Title()
{
    return StrProp("Title", "gun");
}
QByteArray Flag()
{
    return BoolProp("Flag", true);
}
QByteArray Mode0()
{
    return NestedProp("Mode[0]", EshBlock(1, IntProp("Rate", 2)));
}
QByteArray Mode1()
{
    return NestedProp("Mode[1]", EshBlock(1, IntProp("Rate", 7)));
}

// Rows Speed, Title, Flag at the root; the blocks Mode[0] and Mode[1]
// between them.
QByteArray ShapeFile(const QList<QByteArray> &records)
{
    QByteArray esh;
    for (const QByteArray &rec : records)
        esh += rec;
    // The outer block's count is the number of records passed, and a nested block counts as one
    // record. OriginalFile therefore declares 5, and a case that adds or removes a record must
    // rebuild its expected file through this function so the count follows.
    return EntityBlock("Gun") + EshBlock(qint32(records.size()), esh);
}

QByteArray OriginalFile()
{
    // The root has three rows and two blocks in the file order Speed, Title, Mode[0], Mode[1],
    // Flag. The list therefore shows rows 0..2 as Speed, Title, Flag, and both blocks sit between
    // Title and Flag.
    return ShapeFile({Speed(), Title(), Mode0(), Mode1(), Flag()});
}

QByteArray Image(MainWindow &w)
{
    // These are the bytes a save would write, taken from the tree in memory. If the tree cannot be
    // serialised, value_or gives an empty array, so the compare fails instead of throwing on an
    // empty optional.
    return SerialiseTree(w.Document.Tree()).value_or(QByteArray());
}

// Selects the root node's rows named in `rows` (current: the first).
void SelectRows(MainWindow &w, const QList<int> &rows)
{
    // `rows` must not be empty, since first() is read. The first row is made current through
    // SelectRow; the others are added with Select|Rows so the earlier picks stay selected.
    SelectNode(w, RootNode(w));
    SelectRow(w, rows.first());
    for (int row : rows.mid(1))
        w.PropertyView->selectionModel()->select(w.PropertyView->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QStringList SelectedRowTexts(MainWindow &w)
{
    QStringList out;
    QModelIndexList rows = w.PropertyView->selectionModel()->selectedRows();
    // selectedRows() returns rows in the order they were selected. Sorting the indices gives list
    // order, so {0, 2} and {2, 0} read the same.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex &index : rows)
        out.append(index.data().toString());
    return out;
}

using TEdit = std::function<bool(MainWindow &)>;

QByteArray DialogTree()
{
    return ShapeFile({StrProp("Sprite", "a.spr", 8), IntProp("Speed", 4)});
}

}  // namespace

// QTest data columns hold only registered metatypes, so the std::function type must be declared
// before addColumn<TEdit> can use it.
Q_DECLARE_METATYPE(TEdit)

class TstShapeEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editSavesExactlyTheChange_data();
    void editSavesExactlyTheChange();
    void refusals_data();
    void refusals();
    void multiSelectionKeepsRowsSelected();
    void multiRowEditsUndoExactly_data();
    void multiRowEditsUndoExactly();
    void valueEditsOutliveShapeEdits();
    void duplicatedBlockIsShownAsReloaded();
    void addPropertyDialog();
    void keysReachTheViews();
};

void TstShapeEdit::editSavesExactlyTheChange_data()
{
    QTest::addColumn<TEdit>("edit");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("selected");

    // This wraps an edit so it first selects the picked root rows, with the first one current.
    // Each data row then carries its own selection along with the edit.
    const auto rows = [](QList<int> picked, std::function<bool(MainWindow &)> edit) {
        return TEdit([picked, edit](MainWindow &w) {
            SelectRows(w, picked);
            return edit(w);
        });
    };
    // Same as rows, but for block edits: the node at `path` in the tree is made current before the
    // edit runs.
    const auto node = [](const QString &path, std::function<bool(MainWindow &)> edit) {
        return TEdit([path, edit](MainWindow &w) {
            SelectNode(w, NodeAt(w, path));
            return edit(w);
        });
    };
    const auto del = [](MainWindow &w) { return DeleteSelected(w, TShapeTarget::Rows); };
    const auto dup = [](MainWindow &w) { return DuplicateSelected(w, TShapeTarget::Rows); };
    // The tree shape expected when an edit changes only rows. The two blocks stay put under Gun.
    const QString tree = QStringLiteral("Gun+[Mode[0],Mode[1]]");
    // The root rows of the unedited file, used when a block edit must leave the row list
    // unchanged.
    const QStringList all{u"Speed=4"_s, u"Title=gun"_s, u"Flag=TRUE"_s};

    // Speed is deleted from row 0, so Title takes its place and becomes the current row shown.
    QTest::newRow("delete a row") << rows({0}, del) << u"Undo Delete Speed"_s
                                  << ShapeFile({Title(), Mode0(), Mode1(), Flag()}) << tree
                                  << QStringList{u"Title=gun"_s, u"Flag=TRUE"_s} << u"Gun: Title=gun"_s;
    // Flag is the last row. Once it is gone, the current row falls back to Title, the row before
    // it, not past the end of the list.
    QTest::newRow("delete the last row") << rows({2}, del) << u"Undo Delete Flag"_s
                                         << ShapeFile({Speed(), Title(), Mode0(), Mode1()}) << tree
                                         << QStringList{u"Speed=4"_s, u"Title=gun"_s} << u"Gun: Title=gun"_s;
    // Rows 0 and 2 lie on either side of both blocks. Only Title remains in the list, and the
    // blocks keep their place in the file after it.
    QTest::newRow("delete rows around blocks")
        << rows({0, 2}, del) << u"Undo Delete 2 rows"_s << ShapeFile({Title(), Mode0(), Mode1()}) << tree
        << QStringList{u"Title=gun"_s} << u"Gun: Title=gun"_s;
    // The copy goes right after its source record. The selection moves onto the copy at row 2,
    // which looks the same as Title.
    QTest::newRow("duplicate a row") << rows({1}, dup) << u"Undo Duplicate Title"_s
                                     << ShapeFile({Speed(), Title(), Title(), Mode0(), Mode1(), Flag()}) << tree
                                     << QStringList{u"Speed=4"_s, u"Title=gun"_s, u"Title=gun"_s, u"Flag=TRUE"_s}
                                     << u"Gun: Title=gun"_s;
    // Each copy follows its own source, so the second Flag lands after Flag and not next to Speed.
    // The undo text counts rows, not records.
    QTest::newRow("duplicate rows") << rows({0, 2}, dup) << u"Undo Duplicate 2 rows"_s
                                    << ShapeFile({Speed(), Speed(), Title(), Mode0(), Mode1(), Flag(), Flag()}) << tree
                                    << QStringList{u"Speed=4"_s, u"Speed=4"_s, u"Title=gun"_s, u"Flag=TRUE"_s,
                                                   u"Flag=TRUE"_s}
                                    << u"Gun: Speed=4"_s;
    QTest::newRow("move a row down") << rows({0}, [](MainWindow &w) { return MoveSelected(w, TShapeTarget::Rows, 1); })
                                     << u"Undo Move Down Speed"_s
                                     << ShapeFile({Title(), Speed(), Mode0(), Mode1(), Flag()}) << tree
                                     << QStringList{u"Title=gun"_s, u"Speed=4"_s, u"Flag=TRUE"_s} << u"Gun: Speed=4"_s;
    // The blocks between two rows stay where they are: the row passes them.
    QTest::newRow("move a row past blocks")
        << rows({2}, [](MainWindow &w) { return MoveSelected(w, TShapeTarget::Rows, -1); }) << u"Undo Move Up Flag"_s
        << ShapeFile({Speed(), Flag(), Mode0(), Mode1(), Title()}) << tree
        << QStringList{u"Speed=4"_s, u"Flag=TRUE"_s, u"Title=gun"_s} << u"Gun: Flag=TRUE"_s;
    // Title and Flag move up together as one group. Speed passes the blocks and ends as the last
    // record in the file. The current row is Title, the first one picked.
    QTest::newRow("move two rows up") << rows({1, 2},
                                              [](MainWindow &w) { return MoveSelected(w, TShapeTarget::Rows, -1); })
                                      << u"Undo Move Up 2 rows"_s
                                      << ShapeFile({Title(), Flag(), Mode0(), Mode1(), Speed()}) << tree
                                      << QStringList{u"Title=gun"_s, u"Flag=TRUE"_s, u"Speed=4"_s}
                                      << u"Gun: Title=gun"_s;
    // The name is written in Windows-1252, where é is the single byte 0xE9. The expected record is
    // therefore built from the raw byte, not from UTF-8.
    QTest::newRow("rename a row") << rows(
        {0}, [](MainWindow &w) { return RenameSelected(w, TShapeTarget::Rows, QStringLiteral("Velocité")); })
                                  << u"Undo Rename Speed to Velocité"_s
                                  << ShapeFile({IntProp("Velocit\xe9", 4), Title(), Mode0(), Mode1(), Flag()}) << tree
                                  << QStringList{u"Velocité=4"_s, u"Title=gun"_s, u"Flag=TRUE"_s}
                                  << u"Gun: Velocité=4"_s;
    // Deleting a block leaves the root's rows as they were. The selection goes back to the Gun
    // node with no row, shown as just "Gun".
    QTest::newRow("delete a block") << node(u"Gun/Mode[0]"_s,
                                            [](MainWindow &w) { return DeleteSelected(w, TShapeTarget::Node); })
                                    << u"Undo Delete Mode[0]"_s << ShapeFile({Speed(), Title(), Mode1(), Flag()})
                                    << u"Gun+[Mode[1]]"_s << all << u"Gun"_s;
    // The copy is a second record named Mode[1], placed right after its source. The rows shown are
    // those of a Mode[1] block, Rate=7.
    QTest::newRow("duplicate a block") << node(u"Gun/Mode[1]"_s,
                                               [](MainWindow &w) { return DuplicateSelected(w, TShapeTarget::Node); })
                                       << u"Undo Duplicate Mode[1]"_s
                                       << ShapeFile({Speed(), Title(), Mode0(), Mode1(), Mode1(), Flag()})
                                       << u"Gun+[Mode[0],Mode[1],Mode[1]]"_s << QStringList{u"Rate=7"_s}
                                       << u"Gun/Mode[1]"_s;
    // Mode[0] moves past Mode[1] and stays between Title and Flag. It remains selected, so its own
    // row Rate=2 is shown.
    QTest::newRow("move a block down") << node(u"Gun/Mode[0]"_s,
                                               [](MainWindow &w) { return MoveSelected(w, TShapeTarget::Node, 1); })
                                       << u"Undo Move Down Mode[0]"_s
                                       << ShapeFile({Speed(), Title(), Mode1(), Mode0(), Flag()})
                                       << u"Gun+[Mode[1],Mode[0]]"_s << QStringList{u"Rate=2"_s} << u"Gun/Mode[0]"_s;
    // Renaming a block changes only its record's name. Its contents and its place between Title
    // and Flag stay the same.
    QTest::newRow("rename a block")
        << node(u"Gun/Mode[1]"_s,
                [](MainWindow &w) { return RenameSelected(w, TShapeTarget::Node, QStringLiteral("Mode[2]")); })
        << u"Undo Rename Mode[1] to Mode[2]"_s
        << ShapeFile({Speed(), Title(), Mode0(), NestedProp("Mode[2]", EshBlock(1, IntProp("Rate", 7))), Flag()})
        << u"Gun+[Mode[0],Mode[2]]"_s << QStringList{u"Rate=7"_s} << u"Gun/Mode[2]"_s;
    // With Speed current at row 0, the new record is inserted right after it, before Title. It
    // then becomes the current row.
    QTest::newRow("add after the current row")
        << rows({0},
                [](MainWindow &w) {
                    TKIVRec rec;
                    rec.Name = "Range";
                    rec.ValueType = 3;
                    // These four bytes are the value the row and the expected file read back as
                    // Range=9.
                    rec.Value = QByteArray::fromHex("00000009");
                    return AddProperty(w, std::move(rec));
                })
        << u"Undo Add Property Range"_s << ShapeFile({Speed(), IntProp("Range", 9), Title(), Mode0(), Mode1(), Flag()})
        << tree << QStringList{u"Speed=4"_s, u"Range=9"_s, u"Title=gun"_s, u"Flag=TRUE"_s} << u"Gun: Range=9"_s;
    // The block node is current and no row is picked, so the record is appended to the end of
    // Mode[0]. The nested block's count then rises from 1 to 2 in the expected bytes.
    QTest::newRow("add at the end of a block")
        << node(u"Gun/Mode[0]"_s,
                [](MainWindow &w) {
                    TKIVRec rec;
                    rec.Name = "Note";
                    rec.ValueType = 4;
                    rec.Value = "hi";
                    return AddProperty(w, std::move(rec));
                })
        << u"Undo Add Property Note"_s
        << ShapeFile({Speed(), Title(), NestedProp("Mode[0]", EshBlock(2, IntProp("Rate", 2) + StrProp("Note", "hi"))),
                      Mode1(), Flag()})
        << tree << QStringList{u"Rate=2"_s, u"Note=hi"_s} << u"Gun/Mode[0]: Note=hi"_s;
}

void TstShapeEdit::editSavesExactlyTheChange()
{
    QFETCH(TEdit, edit);
    QFETCH(QString, undoText);
    QFETCH(QByteArray, expected);
    QFETCH(QString, tree);
    QFETCH(QStringList, rows);
    QFETCH(QString, selected);

    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), OriginalFile());
    f.Start({path});
    MainWindow &w = *f.Window;
    // Each edit reports success and must post no message. The checks below cover the undo label,
    // the modified flag, the tree, the rows and the selection, before any bytes are compared.
    QVERIFY(edit(w));
    QVERIFY(f.Ui.Messages.isEmpty());
    // Qt action text may carry '&' mnemonic markers. Removing them gives the plain label to
    // compare.
    QCOMPARE(w.UndoAction->text().remove(u'&'), undoText);
    QVERIFY(w.Document.Modified());
    QCOMPARE(TreeShape(w.BlockTree), tree);
    QCOMPARE(ListRows(w), rows);
    QCOMPARE(SelectionShown(w), selected);

    // The in-memory tree must already serialise to exactly the expected file, before any save.
    QCOMPARE(Image(w), expected);

    // One undo must restore the file's original bytes and clear the modified flag. A single undo
    // step must therefore cover the whole edit, even on several rows.
    w.UndoAction->trigger();
    QCOMPARE(Image(w), OriginalFile());
    QVERIFY(!w.Document.Modified());
    // Redo must rebuild the same tree and rows that the edit gave, not merely the same bytes.
    w.RedoAction->trigger();
    QCOMPARE(TreeShape(w.BlockTree), tree);
    QCOMPARE(ListRows(w), rows);
    w.SaveTriggered();
    QCOMPARE(ReadFileBytes(path), expected);
    // Undone back to the file read and saved: its own bytes again.
    w.UndoAction->trigger();
    w.SaveTriggered();
    QCOMPARE(ReadFileBytes(path), OriginalFile());
}

void TstShapeEdit::refusals_data()
{
    QTest::addColumn<TEdit>("edit");
    QTest::addColumn<QString>("message");

    // These mirror the rows and node wrappers of editSavesExactlyTheChange_data, but pick a single
    // row by index.
    const auto onRow = [](int row, std::function<bool(MainWindow &)> edit) {
        return TEdit([row, edit](MainWindow &w) {
            SelectRows(w, {row});
            return edit(w);
        });
    };
    const auto onNode = [](const QString &path, std::function<bool(MainWindow &)> edit) {
        return TEdit([path, edit](MainWindow &w) {
            SelectNode(w, NodeAt(w, path));
            return edit(w);
        });
    };
    QTest::newRow("delete the root entity")
        << onNode(u"Gun"_s, [](MainWindow &w) { return DeleteSelected(w, TShapeTarget::Node); })
        << u"Cannot Delete Gun: it is the file's root entity."_s;
    QTest::newRow("duplicate the root entity")
        << onNode(u"Gun"_s, [](MainWindow &w) { return DuplicateSelected(w, TShapeTarget::Node); })
        << u"Cannot Duplicate Gun: it is the file's root entity."_s;
    // A default QString is empty. Renaming to it must be refused before any record changes.
    QTest::newRow("rename to nothing") << onRow(0, [](MainWindow &w) {
        return RenameSelected(w, TShapeTarget::Rows, QString());
    }) << u"Cannot Rename Speed: a property's name cannot be empty."_s;
    QTest::newRow("rename to a block's name")
        << onRow(0, [](MainWindow &w) { return RenameSelected(w, TShapeTarget::Rows, QStringLiteral("<esh>")); })
        << u"Cannot Rename Speed: a property's name cannot begin with \"<\", which begins a block."_s;
    // U+0100 lies outside Windows-1252, so the name cannot be encoded. The message names that
    // character.
    QTest::newRow("rename to a name without bytes") << onNode(u"Gun/Mode[0]"_s, [](MainWindow &w) {
        return RenameSelected(w, TShapeTarget::Node, QStringLiteral("Mode\u0100"));
    }) << u"Cannot Rename Mode[0]: the name holds the character \u0100, which has no Windows-1252 code."_s;
    QTest::newRow("move the first row up")
        << onRow(0, [](MainWindow &w) { return MoveSelected(w, TShapeTarget::Rows, -1); })
        << u"Cannot Move Up Speed: the first row cannot move up."_s;
    // Row 2 is Flag, the last row of the root list here, because the Stats block adds no row to
    // the root.
    QTest::newRow("move the last row down")
        << onRow(2, [](MainWindow &w) { return MoveSelected(w, TShapeTarget::Rows, 1); })
        << u"Cannot Move Down Flag: the last row cannot move down."_s;
    QTest::newRow("move the first block up")
        << onNode(u"Gun/Mode[0]"_s, [](MainWindow &w) { return MoveSelected(w, TShapeTarget::Node, -1); })
        << u"Cannot Move Up Mode[0]: the first block cannot move up."_s;
    // The "<attribs>" block is written from its fixed payload: a derived
    // record deleted would come back.
    QTest::newRow("delete a derived attribute") << onNode(u"Gun/Stats"_s, [](MainWindow &w) {
        SelectRow(w, 0);
        return DeleteSelected(w, TShapeTarget::Rows);
    }) << u"Cannot Delete strength: the file would not load back as shown (at Stats/perception)."_s;
    // Refused after the copy went in: the list is shown again without it.
    QTest::newRow("duplicate a derived attribute") << onNode(u"Gun/Stats"_s, [](MainWindow &w) {
        SelectRow(w, 0);
        return DuplicateSelected(w, TShapeTarget::Rows);
    }) << u"Cannot Duplicate strength: the file would not load back as shown (at Stats/strength#2)."_s;
}

void TstShapeEdit::refusals()
{
    QFETCH(TEdit, edit);
    QFETCH(QString, message);

    // This is the unedited file plus a Stats block built by AttribsBlock. The Gun/Stats cases
    // select that block's rows.
    const QByteArray file =
        ShapeFile({Speed(), Title(), Mode0(), Mode1(), Flag(), NestedProp("Stats", AttribsBlock({}))});
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), file);
    f.Start({path});
    MainWindow &w = *f.Window;
    const QString tree = TreeShape(w.BlockTree);
    // A refused edit returns false and posts exactly one message. It also leaves the undo stack
    // empty, the document unmodified, the tree shape unchanged and the serialised bytes equal to
    // the file. This holds even for the duplicate that is refused only after the copy went in.
    QVERIFY(!edit(w));
    QCOMPARE(f.Ui.Messages.size(), 1);
    QCOMPARE(f.Ui.Messages.first().Text, message);
    QCOMPARE(w.UndoStack->count(), 0);
    QVERIFY(!w.Document.Modified());
    QCOMPARE(TreeShape(w.BlockTree), tree);
    QCOMPARE(Image(w), file);
}

// Several rows duplicated or moved stay selected, the edit dialog and the
// panel take the current one, and undo selects the rows selected before.
void TstShapeEdit::multiSelectionKeepsRowsSelected()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), OriginalFile())});
    MainWindow &w = *f.Window;
    SelectRows(w, {0, 2});
    QCOMPARE(SelectedRowTexts(w), (QStringList{u"Speed"_s, u"Flag"_s}));
    // Rows 0 and 2 are picked. The current row is the first one picked, row 0.
    QCOMPARE(w.SelectedRow(), 0);

    // Duplicating Speed and Flag gives Speed, Speed, Title, Flag, Flag. The selection moves to the
    // copies at rows 1 and 4, and the names stay Speed and Flag.
    QVERIFY(DuplicateSelected(w, TShapeTarget::Rows));
    QCOMPARE(ListRows(w), (QStringList{u"Speed=4"_s, u"Speed=4"_s, u"Title=gun"_s, u"Flag=TRUE"_s, u"Flag=TRUE"_s}));
    QCOMPARE(SelectedRowTexts(w), (QStringList{u"Speed"_s, u"Flag"_s}));
    QCOMPARE(w.PropertyView->selectionModel()->selectedRows().size(), 2);
    QVERIFY(w.PropertyView->selectionModel()->isRowSelected(1));
    QVERIFY(w.PropertyView->selectionModel()->isRowSelected(4));

    // Both copies move up one row, to rows 0 and 3. Each trades places with an identical
    // neighbour, so the text of the list does not change, but the selection must follow the moved
    // rows.
    QVERIFY(MoveSelected(w, TShapeTarget::Rows, -1));
    QCOMPARE(ListRows(w), (QStringList{u"Speed=4"_s, u"Speed=4"_s, u"Title=gun"_s, u"Flag=TRUE"_s, u"Flag=TRUE"_s}));
    QVERIFY(w.PropertyView->selectionModel()->isRowSelected(0));
    QVERIFY(w.PropertyView->selectionModel()->isRowSelected(3));

    // Row 2 is Title. The value edit becomes a third step on the undo stack, on top of the
    // duplicate and the move.
    QVERIFY(CommitEdit(w, 2, QStringLiteral("shotgun")));
    QCOMPARE(ListRows(w).at(2), QStringLiteral("Title=shotgun"));

    // Three undos reverse the value edit, the move and the duplicate in that order. They bring
    // back the original bytes, the selection of Speed and Flag from before the duplicate, and
    // Speed as the current row in the name field.
    w.UndoAction->trigger();
    w.UndoAction->trigger();
    w.UndoAction->trigger();
    QCOMPARE(Image(w), OriginalFile());
    QCOMPARE(SelectedRowTexts(w), (QStringList{u"Speed"_s, u"Flag"_s}));
    QCOMPARE(w.PropertyNameText->text(), QStringLiteral("Speed"));
}

namespace {

// Rows A..F, blocks M0 and M1 between them, named by letter in `tokens`.
QByteArray LetterFile(const QString &tokens)
{
    QList<QByteArray> records;
    for (const QString &token : tokens.split(u' ', Qt::SkipEmptyParts)) {
        if (token == u"M0"_s)
            records.append(Mode0());
        else if (token == u"M1"_s)
            records.append(Mode1());
        else
            records.append(IntProp(token.toLatin1(), token.at(0).unicode() - 'A'));
    }
    return ShapeFile(records);
}

// The selected rows' names in list order, the current one first.
QString SelectedRowsShown(MainWindow &w)
{
    // SelectedRow() may name no valid row, as after every row is deleted. The current part then
    // reads "-". For example, after deleting all rows the result is "-: " with an empty list.
    const QModelIndex current = w.PropertyView->model()->index(w.SelectedRow(), 0);
    return (current.isValid() ? current.data().toString() : u"-"_s) + u": "_s + SelectedRowTexts(w).join(u' ');
}

}  // namespace

// Shape edits of several rows, the whole list among them: the exact bytes
// after the edit, the file's own bytes after its undo, and the selection of
// each state back with it.
void TstShapeEdit::multiRowEditsUndoExactly_data()
{
    QTest::addColumn<QList<int>>("picked");  // empty: every row (Ctrl+A)
    QTest::addColumn<TEdit>("edit");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("selected");

    const TEdit del = [](MainWindow &w) { return DeleteSelected(w, TShapeTarget::Rows); };
    const TEdit dup = [](MainWindow &w) { return DuplicateSelected(w, TShapeTarget::Rows); };
    const TEdit up = [](MainWindow &w) { return MoveSelected(w, TShapeTarget::Rows, -1); };
    const TEdit down = [](MainWindow &w) { return MoveSelected(w, TShapeTarget::Rows, 1); };
    // The original rows A..F are list rows 0..5. Picking 0, 2 and 5 deletes A, C and F. B moves
    // into the current row because A is gone.
    QTest::newRow("delete three") << QList<int>{0, 2, 5} << del << u"Undo Delete 3 rows"_s << u"B M0 D M1 E"_s
                                  << u"B: B"_s;
    // B, C and E are each copied right after themselves. The C copy therefore follows C, past M0.
    // The selection is on the three copies, and the first copy is current.
    QTest::newRow("duplicate three") << QList<int>{1, 2, 4} << dup << u"Undo Duplicate 3 rows"_s
                                     << u"A B B M0 C C D M1 E E F"_s << u"B: B C E"_s;
    // In the list, B and C move above A, and E moves above D. The blocks stay after the second and
    // fourth rows, so A now sits after M0 and D after M1.
    QTest::newRow("move three up") << QList<int>{1, 2, 4} << up << u"Undo Move Up 3 rows"_s << u"B C M0 A E M1 D F"_s
                                   << u"B: B C E"_s;
    // A trades places with B, and D with E. The blocks again stay after the second and fourth
    // rows, and A stays current.
    QTest::newRow("move two down") << QList<int>{0, 3} << down << u"Undo Move Down 2 rows"_s << u"B A M0 C E M1 D F"_s
                                   << u"A: A D"_s;
    // An empty pick selects every row. Deleting all six leaves only the two blocks, with no
    // current row and nothing selected.
    QTest::newRow("delete all") << QList<int>{} << del << u"Undo Delete 6 rows"_s << u"M0 M1"_s << u"-: "_s;
    // Every row is doubled in place. M0 follows the copies of B, and M1 follows the copies of D.
    QTest::newRow("duplicate all") << QList<int>{} << dup << u"Undo Duplicate 6 rows"_s
                                   << u"A A B B M0 C C D D M1 E E F F"_s << u"A: A B C D E F"_s;
}

void TstShapeEdit::multiRowEditsUndoExactly()
{
    QFETCH(QList<int>, picked);
    QFETCH(TEdit, edit);
    QFETCH(QString, undoText);
    QFETCH(QString, expected);
    QFETCH(QString, selected);

    const QByteArray original = LetterFile(u"A B M0 C D M1 E F"_s);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), original)});
    MainWindow &w = *f.Window;
    // selectAll() needs a current row in the list view first, so row 0 is selected before the
    // whole list is.
    if (picked.isEmpty()) {
        SelectRows(w, {0});
        w.PropertyView->selectAll();
    } else {
        SelectRows(w, picked);
    }
    // The selection is recorded before the edit, because undo must restore exactly this selection
    // and current row.
    const QString before = SelectedRowsShown(w);

    QVERIFY(edit(w));
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(w.UndoAction->text().remove(u'&'), undoText);
    QCOMPARE(Image(w), LetterFile(expected));
    QCOMPARE(SelectedRowsShown(w), selected);
    // Row edits must leave the Gun node selected. The part before ':' of the shown selection is
    // therefore just "Gun".
    QCOMPARE(SelectionShown(w).section(u':', 0, 0), u"Gun"_s);

    // Undo, redo and undo again are each checked. This confirms that a step can be replayed
    // without drifting in bytes or in selection.
    w.UndoAction->trigger();
    QCOMPARE(Image(w), original);
    QCOMPARE(SelectedRowsShown(w), before);
    w.RedoAction->trigger();
    QCOMPARE(Image(w), LetterFile(expected));
    QCOMPARE(SelectedRowsShown(w), selected);
    w.UndoAction->trigger();
    QCOMPARE(Image(w), original);
    QCOMPARE(SelectedRowsShown(w), before);
}

// A value edit undone after shape edits of its level undone: the edit
// finds its record again, though the level grew and shrank in between.
void TstShapeEdit::valueEditsOutliveShapeEdits()
{
    const QByteArray original = LetterFile(u"A B M0 C D M1 E F"_s);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), original)});
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    // Row 4 is E (value 4). This edit is the first step on the undo stack.
    QVERIFY(CommitEdit(w, 4, QStringLiteral("40")));  // E
    // Each round duplicates every row, so the root grows from 6 rows to 12, 24 and then 48. It
    // also adds three steps to the undo stack.
    for (int round = 0; round < 3; ++round) {
        SelectRows(w, {0});
        w.PropertyView->selectAll();
        QVERIFY(DuplicateSelected(w, TShapeTarget::Rows));
    }
    QCOMPARE(ListRows(w).size(), 48);
    // Row 47 is the last of the eight copies of F. This value edit is step five.
    QVERIFY(CommitEdit(w, 47, QStringLiteral("50")));  // the last copy of F
    SelectRows(w, {0, 1, 2});
    // Deleting rows 0..2 leaves 45 rows and is step six. The root list has now grown and shrunk
    // since both value edits.
    QVERIFY(DeleteSelected(w, TShapeTarget::Rows));
    QCOMPARE(ListRows(w).size(), 45);

    // Undoing the delete brings back all 48 rows, and the F edit must still sit on row 47.
    w.UndoAction->trigger();
    QCOMPARE(ListRows(w).at(47), u"F=50"_s);
    // Four more undos reverse the F edit and the three duplicates, which leaves 6 rows. The E edit
    // must be found again on row 4.
    for (int step = 0; step < 4; ++step)
        w.UndoAction->trigger();
    QCOMPARE(ListRows(w).at(4), u"E=40"_s);
    // The sixth undo reverses the E edit, leaving the file's own bytes and no modification.
    w.UndoAction->trigger();
    QCOMPARE(Image(w), original);
    QVERIFY(!w.Document.Modified());
    // All six steps are redone. E=40 was copied through three doublings, giving 8 rows. F=50
    // shifts from row 47 to row 44 because three rows before it were deleted.
    for (int step = 0; step < 6; ++step)
        w.RedoAction->trigger();
    QCOMPARE(ListRows(w).size(), 45);
    QCOMPARE(ListRows(w).at(44), u"F=50"_s);
    QCOMPARE(ListRows(w).filter(u"E=40"_s).size(), 8);
}

// A copy of Mode[0] is another record named Mode[0]: its address and its
// node are those a reload of the saved file gives.
void TstShapeEdit::duplicatedBlockIsShownAsReloaded()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("gun.ent"), OriginalFile());
    f.Start({path});
    MainWindow &w = *f.Window;
    SelectNode(w, NodeAt(w, QStringLiteral("Gun/Mode[0]")));
    // The copy of Mode[0] becomes a second child named Mode[0] under the root, right after its
    // source. The selection moves to it, and row 0 of the copy is given Rate=3 so it differs from
    // the source.
    QVERIFY(DuplicateSelected(w, TShapeTarget::Node));
    SelectRow(w, 0);
    QVERIFY(CommitEdit(w, 0, QStringLiteral("3")));
    const QString shown = TreeShape(w.BlockTree);
    const QStringList rows = ListRows(w);
    QCOMPARE(shown, QStringLiteral("Gun+[Mode[0],Mode[0],Mode[1]]"));
    QCOMPARE(SelectionShown(w), QStringLiteral("Gun/Mode[0]: Rate=3"));
    // The current item's parent is top-level item 0, the Gun root. The current item is that root's
    // child 1, so the edited copy is the second Mode[0], not the first.
    QCOMPARE(w.BlockTree->indexOfTopLevelItem(w.BlockTree->currentItem()->parent()), 0);
    QCOMPARE(w.BlockTree->topLevelItem(0)->indexOfChild(w.BlockTree->currentItem()), 1);

    w.SaveTriggered();
    // A copy: the saved file itself would only raise the window that has it.
    const QString copy = f.Path(QStringLiteral("gun-saved.ent"));
    // The reload opens a copy of the saved file under another name.
    QVERIFY(QFile::copy(path, copy));
    EditorFixture reloaded;
    reloaded.Start({copy});
    QCOMPARE(TreeShape(reloaded.Window->BlockTree), shown);
    // Child 1 of the reloaded root is the second Mode[0]. Its rows must match what the editor
    // showed for the copy, including Rate=3.
    SelectNode(*reloaded.Window, reloaded.Window->BlockTree->topLevelItem(0)->child(1));
    QCOMPARE(ListRows(*reloaded.Window), rows);
}

// The dialog of Add Property: a known name brings its type, a bad value is
// refused by the edit dialog's rule, and OK gives the property.
void TstShapeEdit::addPropertyDialog()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), DialogTree())});
    MainWindow &w = *f.Window;
    // The dialog is built from the document's tree, and the tests call its widgets and slot
    // directly. It is never shown.
    TAddPropertyDialog dialog(w.Document.Tree(), &w);
    // "Magazine capacity" is offered even though this file has no such record. Block names such as
    // "<entity>" are not offered.
    QVERIFY(dialog.NameBox->findText(QStringLiteral("Magazine capacity")) >= 0);
    QCOMPARE(dialog.NameBox->findText(QStringLiteral("<entity>")), -1);
    // With no name chosen, the type starts at 3 and the value at "0".
    QCOMPARE(dialog.TypeBox->currentData().toInt(), 3);
    QCOMPARE(dialog.ValueEdit->text(), QStringLiteral("0"));

    // Choosing Sprite takes type 8 from the file's own Sprite record. The type box shows it as "8
    // Path to sprite".
    dialog.NameBox->setCurrentIndex(dialog.NameBox->findText(QStringLiteral("Sprite")));
    QCOMPARE(dialog.TypeBox->currentData().toInt(), 8);
    QCOMPARE(dialog.TypeBox->currentText(), QStringLiteral("8 Path to sprite"));
    // A typed name that matches a record in the file also brings its type. Speed is written with
    // IntProp, and the box shows type 3.
    dialog.NameBox->setEditText(QStringLiteral("Speed"));
    QCOMPARE(dialog.TypeBox->currentData().toInt(), 3);

    // "fast" is not an integer. OK leaves Result empty and posts the edit dialog's integer range
    // message.
    dialog.ValueEdit->setText(QStringLiteral("fast"));
    dialog.OkClicked();
    QVERIFY(!dialog.Result);
    QCOMPARE(f.Ui.Messages.size(), 1);
    QCOMPARE(f.Ui.Messages.first().Text, IntRangeMessage());

    // A name beginning with "<" is refused by the same rule that refuses renames. Result stays
    // empty.
    dialog.NameBox->setEditText(QStringLiteral("<Speed"));
    dialog.OkClicked();
    QVERIFY(!dialog.Result);
    QCOMPARE(f.Ui.Messages.last().Text,
             QStringLiteral("Cannot Add Property: a property's name cannot begin with \"<\", which begins a block."));

    dialog.NameBox->setEditText(QStringLiteral("Speed 2"));
    // "$10" is read as hexadecimal and gives 16. It is stored as the four bytes 00 00 00 10, which
    // the row later shows as Speed 2=16.
    dialog.ValueEdit->setText(QStringLiteral("$10"));
    dialog.OkClicked();
    QVERIFY(dialog.Result);
    QCOMPARE(dialog.Result->Name, QByteArray("Speed 2"));
    QCOMPARE(dialog.Result->ValueType, 3);
    QCOMPARE(dialog.Result->Value, QByteArray::fromHex("00000010"));

    SelectNode(w, RootNode(w));
    // The root is selected before adding, and the record lands after the last row, as the expected
    // bytes show. The expected file has three records, so its count is 3.
    QVERIFY(AddProperty(w, std::move(*dialog.Result)));
    QCOMPARE(ListRows(w), (QStringList{u"Sprite=a.spr"_s, u"Speed=4"_s, u"Speed 2=16"_s}));
    QCOMPARE(Image(w), ShapeFile({StrProp("Sprite", "a.spr", 8), IntProp("Speed", 4), IntProp("Speed 2", 16)}));

    // A type without a value takes none.
    TAddPropertyDialog typeless(w.Document.Tree(), &w);
    typeless.NameBox->setEditText(QStringLiteral("Odd"));
    // Type 7 is picked by its item data, not by its position in the box. Its value field is
    // disabled, and the result carries an empty value.
    typeless.TypeBox->setCurrentIndex(typeless.TypeBox->findData(7));
    QVERIFY(!typeless.ValueEdit->isEnabled());
    typeless.OkClicked();
    QVERIFY(typeless.Result);
    QCOMPARE(typeless.Result->Value, QByteArray());
}

// The keys work in the view that has the focus, and only there: the filter
// line keeps Delete for its text.
void TstShapeEdit::keysReachTheViews()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), OriginalFile())});
    MainWindow &w = *f.Window;
    SelectRows(w, {0});
    w.PropertyView->setFocus();
    // Ctrl+D in the list duplicates the current row. The copy at row 1 becomes current.
    QTest::keyClick(w.PropertyView, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(ListRows(w), (QStringList{u"Speed=4"_s, u"Speed=4"_s, u"Title=gun"_s, u"Flag=TRUE"_s}));
    // Alt+Down moves the current copy from row 1 to row 2. The selection shown still reads
    // Speed=4.
    QTest::keyClick(w.PropertyView, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(SelectionShown(w), QStringLiteral("Gun: Speed=4"));
    QCOMPARE(w.PropertyView->currentIndex().row(), 2);
    // Delete removes the moved copy at row 2, which leaves the original three rows. The undo label
    // names Speed, the copy's name.
    QTest::keyClick(w.PropertyView, Qt::Key_Delete);
    QCOMPARE(ListRows(w), (QStringList{u"Speed=4"_s, u"Title=gun"_s, u"Flag=TRUE"_s}));
    QCOMPARE(w.UndoAction->text().remove(u'&'), QStringLiteral("Undo Delete Speed"));

    SelectNode(w, NodeAt(w, QStringLiteral("Gun/Mode[1]")));
    w.BlockTree->setFocus();
    // With the tree focused, Alt+Up moves the selected block Mode[1] above Mode[0]. It stays
    // selected, with no row.
    QTest::keyClick(w.BlockTree, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(TreeShape(w.BlockTree), QStringLiteral("Gun+[Mode[1],Mode[0]]"));
    QCOMPARE(SelectionShown(w), QStringLiteral("Gun/Mode[1]"));

    // The filter line is looked up by object name, so it must exist once the action fires.
    w.FilterRowsAction->trigger();
    auto *filter = w.findChild<QLineEdit *>(QStringLiteral("FilterEdit"));
    QVERIFY(filter);
    filter->setText(QStringLiteral("ab"));
    // With the cursor at 0, Delete removes the "a" in the line's text. The unchanged tree shows
    // that Delete reached neither the list nor the tree.
    filter->setCursorPosition(0);
    QTest::keyClick(filter, Qt::Key_Delete);
    QCOMPARE(filter->text(), QStringLiteral("b"));
    QCOMPARE(TreeShape(w.BlockTree), QStringLiteral("Gun+[Mode[1],Mode[0]]"));
}

KIVEE_GUI_TEST_MAIN(TstShapeEdit)
#include "tst_shapeedit.moc"
