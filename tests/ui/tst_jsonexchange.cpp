// File > Export as JSON... and File > Import from JSON...: the export is the
// dump's JSON, an export imported back gives the same tree byte for byte, an
// import is one step of undo (with the edits before it still undoable), and
// JSON that cannot be read leaves the tree alone and says where it failed.
#include "EditFlows.h"

#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "exchange/TreeJson.h"
#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUndoStack>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

using namespace kivee;
using namespace kivee::test;

namespace {

// Builds fixed filler bytes for the Stats attribute block. Byte i is (i*11+5) mod 253, so byte 0
// is 5, byte 1 is 16, and byte 23 wraps back to 5. Every call gives the same bytes, so trees built
// from it compare equal.
QByteArray Payload()
{
    QByteArray payload(788, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 11 + 5) % 253);
    return payload;
}

QByteArray GunFile()
{
    const QByteArray mode = EntityBlock("weapon") + EshBlock(2, IntProp("Speed", 4) + BoolProp("Auto", true));
    // The root block holds five records: an integer, a text with bytes above 127 plus a quote and
    // a backslash, a nested block, an attributes block over Payload, and a negative integer. The
    // Name literal is split after \x96 because a hex escape takes every hex digit that follows it.
    // Written as one literal, "16" would be read into the escape.
    return EntityBlock("Gun")
        + EshBlock(5,
                   IntProp("Count", 1)
                       + StrProp("Name",
                                 "M\x96"
                                 "16 \x80\"q\"\\")
                       + NestedProp("Mode", mode) + NestedProp("Stats", AttribsBlock(Payload()))
                       + IntProp("Weight", -3));
}

// A second, smaller tree whose root and rows all differ from GunFile, so importing it visibly
// replaces the document.
QByteArray OtherGunFile()
{
    return EntityBlock("Gun2") + EshBlock(2, IntProp("Count", 7) + StrProp("Label", "other"));
}

// What the dump writes for `tree`, as kivee-ent dump --json prints it
// (with --pretty: as the editor exports it).
QByteArray DumpJson(const TKIVArr &tree, TJsonLayout layout = TJsonLayout::Compact)
{
    // open_memstream lets WriteTreeJson write into memory. buffer and size are read only after
    // fclose, and the buffer the stream allocated is freed here. If the stream cannot be opened or
    // the write returns false, the text "(dump failed)" is returned, which no real dump equals.
    char *buffer = nullptr;
    size_t size = 0;
    FILE *to = open_memstream(&buffer, &size);
    const bool ok = to && WriteTreeJson(to, tree, layout);
    if (to)
        fclose(to);
    QByteArray out = ok ? QByteArray(buffer, qsizetype(size)) : QByteArray("(dump failed)");
    free(buffer);
    return out;
}

// Parses an entity image. When the parse fails, whatever was read is dropped and an empty tree is
// returned.
TKIVArr Parsed(const QByteArray &image)
{
    TKIVArr tree;
    if (!ParseEntityImage(image, tree))
        tree.clear();
    return tree;
}

// Reports "(disabled)" when nothing can be undone, so a comparison with an expected undo text
// shows that instead of a stale label.
QString UndoText(MainWindow &w)
{
    return w.UndoAction->isEnabled() ? w.UndoAction->text() : QStringLiteral("(disabled)");
}

// Adds export and import helpers to the editor fixture. Each queues the path as the file-dialog
// answer first and then triggers the menu action, so the answer is already waiting when the action
// asks for a file.
struct ExchangeFixture : EditorFixture {
    void Export(const QString &path)
    {
        Ui.SaveAnswers.push_back(path);
        Window->ExportJsonAction->trigger();
    }
    void Import(const QString &path)
    {
        Ui.OpenAnswers.push_back(path);
        Window->ImportJsonAction->trigger();
    }
};

}  // namespace

// QtTest runs each private slot as a test. A slot with a _data twin runs once per row that twin
// adds, reading the row's columns with QFETCH.
class TstJsonExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemsNeedADocument();
    void exportImportRoundTrip_data();
    void exportImportRoundTrip();
    void importIsOneUndoStep();
    void badJsonChangesNothing_data();
    void badJsonChangesNothing();
    void importKeepsSelection();
    void exportFailureIsReported();
    void signStaysWithNumber();
};

