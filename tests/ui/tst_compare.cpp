// File > Compare With...: the dock's lines for each kind of difference, the
// jump from a line to its node and row, the marks in the property list, and
// the comparison following edits, undo, reload and its end.
#include "EditFlows.h"

#include "operations/Address.h"
#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/CompareDock.h"
#include "ui/CompareJump.h"
#include "ui/ShapeActions.h"
#include "ui/TreeBuild.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

namespace {

// The file as a user changed it: Minimum Damage 7 -> 9, Speed 4 -> 6, a new
// Extra in the nested block, Old gone and New added at the top.
QByteArray HereFile()
{
    // The nested block of the open file: Speed is 6 where orig.ent has 4, and Extra exists only
    // here. In every block in this file, the count passed to EshBlock equals the number of
    // properties that follow: 3 here against 2 in ThereFile. Keep it in step when a property is
    // added or removed.
    const QByteArray mode =
        EntityBlock("weapon") + EshBlock(3, IntProp("damage bonus", 2) + IntProp("Speed", 6) + IntProp("Extra", 1));
    // Count and Name are identical on both sides. They must produce no dock line, which is what
    // the "same" rows of marksChangedRows rely on.
    return EntityBlock("Obj")
        + EshBlock(5,
                   IntProp("Count", 1) + IntProp("Minimum Damage", 9) + NestedProp("Mode[0]", mode)
                       + StrProp("Name", "Damage Dealer") + IntProp("New", 5));
}

// The baseline that CompareFixture writes as orig.ent; each difference in HereFile is measured
// against it.
QByteArray ThereFile()
{
    const QByteArray mode = EntityBlock("weapon") + EshBlock(2, IntProp("damage bonus", 2) + IntProp("Speed", 4));
    return EntityBlock("Obj")
        + EshBlock(5,
                   IntProp("Count", 1) + IntProp("Minimum Damage", 7) + NestedProp("Mode[0]", mode)
                       + StrProp("Name", "Damage Dealer") + IntProp("Old", 3));
}

// The dock lines expected for HereFile against ThereFile, in the exact order the dock lists them,
// since the tests compare whole lists. Nested properties are addressed through their block as
// "Mode[0]/Speed", and a changed value reads orig.ent's value first, then this file's. The line
// for Old, which exists only in orig.ent, comes before the line for New, which exists only here.
QStringList HereVersusThere()
{
    return {QStringLiteral("Minimum Damage | 7 \u2192 9"), QStringLiteral("Mode[0]/Speed | 4 \u2192 6"),
            QStringLiteral("Mode[0]/Extra | only here: 1"), QStringLiteral("Old | only there: 3"),
            QStringLiteral("New | only here: 5")};
}

// "node | selected row's name", "-" for no row.
QString Selection(MainWindow &w)
{
    // RecordAt gives null when no row is selected, which is how an "only there" jump shows up as
    // "-".
    const TKIVRec *rec = w.ListModel->RecordAt(w.SelectedRow());
    return NodePath(w.BlockTree->currentItem()) + QStringLiteral(" | ")
        + (rec ? QString::fromLatin1(rec->Name) : QStringLiteral("-"));
}

// Only top-level items are read: column 0 is the address and column 1 the description. The tests
// compare these joined strings against HereVersusThere and the data rows.
QStringList DockLines(MainWindow &w)
{
    QStringList out;
    const QTreeWidget *list = w.CompareDock->List;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(0) + QStringLiteral(" | ") + list->topLevelItem(i)->text(1));
    return out;
}

// Finds a line by its exact address and gives null when there is none. Callers check the result
// with QVERIFY before using it.
QTreeWidgetItem *DockLine(MainWindow &w, const QString &address)
{
    const QTreeWidget *list = w.CompareDock->List;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == address)
            return list->topLevelItem(i);
    return nullptr;
}

// Bold and tooltip of the listed row named `name`, as the view gets them.
struct TRowMark {
    bool Bold = false;
    QString Tip;
};
// Matches the name in column 0 of the property view's model, then reads the font and tooltip of
// column 1. An invalid FontRole counts as not bold. A missing row returns the tip "(no row)"
// rather than an empty one, so a test that expects an unmarked row (empty tip) fails if the row is
// missing instead.
TRowMark MarkOf(MainWindow &w, const QString &name)
{
    const QAbstractItemModel *model = w.PropertyView->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toString() != name)
            continue;
        const QVariant font = model->index(r, 1).data(Qt::FontRole);
        return {font.isValid() && font.value<QFont>().bold(), model->index(r, 1).data(Qt::ToolTipRole).toString()};
    }
    return {false, QStringLiteral("(no row)")};
}

