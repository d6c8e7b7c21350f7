// Copy and Paste of records: the selected rows or node as "ADDRESS [TYPE] = TEXT"
// lines and as their JSON; records pasted into another window (or from
// another running editor) as one undoable step; plain lines that set values.
#include "EditFlows.h"

#include "exchange/TreeJson.h"
#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/Clipboard.h"
#include "ui/TreeBuild.h"

#include <QAction>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUndoStack>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

namespace {

// The nested entity "Scope" holds one row, Zoom=4. GunFile uses it and so does the expected output
// of a pasted Sight, so the saved bytes can match.
QByteArray SightBlock()
{
    return EntityBlock("Scope") + EshBlock(1, IntProp("Zoom", 4));
}

// Where records are copied from: root "Gun" with two rows and a nested block.
QByteArray GunFile()
{
    // The count 3 matches the three records. Ammo and Label become list rows 0 and 1, and Sight, a
    // nested entity, becomes a child node in the tree.
    return EntityBlock("Gun")
        + EshBlock(3, IntProp("Ammo", 30) + StrProp("Label", "x") + NestedProp("Sight", SightBlock()));
}

// Where they are pasted: root "Box" with two rows and a nested block.
QByteArray BoxWith(const QByteArray &records, int count)
{
    // `count` must equal the number of records joined in `records`. Callers pass 3, 4 or 5 to
    // match what they build.
    return EntityBlock("Box") + EshBlock(count, records);
}

// These fragments are the same bytes as the records of GunFile and BoxFile, so each expected file
// is built by putting them in a new order.
const QByteArray Size = IntProp("Size", 1);
const QByteArray Weight = IntProp("Weight", 2);
const QByteArray Lid = NestedProp("Lid", EntityBlock("Cap") + EshBlock(1, IntProp("Open", 0)));
const QByteArray Ammo = IntProp("Ammo", 30);
const QByteArray Label = StrProp("Label", "x");
const QByteArray Sight = NestedProp("Sight", SightBlock());

QByteArray BoxFile()
{
    // The list shows this file as "Size=1 Weight=2" and Lid becomes a tree node. Several tests
    // check that the list is unchanged by comparing it with this text.
    return BoxWith(Size + Lid + Weight, 3);
}

// Selects these rows of the list, as a user's Ctrl+click does.
void SelectRows(MainWindow &w, const QList<int> &rows)
{
    // The selection is cleared first so that the given rows are the whole selection; Select | Rows
    // adds each whole row without moving the current index.
    QItemSelectionModel *selection = w.PropertyView->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(w.PropertyView->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// A second window of the program, with `path` open in it.
std::unique_ptr<MainWindow> SecondWindow(EditorFixture &f, const QString &path)
{
    // This window is made without Start, so it has no splash and is never shown. It takes its file
    // from the same fake's OpenAnswers queue that the fixture uses.
    auto w = std::make_unique<MainWindow>();
    f.Ui.OpenAnswers.push_back(path);
    w->OpenTriggered();
    return w;
}

bool Save(MainWindow &w)
{
    // A save counts as successful when it cleared the document's modified flag.
    w.SaveTriggered();
    return !w.Document.Modified();
}

// This clears the second window's modified flag when it leaves scope, so that window closes
// without a question. It is declared after the window it refers to, so it is destroyed first,
// while that window still exists.
struct ClosedWindow {
    std::unique_ptr<MainWindow> &Window;
    ~ClosedWindow() { Window->Document.SetModified(false); }
};

}  // namespace

class TstClipboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyRows_data();
    void copyRows();
    void copyNode();
    void pasteIntoAnotherWindow_data();
    void pasteIntoAnotherWindow();
    void pasteFromAnotherInstance();
    void pasteLines();
    void pasteLinesNoneSet();
    void pasteLinesUnfilledValue_data();
    void pasteLinesUnfilledValue();
    void refusals_data();
    void refusals();
    void menus();
};

void TstClipboard::copyRows_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("text");
    // The text holds "NAME [TYPE] = TEXT" lines; with more than one line they are joined by "\n"
    // and no newline follows the last one.
    QTest::newRow("one row") << QList<int>{1} << QStringLiteral("Label [Custom string] = x");
    // The rows are selected in the order 1, 0, but the text still follows list order, Ammo before
    // Label.
    QTest::newRow("two rows") << QList<int>{1, 0} << QStringLiteral("Ammo [Integer] = 30\nLabel [Custom string] = x");
}