// With no document open, Compare, Export and Import are disabled and sit in the File menu between
// Save As and the separator above Exit. Opening a file enables all three.
void TstJsonExchange::itemsNeedADocument()
{
    ExchangeFixture f;
    f.Start();
    const QList<QAction *> items{f.Window->CompareAction, f.Window->ExportJsonAction, f.Window->ImportJsonAction};
    for (QAction *item : items) {
        QVERIFY(!item->isEnabled());
        QVERIFY(f.Window->FileMenu->actions().contains(item));
    }
    // After Save As, before the separator above Exit.
    const QList<QAction *> actions = f.Window->FileMenu->actions();
    for (QAction *item : items) {
        QVERIFY(actions.indexOf(item) > actions.indexOf(f.Window->SaveAsAction));
        QVERIFY(actions.indexOf(item) < actions.indexOf(f.Window->ExitSeparator));
    }
    f.Open(f.Write(QStringLiteral("gun.ent"), GunFile()));
    for (QAction *item : items)
        QVERIFY(item->isEnabled());
}

void TstJsonExchange::exportImportRoundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("nested, derived and Windows-1252 text") << GunFile();
    QTest::newRow("the example") << ExampleFile();
    // A nested block with no rows at all, which the export must still write and the import
    // restore.
    QTest::newRow("an empty nested block")
        << (EntityBlock("E") + EshBlock(2, IntProp("A", 1) + NestedProp("Empty", EntityBlock("e") + EshBlock(0, {}))));
    // A file that is only a property block, with no entity block above it.
    QTest::newRow("properties at the top") << EshBlock(2, IntProp("A", 1) + BoolProp("B", false));
}

void TstJsonExchange::exportImportRoundTrip()
{
    QFETCH(QByteArray, file);
    ExchangeFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), file)});
    // The tree's bytes, the block tree's shape and the first record's address are kept for
    // comparison after the export, the import and the undo.
    const QByteArray image = SerialiseArray(f.Window->Document.Tree());
    const QString tree = TreeShape(f.Window->BlockTree);
    const TKIVRec *firstRecord = &f.Window->Document.Tree().front();

    const QString json = f.Path(QStringLiteral("gun.json"));
    f.Export(json);
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(f.Ui.SaveRequests.last().FileName, json);  // offered beside the file, under its name
    // The exported file must equal the dump in its Pretty layout, byte for byte.
    QCOMPARE(ReadFileBytes(json), DumpJson(f.Window->Document.Tree(), TJsonLayout::Pretty));
    // Exporting writes a separate file and leaves the document unmodified.
    QVERIFY(!f.Window->Document.Modified());

    f.Import(json);
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), image);
    QCOMPARE(TreeShape(f.Window->BlockTree), tree);
    QVERIFY(&f.Window->Document.Tree().front() != firstRecord);  // a tree of its own, shown afresh
    // The import is the only step on the undo stack, and it marks the document modified even
    // though its bytes equal the file's.
    QCOMPARE(f.Window->UndoStack->count(), 1);
    QVERIFY(f.Window->Document.Modified());

    f.Window->UndoAction->trigger();
    // Undo brings back the very records shown before, not equal copies, together with the
    // unmodified state.
    QVERIFY(&f.Window->Document.Tree().front() == firstRecord);
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), image);
    QVERIFY(!f.Window->Document.Modified());
}