// Each node as "path: tooltip" when it is drawn bold, "path" when plain.
QStringList NodeMarks(MainWindow &w)
{
    // The iterator visits the tree parent before children, in tree order. That is why the expected
    // lists in marksNodesHoldingDifferences run Obj, Obj/Same, Obj/Deep, Obj/Deep/Inner, Obj/Last.
    QStringList out;
    for (QTreeWidgetItemIterator it(w.BlockTree); *it; ++it) {
        const bool bold = (*it)->font(0).bold();
        const QString tip = (*it)->toolTip(0);
        // A node must be bold and have a tooltip, or be neither. A mismatch produces a line that
        // no expected list contains, so the comparison fails and names the node.
        if (bold != !tip.isEmpty())
            out.append(NodePath(*it) + QStringLiteral(" (bold without a tooltip, or the other way)"));
        else
            out.append(bold ? NodePath(*it) + QStringLiteral(": ") + tip : NodePath(*it));
    }
    return out;
}

// The address of the dock's current line, "-" without one.
QString CurrentLine(MainWindow &w)
{
    // The current line is read without activating it, so stepping tests can check where F8 moved.
    const QTreeWidgetItem *line = w.CompareDock->List->currentItem();
    return line ? line->text(0) : QStringLiteral("-");
}

// EditorFixture with the paths of both written files kept, so later steps can rewrite the open
// file (reload) or check the compared one (OtherFile).
struct CompareFixture : EditorFixture {
    QString Here;
    QString There;
    // Opens `here` as mod.ent, with `there` written as orig.ent.
    void StartHere(const QByteArray &here = HereFile(), const QByteArray &there = ThereFile())
    {
        // Here and There hold the paths Write returns. Those paths are what Start opens and what
        // the file dialog answer names.
        Here = Write(QStringLiteral("mod.ent"), here);
        There = Write(QStringLiteral("orig.ent"), there);
        // Only mod.ent is opened; orig.ent just lies on disk until CompareWithThere picks it.
        Start({Here});
    }
    void CompareWithThere()
    {
        // The answer is queued before the action fires, so the file dialog that Compare With
        // raises is answered with orig.ent.
        Ui.OpenAnswers.push_back(There);
        Window->CompareAction->trigger();
    }
    void Compare()
    {
        // The default pair, HereFile against ThereFile, whose expected lines are HereVersusThere.
        StartHere();
        CompareWithThere();
    }
};

}  // namespace

// Each _data slot feeds the slot of the same name below it, row by row, through QFETCH.
class TstCompare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsDifferencesByAddress_data();
    void listsDifferencesByAddress();
    void lineSelectsNodeAndRow_data();
    void lineSelectsNodeAndRow();
    void marksChangedRows_data();
    void marksChangedRows();
    void editsAndUndoUpdateList_data();
    void editsAndUndoUpdateList();
    void reloadUpdatesList();
    void comparisonEnds_data();
    void comparisonEnds();
    void unreadableOtherFileChangesNothing();
    void levelAddress_data();
    void levelAddress();
    void marksNodesHoldingDifferences();
    void stepsThroughDifferences_data();
    void stepsThroughDifferences();
    void takesOtherValue_data();
    void takesOtherValue();
    void linesAfterShapeEdit_data();
    void linesAfterShapeEdit();
};

void TstCompare::listsDifferencesByAddress_data()
{
    // Each row gives the open file, orig.ent's content, the expected dock lines and the dock's
    // title.
    QTest::addColumn<QByteArray>("here");
    QTest::addColumn<QByteArray>("there");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("title");
    // One difference of each kind: two changed values, two properties only here and one only
    // there, counted as 5 in the title.
    QTest::newRow("each kind") << HereFile() << ThereFile() << HereVersusThere()
                               << QStringLiteral("Compare with orig.ent: 5 differences");
    // The other way round: what was only here is only there, and the arrows turn.
    QTest::newRow("sides swapped") << ThereFile() << HereFile()
                                   << QStringList{QStringLiteral("Minimum Damage | 9 \u2192 7"),
                                                  QStringLiteral("Mode[0]/Speed | 6 \u2192 4"),
                                                  QStringLiteral("Mode[0]/Extra | only there: 1"),
                                                  QStringLiteral("New | only there: 5"),
                                                  QStringLiteral("Old | only here: 3")}
                                   << QStringLiteral("Compare with orig.ent: 5 differences");
    // Identical files: an empty list and the title's "no differences" wording instead of a count.
    QTest::newRow("same file") << HereFile() << HereFile() << QStringList()
                               << QStringLiteral("Compare with orig.ent: no differences");
    // A property whose type differs is one changed line, not a removal plus an addition. The type
    // names appear in brackets on both sides, and the singular "difference" is used for a count of
    // 1.
    QTest::newRow("type changed") << (EntityBlock("Obj") + EshBlock(1, IntProp("Count", 1)))
                                  << (EntityBlock("Obj") + EshBlock(1, StrProp("Count", "one")))
                                  << QStringList{QStringLiteral("Count | one [Custom string] \u2192 1 [Integer]")}
                                  << QStringLiteral("Compare with orig.ent: 1 difference");
    // Values of megabytes are shown by their first 1,000 characters, as the list shows them.
    const QString shownA = QString(1000, u'a') + QChar(0x2026);
    const QString shownB = QString(1000, u'b') + QChar(0x2026);
    QTest::newRow("long values") << (EntityBlock("Obj") + EshBlock(1, StrProp("Name", QByteArray(1 << 20, 'a'))))
                                 << (EntityBlock("Obj") + EshBlock(1, StrProp("Name", QByteArray(1001, 'b'))))
                                 << QStringList{QStringLiteral("Name | ") + shownB + QStringLiteral(" \u2192 ")
                                                + shownA}
                                 << QStringLiteral("Compare with orig.ent: 1 difference");
}