void TstClipboard::copyRows()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, text);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), GunFile())});
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    SelectRows(w, rows);
    w.PropertyView->setFocus();
    // Ctrl+C acts on the focused view, so the list's selected rows are copied here and not the
    // tree's node.
    QTest::keyClick(w.PropertyView, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->text(), text);
    std::vector<const TKIVRec *> records;
    // The expected JSON is built in row order 0, 1 whatever the selection order was, so the
    // records format keeps list order too.
    for (int row : {0, 1})
        if (rows.contains(row))
            records.push_back(w.ListModel->RecordAt(row));
    QCOMPARE(data->data(RecordsMimeType()), RecordsJson(records));
}

// With the tree focused, Copy takes the node: its address and its record
// with the block below it. The root is the file itself: nothing is copied,
// and a message says why.
void TstClipboard::copyNode()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), GunFile())});
    MainWindow &w = *f.Window;
    // Known text is put on the clipboard first, so finding it unchanged proves the refused copy
    // wrote nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    w.BlockTree->setFocus();
    SelectNode(w, RootNode(w));
    // The log is cleared so that only the beep and message of this copy are compared.
    f.Ui.Clear();
    QTest::keyClick(w.BlockTree, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(f.Ui.Log,
             QStringList({QStringLiteral("beep:default"),
                          QStringLiteral("message:Cannot copy Gun: it is the file's own block, which has no "
                                         "place among the records of a block. Select its rows in the list "
                                         "to copy them.")}));
    f.Ui.Clear();
    SelectNode(w, ChildNode(w, QStringLiteral("Sight")));
    // Focus goes back to the tree after the row is selected, so the node is what gets copied.
    SelectRow(w, 0);  // the row of the list is not what the tree copies
    w.BlockTree->setFocus();
    QTest::keyClick(w.BlockTree, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->text(), QStringLiteral("Sight"));
    const TKIVRec *sight = NodeRecord(ChildNode(w, QStringLiteral("Sight")));
    QVERIFY(f.Ui.Log.isEmpty());
    QCOMPARE(data->data(RecordsMimeType()), RecordsJson({sight}));
    // The nested block below Sight must be in the JSON, not only the Sight record itself.
    QVERIFY(data->data(RecordsMimeType()).contains("\"Zoom\""));
}