void TstJsonExchange::importIsOneUndoStep()
{
    ExchangeFixture f;
    // The JSON is written from OtherGunFile before the window starts. Count is then edited and
    // committed, so that edit lies on the stack below the import.
    const QString json = f.Path(QStringLiteral("other.json"));
    QVERIFY(WriteFileBytes(json, DumpJson(Parsed(OtherGunFile()))));
    const QString path = f.Write(QStringLiteral("gun.ent"), GunFile());
    f.Start({path});
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("2")));
    const QByteArray edited = SerialiseArray(f.Window->Document.Tree());

    f.Import(json);
    QVERIFY(f.Ui.Messages.isEmpty());
    // Importing a compact dump reproduces OtherGunFile's bytes exactly.
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), OtherGunFile());
    QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("Gun2+"));
    QCOMPARE(UndoText(*f.Window), QStringLiteral("&Undo Import from other.json"));
    QCOMPARE(f.Window->UndoStack->count(), 2);

    f.Window->UndoAction->trigger();
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), edited);
    QCOMPARE(TreeShape(f.Window->BlockTree), QStringLiteral("Gun+[Mode,Stats]"));
    // The edit before the import is still there to undo, in the tree it changed.
    QCOMPARE(UndoText(*f.Window), QStringLiteral("&Undo Count = 2"));
    f.Window->UndoAction->trigger();
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), GunFile());
    QVERIFY(!f.Window->Document.Modified());

    // Redoing both steps and saving writes the imported tree to the original .ent path.
    f.Window->RedoAction->trigger();
    f.Window->RedoAction->trigger();
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), OtherGunFile());
    SelectNode(*f.Window, RootNode(*f.Window));
    QCOMPARE(ListRows(*f.Window), (QStringList{QStringLiteral("Count=7"), QStringLiteral("Label=other")}));
    f.Window->SaveTriggered();
    QCOMPARE(ReadFileBytes(path), OtherGunFile());
}

void TstJsonExchange::badJsonChangesNothing_data()
{
    // Each case starts from the compact dump of GunFile and edits it with replace. A replace that
    // finds nothing leaves the text equal to the good dump, which the test rejects before anything
    // else.
    const QByteArray good = DumpJson(Parsed(GunFile()));
    QTest::addColumn<QByteArray>("json");
    // After "Could not import bad.json:" on a line of its own.
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QByteArray("[{\"name\": ]") << QStringLiteral("1:\\d+: .+");
    QByteArray unknownKey = good;
    unknownKey.replace("{\"name\":\"Weight\"", "\n\n{\"name\":\"Weight\",\"colour\":1");
    QTest::newRow("a key the dump does not write") << unknownKey << QStringLiteral("3:\\d+: Weight: .+");
    QByteArray badText = good;
    badText.replace("\"text\":\"1\"", "\"text\":\"many\"");
    QTest::newRow("a text that is no value") << badText << QStringLiteral("1:\\d+: Count: .+");
    QByteArray lostChildren = good;
    lostChildren.replace("\"text\":\"-3\"", "\"text\":\"-3\",\"children\":[]");
    QTest::newRow("children that would not be saved")
        << lostChildren << QStringLiteral("1:\\d+: Weight: \"children\" below .+");
    QByteArray tooDeep = good;
    const QByteArray holder = "{\"name\":\"P\",\"type\":4,\"value\":\"\",\"children\":[";
    // MaxBlockDepth holder records named P are wrapped around Weight, and the same number of "]}"
    // close them after it. The JSON stays well formed and only the depth is wrong, so the path in
    // the message is a chain of P segments.
    tooDeep.replace("{\"name\":\"Weight\"", holder.repeated(MaxBlockDepth) + "{\"name\":\"Weight\"");
    tooDeep.replace("\"text\":\"-3\"}", "\"text\":\"-3\"}" + QByteArray("]}").repeated(MaxBlockDepth));
    QTest::newRow("nested too deeply") << tooDeep
                                       << QStringLiteral("1:\\d+: (P/)+P: the records are nested too deeply.+");
    // Records a save would leave out of the file: refused where they stand.
    QByteArray unnamed = good;
    // An unnamed record is inserted before Weight; the message names it by its position instead.
    unnamed.replace("{\"name\":\"Weight\"", "{\"name\":\"\",\"type\":4,\"text\":\"u\"},{\"name\":\"Weight\"");
    QTest::newRow("a record without a name")
        << unnamed
        << QStringLiteral("1:\\d+: \\(record \\d\\): a record without a name: a save leaves it out of the file");
    QByteArray belowValue = good;
    // A child record is placed under Count, and the message reports Count's type, 3.
    belowValue.replace("\"text\":\"1\"",
                       "\"text\":\"1\",\"children\":[{\"name\":\"Inner\",\"type\":4,\"text\":\"k\"}]");
    QTest::newRow("below a record that holds no block")
        << belowValue
        << QStringLiteral("1:\\d+: Count/Inner: below a record of type 3, which holds no nested block: .+");
    // An empty list of records; any message text is accepted.
    QTest::newRow("no records") << QByteArray("[]") << QStringLiteral(".+");
}