void TstCompare::listsDifferencesByAddress()
{
    // The dock starts hidden only after StartHere opens the window, so the fixture must be started
    // before the check that follows.
    QFETCH(QByteArray, here);
    QFETCH(QByteArray, there);
    QFETCH(QStringList, lines);
    QFETCH(QString, title);
    CompareFixture f;
    f.StartHere(here, there);
    // The window at start shows no dock.
    QVERIFY(f.Window->CompareDock->isHidden());
    f.CompareWithThere();
    // The file dialog opened by Compare With is recorded with its title, which tells it apart from
    // a plain Open.
    QCOMPARE(f.Ui.OpenRequests.last().Title, QStringLiteral("Compare With"));
    // A readable other file raises no message on the way.
    QVERIFY(f.Ui.Messages.isEmpty());
    QVERIFY(f.Window->CompareDock->Comparing());
    QVERIFY(f.Window->CompareDock->isVisible());
    QCOMPARE(DockLines(*f.Window), lines);
    QCOMPARE(f.Window->CompareDock->windowTitle(), title);
    // The value column header names the other file by its file name only, and the arrow shows the
    // order the values are written in.
    QCOMPARE(f.Window->CompareDock->List->headerItem()->text(1), QStringLiteral("orig.ent \u2192 this file"));
    // Comparing changes nothing of the open document.
    QVERIFY(!f.Window->Document.Modified());
    // No undo step is pushed by comparing, so Undo right after a comparison cannot touch the
    // document.
    QCOMPARE(f.Window->UndoStack->count(), 0);
}

void TstCompare::lineSelectsNodeAndRow_data()
{
    // address picks the dock line, doubleClick picks the way of activating it, and selection is
    // the expected "node | row" afterwards.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("selection");
    QTest::newRow("changed at the top, Enter")
        << QStringLiteral("Minimum Damage") << false << QStringLiteral("Obj | Minimum Damage");
    QTest::newRow("changed in a nested block, double click")
        << QStringLiteral("Mode[0]/Speed") << true << QStringLiteral("Obj/Mode[0] | Speed");
    QTest::newRow("only here, nested") << QStringLiteral("Mode[0]/Extra") << false
                                       << QStringLiteral("Obj/Mode[0] | Extra");
    // Nothing here to select: the node of the level that held it.
    QTest::newRow("only there") << QStringLiteral("Old") << true << QStringLiteral("Obj | -");
}

// Each row activates one line and checks the node and row that end up selected.
void TstCompare::lineSelectsNodeAndRow()
{
    QFETCH(QString, address);
    QFETCH(bool, doubleClick);
    QFETCH(QString, selection);
    CompareFixture f;
    f.Compare();
    // Start away from the line's node, with another row selected.
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj/Mode[0]")));
    SelectRow(*f.Window, 0);
    QTreeWidget *list = f.Window->CompareDock->List;
    QTreeWidgetItem *line = DockLine(*f.Window, address);
    QVERIFY(line);
    // Making the line current only prepares the activation; the Enter or double click below
    // triggers the jump.
    list->setCurrentItem(line);
    if (doubleClick) {
        // As a window system delivers it: the second press, then the double click.
        const QPoint at = list->visualItemRect(line).center();
        // QTest::mouseDClick sends only the double-click event. The full click, the second press
        // and the final release are sent around it to match the sequence a real double click
        // produces.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    } else {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
    }
    QCOMPARE(Selection(*f.Window), selection);
    // The panel shows the row jumped to.
    if (!selection.endsWith(u'-'))
        QCOMPARE(f.Window->PropertyNameText->text(), selection.section(QStringLiteral(" | "), 1));
}

void TstCompare::marksChangedRows_data()
{
    // node is the tree path to select, row the property name, and bold and tip the marks expected
    // on its value cell.
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("tip");
    // A changed row's tooltip gives orig.ent's value (7 for Minimum Damage). A row only here says
    // it is not in orig.ent, and an unchanged row has neither mark.
    QTest::newRow("changed") << QStringLiteral("Obj") << QStringLiteral("Minimum Damage") << true
                             << QStringLiteral("orig.ent: 7");
    QTest::newRow("only here") << QStringLiteral("Obj") << QStringLiteral("New") << true
                               << QStringLiteral("Not in orig.ent");
    QTest::newRow("same") << QStringLiteral("Obj") << QStringLiteral("Name") << false << QString();
    QTest::newRow("changed, nested") << QStringLiteral("Obj/Mode[0]") << QStringLiteral("Speed") << true
                                     << QStringLiteral("orig.ent: 4");
    QTest::newRow("same, nested") << QStringLiteral("Obj/Mode[0]") << QStringLiteral("damage bonus") << false
                                  << QString();
}