void TstClipboard::pasteIntoAnotherWindow_data()
{
    QTest::addColumn<QString>("fromNode");  // empty: rows 0 and 1 of the root
    QTest::addColumn<QString>("toNode");  // empty: the root
    QTest::addColumn<int>("toRow");  // -1: none
    QTest::addColumn<bool>("tree");  // pasted with the tree focused
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("undoText");
    // With row 0 (Size) selected, the records go directly after Size and before Lid; the top
    // block's count goes from 3 to 5.
    QTest::newRow("rows after a row") << QString() << QString() << 0 << false
                                      << BoxWith(Size + Ammo + Label + Lid + Weight, 5)
                                      << QStringLiteral("Paste 2 records");
    // With no row selected (-1), the records are appended after Weight.
    QTest::newRow("rows at the end of the block")
        << QString() << QString() << -1 << false << BoxWith(Size + Lid + Weight + Ammo + Label, 5)
        << QStringLiteral("Paste 2 records");
    // With Lid selected in the tree, the records go after Open inside Lid's block, whose count
    // goes from 1 to 3, while the top block keeps 3.
    QTest::newRow("rows into a nested block")
        << QString() << QStringLiteral("Lid") << -1 << false
        << BoxWith(Size + NestedProp("Lid", EntityBlock("Cap") + EshBlock(3, IntProp("Open", 0) + Ammo + Label))
                       + Weight,
                   3)
        << QStringLiteral("Paste 2 records");
    // A copied node is a single record. Pasted after the Size row, it lands before Lid and the
    // count becomes 4.
    QTest::newRow("node after a row") << QStringLiteral("Sight") << QString() << 0 << false
                                      << BoxWith(Size + Sight + Lid + Weight, 4) << QStringLiteral("Paste 1 record");
    // With the tree focused and Lid selected, the node is placed after Lid's record rather than
    // after the list row.
    QTest::newRow("node after a node in the tree")
        << QStringLiteral("Sight") << QStringLiteral("Lid") << 0 << true << BoxWith(Size + Lid + Sight + Weight, 4)
        << QStringLiteral("Paste 1 record");
}

void TstClipboard::pasteIntoAnotherWindow()
{
    QFETCH(QString, fromNode);
    QFETCH(QString, toNode);
    QFETCH(int, toRow);
    QFETCH(bool, tree);
    QFETCH(QByteArray, saved);
    QFETCH(QString, undoText);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), GunFile())});
    const QString boxPath = f.Write(QStringLiteral("box.ent"), BoxFile());
    std::unique_ptr<MainWindow> box = SecondWindow(f, boxPath);
    const ClosedWindow closed{box};
    MainWindow &gun = *f.Window;
    // An empty fromNode copies list rows 0 and 1 of the root; otherwise the named child node is
    // copied from the tree.
    if (fromNode.isEmpty()) {
        SelectNode(gun, RootNode(gun));
        SelectRows(gun, {0, 1});
        CopySelection(gun, TClipView::List);
    } else {
        SelectNode(gun, ChildNode(gun, fromNode));
        CopySelection(gun, TClipView::Tree);
    }
    // The source goes before the paste: nothing pasted may lean on it.
    f.Window->Document.SetModified(false);
    f.Window.reset();

    SelectNode(*box, toNode.isEmpty() ? RootNode(*box) : ChildNode(*box, toNode));
    if (toRow >= 0)
        SelectRow(*box, toRow);
    PasteClipboard(*box, tree ? TClipView::Tree : TClipView::List);
    // If a message appeared, the whole log is printed as the failure text.
    QVERIFY2(f.Ui.Messages.isEmpty(), qPrintable(f.Ui.Log.join(u'\n')));
    // The undo text names the number of records, which shows the paste became one undo step.
    QCOMPARE(box->UndoStack->undoText(), undoText);
    QVERIFY(box->Document.Modified());
    QVERIFY(Save(*box));
    QCOMPARE(ReadFileBytes(boxPath), saved);
    // What the views show is what the file holds: the last pasted is selected.
    const QString last = fromNode.isEmpty() ? QStringLiteral("Label") : fromNode;
    if (fromNode.isEmpty())
        QCOMPARE(box->PropertyNameText->text(), last);
    else
        QCOMPARE(box->BlockTree->currentItem()->text(0), last);

    // After an undo, the save must give the original Box bytes exactly, and after a redo the
    // pasted bytes again.
    box->UndoStack->undo();
    QVERIFY(Save(*box));
    QCOMPARE(ReadFileBytes(boxPath), BoxFile());
    box->UndoStack->redo();
    QVERIFY(Save(*box));
    QCOMPARE(ReadFileBytes(boxPath), saved);
}