void TstJsonExchange::badJsonChangesNothing()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    ExchangeFixture f;
    // Guards the data rows: a case whose replace matched nothing would hand over the good dump.
    QVERIFY(json != DumpJson(Parsed(GunFile())));  // the case's edit took
    f.Start({f.Write(QStringLiteral("gun.ent"), GunFile())});
    SelectNode(*f.Window, RootNode(*f.Window));
    const QStringList rows = ListRows(*f.Window);
    const TKIVRec *firstRecord = &f.Window->Document.Tree().front();

    f.Import(f.Write(QStringLiteral("bad.json"), json));
    QCOMPARE(f.Ui.Messages.size(), 1);
    QCOMPARE(f.Ui.Messages.first().Type, TMsgDlgType::mtError);
    QCOMPARE(f.Ui.Beeps, QList<TBeep>{TBeep::Error});
    // \A and \z anchor both ends, so the whole message must be the heading, one newline and the
    // expected error, with nothing after it.
    const QRegularExpression expected(QStringLiteral("\\ACould not import bad\\.json:\\n") + error
                                      + QStringLiteral("\\z"));
    QVERIFY2(expected.match(f.Ui.Messages.first().Text).hasMatch(), qPrintable(f.Ui.Messages.first().Text));
    // The refused import leaves the same records in place, the same rows listed, no undo step and
    // an unmodified document.
    QVERIFY(&f.Window->Document.Tree().front() == firstRecord);
    QCOMPARE(SerialiseArray(f.Window->Document.Tree()), GunFile());
    QCOMPARE(ListRows(*f.Window), rows);
    QCOMPARE(f.Window->UndoStack->count(), 0);
    QVERIFY(!f.Window->Document.Modified());
}

// An import, its undo and its redo show the new tree with the block and row
// that were selected, found by their addresses; where the new tree has no
// such block, nothing is selected.
void TstJsonExchange::importKeepsSelection()
{
    ExchangeFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), GunFile())});
    const QString same = f.Path(QStringLiteral("same.json"));
    f.Export(same);
    // Speed edited from 4 to 6 by hand.
    QByteArray faster = ReadFileBytes(same);
    // Speed's text is searched for from its name onward. The check makes sure that text ends
    // Speed's own record, before its first closing brace, so the edit cannot land on a later
    // record that also holds 4.
    const qsizetype speed = faster.indexOf("{\"name\":\"Speed\"");
    const qsizetype text = faster.indexOf("\"text\":\"4\"}", speed);
    QVERIFY(speed >= 0 && text > speed && faster.indexOf('}', speed) > text);
    // Overwrites the 11 bytes of "text":"4"} with "text":"6"}. The lengths are equal, so nothing
    // else in the file moves.
    faster.replace(text, 11, "\"text\":\"6\"}");
    const QString edited = f.Write(QStringLiteral("faster.json"), faster);
    const QString other = f.Write(QStringLiteral("other.json"), DumpJson(Parsed(OtherGunFile())));
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Gun/Mode")));
    SelectRow(*f.Window, 1);
    QCOMPARE(SelectionShown(*f.Window), QStringLiteral("Gun/Mode: Auto=TRUE"));

    f.Import(edited);
    QVERIFY(f.Ui.Messages.isEmpty());
    // After the import, Mode and its second row are still selected, found again in the new tree by
    // address, and the list shows the new Speed value.
    QCOMPARE(SelectionShown(*f.Window), QStringLiteral("Gun/Mode: Auto=TRUE"));
    QCOMPARE(ListRows(*f.Window).value(0), QStringLiteral("Speed=6"));
    QCOMPARE(f.Window->PropertyNameText->text(), QStringLiteral("Auto"));
    // Row 0 is selected before the undo so that the address carried across is Speed's.
    SelectRow(*f.Window, 0);
    f.Window->UndoAction->trigger();
    QCOMPARE(SelectionShown(*f.Window), QStringLiteral("Gun/Mode: Speed=4"));
    f.Window->RedoAction->trigger();
    QCOMPARE(SelectionShown(*f.Window), QStringLiteral("Gun/Mode: Speed=6"));

    // A block selected without a row stays so.
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Gun/Stats")));
    f.Window->UndoAction->trigger();
    QCOMPARE(SelectionShown(*f.Window), QStringLiteral("Gun/Stats"));

    // The other file has no Mode: nothing selected, as after an open.
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Gun/Mode")));
    SelectRow(*f.Window, 0);
    // The other tree has no Mode block, so nothing is selected and the list is empty.
    f.Import(other);
    QVERIFY(f.Ui.Messages.isEmpty());
    QCOMPARE(SelectionShown(*f.Window), QStringLiteral("(none)"));
    QVERIFY(ListRows(*f.Window).isEmpty());
    // Its root row stays selected across an undo and a redo.
    SelectNode(*f.Window, RootNode(*f.Window));
    SelectRow(*f.Window, 1);
    f.Window->UndoAction->trigger();
    QCOMPARE(SelectionShown(*f.Window), QStringLiteral("Gun"));
    f.Window->RedoAction->trigger();
    QCOMPARE(SelectionShown(*f.Window), QStringLiteral("Gun2"));
}