void TstCompare::marksChangedRows()
{
    // Marks are read after selecting the node, because the property view shows only the selected
    // node's rows.
    QFETCH(QString, node);
    QFETCH(QString, row);
    QFETCH(bool, bold);
    QFETCH(QString, tip);
    CompareFixture f;
    f.Compare();
    SelectNode(*f.Window, NodeAt(*f.Window, node));
    const TRowMark mark = MarkOf(*f.Window, row);
    QCOMPARE(mark.Bold, bold);
    QCOMPARE(mark.Tip, tip);
    // The name column is never bold: the value is what differs.
    const QAbstractItemModel *model = f.Window->PropertyView->model();
    // This checks every row of the node, not just the one named by the data row.
    for (int r = 0; r < model->rowCount(); ++r)
        QVERIFY(!model->index(r, 0).data(Qt::FontRole).value<QFont>().bold());
}

void TstCompare::editsAndUndoUpdateList_data()
{
    // row and entry are the root row edited and its new text. edited is the expected list
    // afterwards, and countTip the tooltip Count then carries.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QString>("countTip");
    // Setting Minimum Damage (row 1 at the root) back to orig.ent's 7 removes exactly the first
    // line of HereVersusThere.
    QStringList fixed = HereVersusThere();
    fixed.removeFirst();
    QTest::newRow("an edit that removes a difference") << 1 << QStringLiteral("7") << fixed << QString();
    // Setting Count (row 0) from 1 to 2 creates a new difference. Its line comes before all the
    // others, and Count's tip gives orig.ent's value 1.
    QTest::newRow("an edit that makes one")
        << 0 << QStringLiteral("2") << (QStringList{QStringLiteral("Count | 1 \u2192 2")} + HereVersusThere())
        << QStringLiteral("orig.ent: 1");
}

void TstCompare::editsAndUndoUpdateList()
{
    QFETCH(int, row);
    QFETCH(QString, entry);
    QFETCH(QStringList, edited);
    QFETCH(QString, countTip);
    CompareFixture f;
    f.Compare();
    SelectNode(*f.Window, RootNode(*f.Window));
    // CommitEdit goes through the edit path that pushes an undo step; the dock must follow it
    // without another Compare.
    QVERIFY(CommitEdit(*f.Window, row, entry));
    QCOMPARE(DockLines(*f.Window), edited);
    QCOMPARE(MarkOf(*f.Window, QStringLiteral("Count")).Tip, countTip);
    // Minimum Damage stays bold unless the edit was the one that restored it (row 1).
    QCOMPARE(MarkOf(*f.Window, QStringLiteral("Minimum Damage")).Bold, row != 1);

    // Undo and Redo must both recompute the list and the marks, back to HereVersusThere and then
    // forward to the edited list.
    f.Window->UndoAction->trigger();
    QCOMPARE(DockLines(*f.Window), HereVersusThere());
    QCOMPARE(MarkOf(*f.Window, QStringLiteral("Count")).Tip, QString());
    QVERIFY(MarkOf(*f.Window, QStringLiteral("Minimum Damage")).Bold);
    f.Window->RedoAction->trigger();
    QCOMPARE(DockLines(*f.Window), edited);
}

void TstCompare::reloadUpdatesList()
{
    CompareFixture f;
    f.Compare();
    SelectNode(*f.Window, RootNode(*f.Window));
    // An unsaved edit, so that the reload has something to discard.
    QVERIFY(CommitEdit(*f.Window, 3, QStringLiteral("6")));
    // Another program makes the file the other one; the unsaved edit is dropped.
    WriteFileBytes(f.Here, ThereFile());
    // mrNo answers the question Reload raises about the unsaved edit; the checks below expect the
    // document unmodified after the reload.
    f.Ui.Answers.push_back(mrNo);
    f.Window->ReloadAction->trigger();
    QVERIFY(!f.Window->Document.Modified());
    // The comparison survives the reload and is recomputed against the new content, giving an
    // empty list and the "no differences" title.
    QVERIFY(f.Window->CompareDock->Comparing());
    QCOMPARE(DockLines(*f.Window), QStringList());
    QCOMPARE(f.Window->CompareDock->windowTitle(), QStringLiteral("Compare with orig.ent: no differences"));
    // The root is selected again before reading marks, so the property view shows rows of the
    // reloaded tree.
    SelectNode(*f.Window, RootNode(*f.Window));
    QVERIFY(!MarkOf(*f.Window, QStringLiteral("Minimum Damage")).Bold);
}