// Another running editor offers only the records' JSON.
void TstClipboard::pasteFromAnotherInstance()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("box.ent"), BoxFile());
    f.Start({path});
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    // The list has only rows 0 and 1, so row 2 leaves no row current; the saved file shows the
    // records appended after Weight.
    SelectRow(w, 2);
    // QClipboard takes ownership of the mime data, so it is not deleted here. Only the records
    // format is set, with no text.
    auto *data = new QMimeData;
    data->setData(RecordsMimeType(),
                  R"([{"name":"Ammo","type":3,"value":"0000001e"},)"
                  R"({"name":"Label","type":4,"text":"x"}])");
    QGuiApplication::clipboard()->setMimeData(data);
    w.PropertyView->setFocus();
    QTest::keyClick(w.PropertyView, Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(f.Ui.Messages.isEmpty(), qPrintable(f.Ui.Log.join(u'\n')));
    QCOMPARE(ListRows(w).join(u' '), QStringLiteral("Size=1 Weight=2 Ammo=30 Label=x"));
    QVERIFY(Save(w));
    QCOMPARE(ReadFileBytes(path), BoxWith(Size + Lid + Weight + Ammo + Label, 5));
}

// Plain lines set the values whose addresses exist, in one step; the others
// are told in one message.
void TstClipboard::pasteLines()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("box.ent"), BoxFile());
    f.Start({path});
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    // Of the seven lines, the blank one is skipped, leaving six values. Size, Lid/Open and the
    // second Weight line are set; Nope, "Weight = abc" and the line without "=" fail, which gives
    // "3 of 6". The "\r\n" ending is read as a line break.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("Size = 7\r\nNope = 1\n\nWeight = abc\nLid/Open = 5\nWeight=9\nno equals sign\n"));
    f.Ui.Clear();
    w.PasteAction->trigger();
    QCOMPARE(f.Ui.Log,
             QStringList({QStringLiteral("beep:error"),
                          QStringLiteral("message:3 of 6 values were not pasted:\n"
                                         "Nope: no property 'Nope': nothing named 'Nope' at the top\n"
                                         "Weight: \"abc\": Enter a value between \u20132147483648 and 2147483647\n"
                                         "\"no equals sign\": not ADDRESS = TEXT")}));
    // All three values make up a single undo step.
    QCOMPARE(w.UndoStack->count(), 1);
    QCOMPARE(w.UndoStack->undoText(), QStringLiteral("Paste 3 values"));
    // Lid/Open is not in the list because it belongs to Lid's block; the saved file shows Open=5
    // below.
    QCOMPARE(ListRows(w).join(u' '), QStringLiteral("Size=7 Weight=9"));
    QVERIFY(Save(w));
    QCOMPARE(ReadFileBytes(path),
             BoxWith(IntProp("Size", 7) + NestedProp("Lid", EntityBlock("Cap") + EshBlock(1, IntProp("Open", 5)))
                         + IntProp("Weight", 9),
                     3));
    // One undo brings back both the list and the original bytes.
    w.UndoStack->undo();
    QCOMPARE(ListRows(w).join(u' '), QStringLiteral("Size=1 Weight=2"));
    QVERIFY(Save(w));
    QCOMPARE(ReadFileBytes(path), BoxFile());
}

void TstClipboard::pasteLinesNoneSet()
{
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("box.ent"), BoxFile());
    f.Start({path});
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    // Both lines are refused: Nope does not exist and Lid is a nested block.
    QGuiApplication::clipboard()->setText(QStringLiteral("Nope = 1\nLid = 3"));
    f.Ui.Clear();
    w.PasteAction->trigger();
    QCOMPARE(f.Ui.Messages.size(), 1);
    QVERIFY2(f.Ui.Messages[0].Text.startsWith(QStringLiteral("No value was pasted:\nNope: ")),
             qPrintable(f.Ui.Messages[0].Text));
    // The heading line plus one line per refused value gives exactly two line breaks.
    QCOMPARE(f.Ui.Messages[0].Text.count(u'\n'), 2);
    // When nothing is set, no undo step is pushed and the document stays unmodified.
    QCOMPARE(w.UndoStack->count(), 0);
    QVERIFY(!w.Document.Modified());
}