void TstJsonExchange::exportFailureIsReported()
{
    ExchangeFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), GunFile())});
    const QString existing = f.Write(QStringLiteral("kept.json"), QByteArray("old bytes"));
    // A folder where the file would go: the name is taken by something that is no file.
    f.Export(f.Path(QString()));
    f.Export(f.Path(QStringLiteral("missing/gun.json")));
    QCOMPARE(f.Ui.MessageTexts(), QStringList(2, QStringLiteral("Could not write file!")));
    QVERIFY(!QFileInfo::exists(f.Path(QStringLiteral("missing/gun.json"))));
    // The file written beforehand is untouched, and the failed exports leave the document
    // unmodified.
    QCOMPARE(ReadFileBytes(existing), QByteArray("old bytes"));
    QVERIFY(!f.Window->Document.Modified());
}

KIVEE_GUI_TEST_MAIN(TstJsonExchange)
// A message box wraps its text where a line may break: the en dash of a
// range is kept on the line of its number.
void TstJsonExchange::signStaysWithNumber()
{
    ExchangeFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), GunFile())});
    QByteArray json = DumpJson(Parsed(GunFile()));
    QVERIFY(json.contains("\"text\":\"1\""));
    // Count's text becomes a value below the 32-bit range, so the import is refused with a range
    // message.
    json.replace("\"text\":\"1\"", "\"text\":\"-99999999999\"");
    f.Import(f.Write(QStringLiteral("range.json"), json));
    QCOMPARE(f.Ui.Messages.size(), 1);
    const QString text = f.Ui.Messages.first().Text;
    // The en dash is U+2013. The number is searched for from the dash onward, so it must come
    // after it.
    const qsizetype dash = text.indexOf(QChar(0x2013));
    QVERIFY2(dash > 0, qPrintable(text));
    QVERIFY(text.indexOf(QStringLiteral("2147483648"), dash) > dash);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    // No position after the dash, up to the first digit, may allow a line break. For a dash, a
    // word joiner and then the digits, the loop checks only the joiner's position and stops at the
    // first digit, whose own position is checked next.
    for (qsizetype at = dash + 1; at < text.size() && !text.at(at).isDigit(); ++at) {
        lines.setPosition(at);
        QVERIFY2(!lines.isAtBoundary(), qPrintable(QStringLiteral("a break at %1").arg(at)));
    }
    const qsizetype digits = text.indexOf(QStringLiteral("2147483648"), dash);
    lines.setPosition(digits);
    QVERIFY(!lines.isAtBoundary());
    // Drawn, the joiner takes no room: the text reads as it did.
    QString shown = text;
    // Once U+2060, the word joiner, is removed, the dash must sit directly before the digits.
    shown.remove(QChar(0x2060));
    QVERIFY(shown.contains(u"\u20132147483648"));
    // The text measures the same width in the application font with or without the joiner.
    const QFontMetrics metrics(QApplication::font());
    QCOMPARE(metrics.horizontalAdvance(text), metrics.horizontalAdvance(shown));
}

#include "tst_jsonexchange.moc"