void TstCompare::comparisonEnds_data()
{
    QTest::addColumn<QString>("how");
    // Two ways to end a comparison: closing its dock, or opening a file that cannot be read.
    QTest::newRow("dock closed") << QStringLiteral("close");
    QTest::newRow("a file that fails to open") << QStringLiteral("open");
}

void TstCompare::comparisonEnds()
{
    QFETCH(QString, how);
    CompareFixture f;
    f.Compare();
    SelectNode(*f.Window, RootNode(*f.Window));
    // A mark that exists before the comparison ends, so the checks below can see it go.
    QVERIFY(MarkOf(*f.Window, QStringLiteral("Minimum Damage")).Bold);
    if (how == QLatin1String("close")) {
        QVERIFY(f.Window->CompareDock->close());
    } else {
        // Opening bad.ent fails with one message and ends the comparison, even though the open
        // document is not replaced.
        f.Open(f.Write(QStringLiteral("bad.ent"), QByteArray("not an entity file")));
        QCOMPARE(f.Ui.Messages.size(), 1);
    }
    QVERIFY(!f.Window->CompareDock->Comparing());
    QVERIFY(f.Window->CompareDock->isHidden());
    QCOMPARE(DockLines(*f.Window), QStringList());
    if (how == QLatin1String("close")) {
        // The rows are plain again, and stay so through an edit.
        QCOMPARE(MarkOf(*f.Window, QStringLiteral("Minimum Damage")).Tip, QString());
        QVERIFY(!MarkOf(*f.Window, QStringLiteral("Minimum Damage")).Bold);
        QVERIFY(CommitEdit(*f.Window, 0, QStringLiteral("3")));
        QVERIFY(!MarkOf(*f.Window, QStringLiteral("Count")).Bold);
        QVERIFY(f.Window->CompareDock->isHidden());
        QCOMPARE(DockLines(*f.Window), QStringList());
    }
}

void TstCompare::unreadableOtherFileChangesNothing()
{
    CompareFixture f;
    f.Compare();
    // The lines and rows are captured while comparing with orig.ent, to show that a failed second
    // Compare With leaves them as they were.
    const QStringList before = DockLines(*f.Window);
    SelectNode(*f.Window, RootNode(*f.Window));
    const QStringList rows = ListRows(*f.Window);
    const QString bad = f.Write(QStringLiteral("bad.ent"), QByteArray("not an entity file"));
    // The dialog answer picks the unreadable file for this second Compare With.
    f.Ui.OpenAnswers.push_back(bad);
    f.Window->CompareAction->trigger();
    // The reader's own report, naming the compared file, and the comparison
    // with orig.ent goes on.
    QCOMPARE(f.Ui.Messages.size(), 1);
    // One error with the reader's text, and as its details the absolute path of the compared file.
    QCOMPARE(f.Ui.Messages.first().Type, TMsgDlgType::mtError);
    QCOMPARE(f.Ui.Messages.first().Text, QStringLiteral("Not a valid entity file!"));
    QCOMPARE(f.Ui.MessageDetails(), QStringList{QFileInfo(bad).absoluteFilePath()});
    QCOMPARE(DockLines(*f.Window), before);
    // The dock keeps orig.ent as the other file, and the open document's tree, rows and unmodified
    // state are untouched.
    QCOMPARE(f.Window->CompareDock->OtherFile(), f.There);
    QCOMPARE(ListRows(*f.Window), rows);
    QCOMPARE(f.Window->Document.Tree().front().Value, QByteArray("Obj"));
    QVERIFY(!f.Window->Document.Modified());
}

void TstCompare::levelAddress_data()
{
    // address is a dock address, and level the address of the block that holds its last step
    // (empty at the top).
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("level");
    // A top-level address has no level above it, so the result is empty.
    QTest::newRow("top") << QStringLiteral("Count") << QString();
    QTest::newRow("nested") << QStringLiteral("A/B/C") << QStringLiteral("A/B");
    // In C++ source "A/x\\/y" is A/x\/y. The backslash escapes the slash inside the last step, so
    // the level is everything before the unescaped slash: A.
    QTest::newRow("escaped slash in the last step") << QStringLiteral("A/x\\/y") << QStringLiteral("A");
    QTest::newRow("escaped slash above") << QStringLiteral("a\\/b/c") << QStringLiteral("a\\/b");
    // The string is a, two backslashes, slash, c. The pair is one escaped backslash, so the slash
    // after it still separates steps, and the level keeps both backslashes.
    QTest::newRow("escaped backslash before a slash") << QStringLiteral("a\\\\/c") << QStringLiteral("a\\\\");
}

void TstCompare::levelAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, level);
    // LevelAddress is a plain function, so no window is needed for these rows.
    QCOMPARE(LevelAddress(address), level);
}