void TstClipboard::pasteLinesUnfilledValue_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");
    // Key is written as type 2, so its text needs exactly 8 hex digits; 7 and 9 digits are both
    // refused.
    QTest::newRow("hex, a digit short") << QStringLiteral(
        "Key = 0A1B2C3") << QStringLiteral("Key: \"0A1B2C3\": a value of type 2 is written as 8 hex digits");
    QTest::newRow("hex, a digit over") << QStringLiteral(
        "Key = 0A1B2C3D4") << QStringLiteral("Key: \"0A1B2C3D4\": a value of type 2 is written as 8 hex digits");
    // Tint holds twelve bytes of type 5; an empty field among the twelve comma-separated numbers
    // is refused.
    QTest::newRow("colour, a number missing")
        << QStringLiteral("Tint = 1,2,,4,5,6,7,8,9,10,11,12")
        << QStringLiteral("Tint: \"1,2,,4,5,6,7,8,9,10,11,12\": a colour is written as twelve numbers from 0 to "
                          "255, separated by commas");
}

// A pasted line whose text leaves part of a value unfilled is refused for
// what it lacks, not with the edit dialog's words about its Esc key.
void TstClipboard::pasteLinesUnfilledValue()
{
    QFETCH(QString, line);
    QFETCH(QString, message);
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("box.ent"),
                                 BoxWith(IntProp("Key", 1, 2) + PackedProp("Tint", 5, QByteArray(12, '\1')), 2));
    f.Start({path});
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    // The rows are recorded before the paste to show afterwards that the list did not change.
    const QStringList rows = ListRows(w);
    QGuiApplication::clipboard()->setText(line);
    f.Ui.Clear();
    w.PasteAction->trigger();
    QCOMPARE(f.Ui.MessageTexts(), QStringList{QStringLiteral("No value was pasted:\n") + message});
    QCOMPARE(w.UndoStack->count(), 0);
    QCOMPARE(ListRows(w), rows);
}

void TstClipboard::refusals_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    // "1:3" gives the position in the JSON where parsing stopped.
    QTest::newRow("not JSON") << QByteArray("[{")
                              << QStringLiteral("Cannot Paste: the records on the clipboard are not valid: "
                                                "1:3: (record 1): the JSON ends early.");
    // A type-0 record named like an entity block is refused, because a block record cannot go
    // among a block's records.
    QTest::newRow("a whole file") << QByteArray(
        R"([{"name":"<entity>\u00002\u0000","type":0,"value":"","children":[]}])")
                                  << QStringLiteral("Cannot Paste 1 record: a block record has no place among the "
                                                    "records of a block.");
    // Records the views would not show, with the reason.
    QTest::newRow("named esbin") << QByteArray(R"([{"name":"esbin","type":3,"value":"01000000"}])")
                                 << QStringLiteral("Cannot Paste 1 record: the list never shows a record named "
                                                   "\"esbin\", so it would go in unseen.");
    // One record without a name refuses the whole paste; records are counted from 1, so the second
    // one is "record 2".
    QTest::newRow("empty name") << QByteArray(R"([{"name":"Tag","type":3,"value":"01000000"},)"
                                              R"({"name":"","type":3,"value":"01000000"}])")
                                << QStringLiteral("Cannot Paste 2 records: record 2 has no name, and a file keeps no "
                                                  "record without one.");
    // A missing name is also found below a nested record, and the message names the record it is
    // below.
    QTest::newRow("empty name, nested")
        << QByteArray(R"([{"name":"Lid2","type":4,"value":"","children":[{"name":"<entity>\u00002\u0000","type":0,)"
                      R"("value":"436170","children":[{"name":"","type":3,"value":"01000000"}]}]}])")
        << QStringLiteral("Cannot Paste 1 record: a record below \"Lid2\" has no name, and a file keeps no record "
                          "without one.");
    // A reason that is a sentence of its own keeps one full stop.
    QTest::newRow("wrong size") << QByteArray(R"([{"name":"Flag","type":1,"value":"0101"}])")
                                << QStringLiteral("Cannot Paste: the records on the clipboard are not valid: 1:34: "
                                                  "Flag: The value does not have the size of its type. The value has "
                                                  "2 bytes; type 1 holds 1.");
    QTest::newRow("no Windows-1252 code")
        << QByteArray(R"([{"name":"Label","type":4,"text":"\u0100"}])")
        << QStringLiteral("Cannot Paste: the records on the clipboard are not valid: 1:34: Label: \"\u0100\": The "
                          "character \"\u0100\" (U+0100) cannot be stored: it has no Windows-1252 code.");
    // The edit dialog's words about its Esc key have no place here.
    QTest::newRow("hex text short") << QByteArray(R"([{"name":"Key","type":2,"text":"0A1B2C3"}])")
                                    << QStringLiteral("Cannot Paste: the records on the clipboard are not valid: "
                                                      "1:32: Key: \"0A1B2C3\": the text does not give every hex "
                                                      "digit or colour number of the value.");
}