// A node is bold when a difference lies in its list or anywhere below it,
// and says how many; nodes without one, and every node once the comparison
// ends, are plain.
void TstCompare::marksNodesHoldingDifferences()
{
    // inner sets y two levels down, inside Deep/Inner. extra sets both the top-level A and Last's
    // z. The Same block never differs.
    const auto file = [](qint32 inner, qint32 extra) {
        const QByteArray deep =
            EntityBlock("d") + EshBlock(1, NestedProp("Inner", EntityBlock("i") + EshBlock(1, IntProp("y", inner))));
        const QByteArray same = EntityBlock("s") + EshBlock(1, IntProp("x", 1));
        return EntityBlock("Obj")
            + EshBlock(4,
                       IntProp("A", extra) + NestedProp("Same", same) + NestedProp("Deep", deep)
                           + NestedProp("Last", EntityBlock("l") + EshBlock(1, IntProp("z", extra))));
    };
    CompareFixture f;
    // file(2,1) against file(3,1) differs only in y. Inner holds that row, and Deep and Obj hold
    // it below them, so those three each count 1 while Same and Last stay plain.
    f.StartHere(file(2, 1), file(3, 1));
    f.CompareWithThere();
    const QString one = QStringLiteral(": 1 difference from orig.ent here or below");
    QCOMPARE(NodeMarks(*f.Window),
             (QStringList{QStringLiteral("Obj") + one, QStringLiteral("Obj/Same"), QStringLiteral("Obj/Deep") + one,
                          QStringLiteral("Obj/Deep/Inner") + one, QStringLiteral("Obj/Last")}));

    // Differences at the top and in two nodes: the root counts them all.
    f.StartHere(file(2, 1), file(3, 5));
    f.CompareWithThere();
    QCOMPARE(NodeMarks(*f.Window),
             (QStringList{QStringLiteral("Obj: 3 differences from orig.ent here or below"), QStringLiteral("Obj/Same"),
                          QStringLiteral("Obj/Deep") + one, QStringLiteral("Obj/Deep/Inner") + one,
                          QStringLiteral("Obj/Last") + one}));

    // Closing the dock clears every node's bold and tooltip together.
    QVERIFY(f.Window->CompareDock->close());
    QCOMPARE(NodeMarks(*f.Window),
             (QStringList{QStringLiteral("Obj"), QStringLiteral("Obj/Same"), QStringLiteral("Obj/Deep"),
                          QStringLiteral("Obj/Deep/Inner"), QStringLiteral("Obj/Last")}));
}

void TstCompare::stepsThroughDifferences_data()
{
    // Each character of keys is one keystroke.
    QTest::addColumn<QString>("keys");  // "+" F8, "-" Shift+F8
    QTest::addColumn<QStringList>("lines");  // the current line after each key
    // The first F8 stays on Minimum Damage because it only shows the current line. Four more walk
    // to New, and the sixth wraps back to the first line.
    QTest::newRow("next, past the last to the first") << QStringLiteral("++++++")
                                                      << QStringList{QStringLiteral("Minimum Damage"),
                                                                     QStringLiteral("Mode[0]/Speed"),
                                                                     QStringLiteral("Mode[0]/Extra"),
                                                                     QStringLiteral("Old"),
                                                                     QStringLiteral("New"),
                                                                     QStringLiteral("Minimum Damage")};
    // Shift+F8 from the first line wraps to the last, New, then goes back through Old and
    // Mode[0]/Extra.
    QTest::newRow("previous, from the end")
        << QStringLiteral("---")
        << QStringList{QStringLiteral("New"), QStringLiteral("Old"), QStringLiteral("Mode[0]/Extra")};
    QTest::newRow("back past the first to the last")
        << QStringLiteral("+-") << QStringList{QStringLiteral("Minimum Damage"), QStringLiteral("New")};
}

// F8 and Shift+F8, wherever the focus is in the window, make the next or
// previous line current and go to it as Enter on the line does.
void TstCompare::stepsThroughDifferences()
{
    // lines.at(i) is the line expected current after keystroke i.
    QFETCH(QString, keys);
    QFETCH(QStringList, lines);
    CompareFixture f;
    f.Compare();
    // The dock opens with its first line current but not yet shown: F8 shows it.
    QCOMPARE(CurrentLine(*f.Window), QStringLiteral("Minimum Damage"));
    // The selection each line's jump must produce. Old has none because it exists only in
    // orig.ent; it is checked by node alone below.
    const QHash<QString, QString> shown{{QStringLiteral("Minimum Damage"), QStringLiteral("Obj | Minimum Damage")},
                                        {QStringLiteral("Mode[0]/Speed"), QStringLiteral("Obj/Mode[0] | Speed")},
                                        {QStringLiteral("Mode[0]/Extra"), QStringLiteral("Obj/Mode[0] | Extra")},
                                        {QStringLiteral("New"), QStringLiteral("Obj | New")}};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The focus alternates between the property view (even keystrokes) and the node tree (odd
        // ones), so the keys are shown to work from both. The cast gives the conditional a common
        // type.
        QWidget *focus = i % 2 ? static_cast<QWidget *>(f.Window->BlockTree) : f.Window->PropertyView;
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F8, keys.at(i) == u'+' ? Qt::NoModifier : Qt::ShiftModifier);
        QCOMPARE(CurrentLine(*f.Window), lines.at(i));
        if (lines.at(i) == QLatin1String("Old"))
            QCOMPARE(NodePath(f.Window->BlockTree->currentItem()), QStringLiteral("Obj"));  // the level that held it
        else
            QCOMPARE(Selection(*f.Window), shown.value(lines.at(i)));
    }
    // No keystroke in a list with differences beeps, including the wrapping ones.
    QVERIFY(f.Ui.Beeps.isEmpty());

    // Without differences there is nowhere to go: a beep.
    f.StartHere(HereFile(), HereFile());
    f.CompareWithThere();
    f.Window->PropertyView->setFocus();
    QTest::keyClick(f.Window->PropertyView, Qt::Key_F8);
    QCOMPARE(f.Ui.Beeps.size(), 1);
}