void TstClipboard::refusals()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    EditorFixture f;
    const QString path = f.Write(QStringLiteral("box.ent"), BoxFile());
    f.Start({path});
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    auto *data = new QMimeData;
    data->setData(RecordsMimeType(), json);
    // The text "Size = 5" is set too. The records format is read first, so the list still shows
    // Size=1 afterwards.
    data->setText(QStringLiteral("Size = 5"));  // the records' type comes first
    QGuiApplication::clipboard()->setMimeData(data);
    f.Ui.Clear();
    w.PasteAction->trigger();
    QCOMPARE(f.Ui.Log, QStringList({QStringLiteral("beep:error"), QStringLiteral("message:") + message}));
    QCOMPARE(w.UndoStack->count(), 0);
    QVERIFY(!w.Document.Modified());
    QCOMPARE(ListRows(w).join(u' '), QStringLiteral("Size=1 Weight=2"));
}

// Paste follows Copy in the Edit menu, with its key; both are in the views'
// context menus.
void TstClipboard::menus()
{
    EditorFixture f;
    f.Start();
    MainWindow &w = *f.Window;
    // Paste must come directly after Copy in the Edit menu.
    const QList<QAction *> items = w.EditMenu->actions();
    const qsizetype copy = items.indexOf(w.CopyAction);
    QVERIFY(copy >= 0);
    QCOMPARE(items.value(copy + 1), w.PasteAction);
    QCOMPARE(w.PasteAction->text(), QStringLiteral("&Paste"));
    QCOMPARE(w.PasteAction->shortcut(), QKeySequence(QKeySequence::Paste));
    // Paste stays disabled until a document is open, and the Open below enables it.
    QVERIFY(!w.PasteAction->isEnabled());
    f.Open(f.Write(QStringLiteral("box.ent"), BoxFile()));
    QVERIFY(w.PasteAction->isEnabled());
    QMenu menu;
    // The context menu gets exactly two items, whose texts match the window's Copy and Paste
    // actions.
    AddClipboardItems(menu, w, TClipView::Tree);
    QCOMPARE(menu.actions().size(), 2);
    QCOMPARE(menu.actions()[0]->text(), w.CopyAction->text());
    QCOMPARE(menu.actions()[1]->text(), w.PasteAction->text());
    // With CustomContextMenu, both views emit customContextMenuRequested and do not show Qt's
    // default menu.
    QCOMPARE(w.PropertyView->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(w.BlockTree->contextMenuPolicy(), Qt::CustomContextMenu);
}

KIVEE_GUI_TEST_MAIN(TstClipboard)
#include "tst_clipboard.moc"