void TstCompare::takesOtherValue_data()
{
    // Each row compares here with there, takes the other value on line, and expects the text taken
    // afterwards and the line next reached by F8.
    QTest::addColumn<QByteArray>("here");
    QTest::addColumn<QByteArray>("there");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("taken");  // the row's text after; empty: nothing to take
    QTest::addColumn<QString>("next");  // the line F8 goes to after the take
    // After Minimum Damage takes 7, its line disappears. The next F8 must reach Mode[0]/Speed, the
    // line that followed it, not skip past it.
    QTest::newRow("changed at the top") << HereFile() << ThereFile() << QStringLiteral("Minimum Damage")
                                        << QStringLiteral("7") << QStringLiteral("Mode[0]/Speed");
    QTest::newRow("changed, nested") << HereFile() << ThereFile() << QStringLiteral("Mode[0]/Speed")
                                     << QStringLiteral("4") << QStringLiteral("Mode[0]/Extra");
    // A property only here has no value in orig.ent to take, and a changed type is not taken
    // either; both are the empty-taken rows.
    QTest::newRow("only here") << HereFile() << ThereFile() << QStringLiteral("New") << QString() << QString();
    QTest::newRow("type changed") << (EntityBlock("Obj") + EshBlock(1, IntProp("Count", 1)))
                                  << (EntityBlock("Obj") + EshBlock(1, StrProp("Count", "one")))
                                  << QStringLiteral("Count") << QString() << QString();
}

// Alt+Enter (and the list's context menu) gives a changed row the other
// file's value as one step Undo takes back; a row with nothing to take beeps.
void TstCompare::takesOtherValue()
{
    QFETCH(QByteArray, here);
    QFETCH(QByteArray, there);
    QFETCH(QString, line);
    QFETCH(QString, taken);
    QFETCH(QString, next);
    CompareFixture f;
    f.StartHere(here, there);
    f.CompareWithThere();
    QTreeWidget *list = f.Window->CompareDock->List;
    // Enter on the line selects its row, which the take below acts on.
    list->setCurrentItem(DockLine(*f.Window, line));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    // The last step of the address is the row name; for example, "Mode[0]/Speed" gives "Speed".
    const QString name = line.section(u'/', -1);
    QCOMPARE(Selection(*f.Window).section(QStringLiteral(" | "), 1), name);
    const QStringList before = DockLines(*f.Window);
    // The text before the take, which Undo must bring back.
    const QString shownBefore = f.Window->ListModel->ValueText(f.Window->SelectedRow());

    // The context menu offers the take where there is something to take.
    QStringList menu;
    // Queued before the menu request so that it runs once events are processed while the menu is
    // open. It records every "Take " action, with a mark when disabled, then closes the popup so
    // the request returns.
    QTimer::singleShot(0, f.Window.get(), [&menu] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (const QAction *action : popup->actions())
                if (action->text().startsWith(QStringLiteral("Take ")))
                    menu.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
            popup->close();
        }
    });
    // The signal is emitted directly, at a point inside the view, instead of by a right click.
    Q_EMIT f.Window->PropertyView->customContextMenuRequested(QPoint(4, 4));
    // The menu names the other file and the shortcut after a tab, and the entry is disabled
    // exactly where there is nothing to take.
    QCOMPARE(menu,
             QStringList{QStringLiteral("Take Value from orig.ent\tAlt+Enter")
                         + (taken.isEmpty() ? QStringLiteral(" (disabled)") : QString())});

    // Alt+Enter must not open the edit dialog.
    bool editorOpened = false;
    // If the edit dialog were opened by Alt+Enter, this timer would find it visible, note that,
    // and reject it so the test can go on.
    QTimer::singleShot(0, f.Window.get(), [&] {
        if (f.Window->Editor->isVisible()) {
            editorOpened = true;
            f.Window->Editor->reject();
        }
    });
    f.Window->PropertyView->setFocus();
    QTest::keyClick(f.Window->PropertyView, Qt::Key_Return, Qt::AltModifier);
    QVERIFY(!editorOpened);
    const int row = f.Window->SelectedRow();
    // Nothing to take: one beep and no undo step, and the document and list are unchanged.
    if (taken.isEmpty()) {
        QCOMPARE(f.Ui.Beeps.size(), 1);
        QCOMPARE(f.Window->UndoStack->count(), 0);
        QVERIFY(!f.Window->Document.Modified());
        QCOMPARE(DockLines(*f.Window), before);
        return;
    }
    QVERIFY(f.Ui.Beeps.isEmpty());
    QCOMPARE(f.Window->ListModel->ValueText(row), taken);
    QCOMPARE(f.Window->UndoStack->count(), 1);
    QVERIFY(f.Window->Document.Modified());
    // No line with the taken address remains, and the list is exactly one line shorter.
    QVERIFY(!DockLines(*f.Window).join(u'\n').contains(line + QStringLiteral(" |")));
    QCOMPARE(DockLines(*f.Window).size(), before.size() - 1);
    QCOMPARE(MarkOf(*f.Window, name).Bold, false);
    // The line after the one taken is next, not the one after it.
    QTest::keyClick(f.Window->PropertyView, Qt::Key_F8);
    QCOMPARE(CurrentLine(*f.Window), next);

    // QUndoStack keeps undone commands, so count stays 1 after Undo. The document is clean again
    // because Undo returned it to the state it had when opened.
    f.Window->UndoAction->trigger();
    QCOMPARE(f.Window->UndoStack->count(), 1);
    QVERIFY(!f.Window->Document.Modified());
    QCOMPARE(DockLines(*f.Window), before);
    QCOMPARE(f.Window->ListModel->ValueText(f.Window->SelectedRow()), shownBefore);
    QVERIFY(MarkOf(*f.Window, name).Bold);
    // Redo must apply the same taken text again.
    f.Window->RedoAction->trigger();
    QCOMPARE(f.Window->ListModel->ValueText(f.Window->SelectedRow()), taken);
}

void TstCompare::linesAfterShapeEdit_data()
{
    // change is the edit made to Minimum Damage, and line the line expected for the result (empty
    // when the row is deleted).
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("line");  // the renamed row's line afterwards
    // Renamed, the row is a new property with its value 9, and its old name becomes "only there".
    QTest::newRow("rename") << QStringLiteral("rename") << QStringLiteral("Mag cap | only here: 9");
    QTest::newRow("delete") << QStringLiteral("delete") << QString();
}

// A line kept across a rename or a delete of its row leads where the open
// file is now: every line, activated, shows a node or row of the tree as it
// is, and nothing of the tree before the change.
void TstCompare::linesAfterShapeEdit()
{
    QFETCH(QString, change);
    QFETCH(QString, line);
    CompareFixture f;
    f.Compare();
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    SelectRow(w, 1);
    // The edit must act on Minimum Damage, row 1 of the root; this check fails early if the rows
    // come in another order.
    QCOMPARE(Selection(w), QStringLiteral("Obj | Minimum Damage"));
    // Both branches act on the selected row and return whether the change was made.
    QVERIFY(change == QStringLiteral("rename") ? RenameSelected(w, TShapeTarget::Rows, QStringLiteral("Mag cap"))
                                               : DeleteSelected(w, TShapeTarget::Rows));
    const QStringList lines = DockLines(w);
    // Either way, Minimum Damage now exists only in orig.ent, with its value 7.
    QVERIFY2(lines.contains(QStringLiteral("Minimum Damage | only there: 7")), qPrintable(lines.join(u'\n')));
    QVERIFY2(line.isEmpty() || lines.contains(line), qPrintable(lines.join(u'\n')));
    // Earlier log entries are cleared, so the final check sees only what the activations below
    // produce.
    f.Ui.Clear();
    QTreeWidget *list = w.CompareDock->List;
    // Every line, the unchanged ones too, is activated in turn with Enter.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        list->setCurrentItem(list->topLevelItem(i));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        const TKIVRec *shown = w.ListModel->RecordAt(w.SelectedRow());
        const TKIVRec *node = NodeRecord(w.BlockTree->currentItem());
        QVERIFY(node);
        // A shown row must have an address in the current tree. With no row, the node must be the
        // root, accepted by identity, or have an address in the current tree.
        QVERIFY(shown ? !AddressOf(w.Document.Tree(), *shown).isEmpty()
                      : node == &w.Document.Tree().front() || !AddressOf(w.Document.Tree(), *node).isEmpty());
    }
    // No activation may beep or raise a message.
    QVERIFY2(f.Ui.Log.isEmpty(), qPrintable(f.Ui.Log.join(u'\n')));
}

KIVEE_GUI_TEST_MAIN(TstCompare)
#include "tst_compare.moc"
