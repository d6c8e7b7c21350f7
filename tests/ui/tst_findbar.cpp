// The find bar and the row filter of the main window: walking matches across
// blocks, the count, where the walk starts, Esc and the focus; filtered rows
// that still select, edit and show the right record.
#include "UiFixture.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/FilterBar.h"
#include "ui/FindBar.h"
#include "ui/RowFilter.h"
#include "ui/TreeBuild.h"
#include "ui/PropertyDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

namespace {

// Root rows: Count, Minimum Damage, Name, Maximum Damage, Weight. "damage"
// is found (any case) in five rows: two nested levels deep, in a long block
// far down its list, and back at the top level after the nested blocks.
QByteArray FindFile()
{
    const QByteArray inner = EshBlock(1, StrProp("Deep", "DAMAGE"));
    const QByteArray mode = EntityBlock("weapon")
        + EshBlock(3, IntProp("damage bonus", 2) + IntProp("Speed", 4) + NestedProp("Inner", inner));
    QByteArray filler;
    for (int i = 0; i < 400; ++i)
        filler += i == 350 ? IntProp("Long damage", i) : IntProp("Filler " + QByteArray::number(i), i);
    const QByteArray props = IntProp("Count", 1)
        + IntProp("Minimum Damage", 7)
        + NestedProp("Mode[0]", mode)
        + NestedProp("Long", EshBlock(400, filler))
        + StrProp("Name", "Damage Dealer")
        + IntProp("Maximum Damage", 12)
        + IntProp("Weight", 3);
    return EntityBlock("Obj") + EshBlock(7, props);
}

// What the window shows as the current match: "node | row name | count".
QString Shown()
{
    const QTreeWidgetItem *node = Form1->BlockTree->currentItem();
    const TKIVRec *rec = Form1->ListModel->RecordAt(Form1->SelectedRow());
    const QString row = rec ? QString::fromLatin1(rec->Name) : QStringLiteral("-");
    return NodePath(node) + QStringLiteral(" | ") + row + QStringLiteral(" | ") + Form1->FindBar->CountLabel->text();
}

// The node and the row are on screen, not just selected.
bool InView()
{
    QTreeWidgetItem *node = Form1->BlockTree->currentItem();
    for (QTreeWidgetItem *up = node ? node->parent() : nullptr; up; up = up->parent())
        if (!up->isExpanded())
            return false;
    const QRect row = Form1->PropertyView->visualRect(Form1->PropertyView->currentIndex());
    return node && Form1->BlockTree->viewport()->rect().intersects(Form1->BlockTree->visualItemRect(node))
        && Form1->PropertyView->viewport()->rect().contains(row.center());
}

const QStringList &ForwardWalk()
{
    static const QStringList walk{
        QStringLiteral("Obj | Minimum Damage | 1 of 6"),   QStringLiteral("Obj/Mode[0] | damage bonus | 2 of 6"),
        QStringLiteral("Obj/Mode[0]/Inner | Deep | 3 of 6"), QStringLiteral("Obj/Long | Long damage | 4 of 6"),
        QStringLiteral("Obj | Name | 5 of 6"),               QStringLiteral("Obj | Maximum Damage | 6 of 6"),
    };
    return walk;
}

// Steps once the way a user would.
void Step(const QString &way)
{
    QLineEdit *edit = Form1->FindBar->Edit;
    if (way == QLatin1String("Enter"))
        QTest::keyClick(edit, Qt::Key_Return);
    else if (way == QLatin1String("Shift+Enter"))
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    else if (way == QLatin1String("FindNext"))
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::FindNext);
    else if (way == QLatin1String("FindPrevious"))
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::FindPrevious);
    else if (way == QLatin1String("next button"))
        QTest::mouseClick(Form1->FindBar->NextButton, Qt::LeftButton);
    else if (way == QLatin1String("previous button"))
        QTest::mouseClick(Form1->FindBar->PreviousButton, Qt::LeftButton);
    else
        QFAIL(qPrintable(way));
}

// Types into the find bar; the search waits for the typist's pause, which
// is then taken at once.
void TypeFind(const QString &text)
{
    const QString before = Shown();
    QTest::keyClicks(Form1->FindBar->Edit, text);
    QVERIFY(Form1->FindBar->TypingPause->isActive());
    QCOMPARE(Shown(), before);
    Form1->FindBar->SearchTyped();
    QVERIFY(!Form1->FindBar->TypingPause->isActive());
}

void OpenFind(const QString &text)
{
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Find);
    QVERIFY(Form1->FindBar->isVisible());
    QCOMPARE(QApplication::focusWidget(), Form1->FindBar->Edit);
    TypeFind(text);
}

} // namespace

class TstFindBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hiddenAtStart();
    void menuKeysWithBarsOpen();
    void walkMatches_data();
    void walkMatches();
    void startsFromSelection_data();
    void startsFromSelection();
    void caseAndNothingFound();
    void typingWaitsForThePause_data();
    void typingWaitsForThePause();
    void escReturnsFocus_data();
    void escReturnsFocus();
    void filterNarrowsRows();
    void filterThenEdit_data();
    void filterThenEdit();
    void filterEscClears();
    void filterKeepsCurrentRow_data();
    void filterKeepsCurrentRow();
    void filterKeepsEditedRow();
    void findShowsFilteredOutRow();
};

void TstFindBar::hiddenAtStart()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    QVERIFY(!Form1->FindBar->isVisible());
    QVERIFY(!Form1->FilterBar->isVisible());
    QCOMPARE(Form1->FindAction->shortcut(), QKeySequence(QKeySequence::Find));
    QCOMPARE(Form1->FilterRowsAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    QVERIFY(Form1->EditMenu->actions().contains(Form1->FindAction) && Form1->EditMenu->actions().contains(Form1->FilterRowsAction));
}

// The bars' own keys take nothing from the menu bar: Alt+F still opens File.
void TstFindBar::menuKeysWithBarsOpen()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    Form1->FilterRowsAction->trigger();
    Form1->FindAction->trigger();
    QCOMPARE(QApplication::focusWidget(), Form1->FindBar->Edit);
    QTest::keyClick(Form1->FindBar->Edit, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(Form1->FileMenu->isVisible());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!Form1->FileMenu->isVisible());
}

void TstFindBar::walkMatches_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("forward");
    QTest::newRow("Enter") << QStringLiteral("Enter") << true;
    QTest::newRow("Find Next key") << QStringLiteral("FindNext") << true;
    QTest::newRow("next button") << QStringLiteral("next button") << true;
    QTest::newRow("Shift+Enter") << QStringLiteral("Shift+Enter") << false;
    QTest::newRow("Find Previous key") << QStringLiteral("FindPrevious") << false;
    QTest::newRow("previous button") << QStringLiteral("previous button") << false;
}

// From nothing selected, typing finds the first match; each step selects the
// next match's node and row, scrolled into view, and goes round at the end.
void TstFindBar::walkMatches()
{
    QFETCH(QString, way);
    QFETCH(bool, forward);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    OpenFind(QStringLiteral("damage"));
    const QStringList &walk = ForwardWalk();
    QCOMPARE(Shown(), walk.first());
    const qsizetype n = walk.size();
    for (qsizetype k = 1; k <= n; ++k) {
        Step(way);
        const qsizetype at = forward ? k % n : (n - k) % n;
        QCOMPARE(Shown(), walk.at(at));
        QVERIFY2(InView(), qPrintable(walk.at(at)));
        // The panel shows the match, and the keys stay in the bar.
        QCOMPARE(Form1->PropertyNameText->text(), Shown().section(QStringLiteral(" | "), 1, 1));
        QCOMPARE(QApplication::focusWidget(), Form1->FindBar->Edit);
    }
}

void TstFindBar::startsFromSelection_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("row");  // -1: the node alone
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("expected");
    QTest::newRow("row between matches, next") << QStringLiteral("Obj/Mode[0]") << 1 << QStringLiteral("FindNext")
                                               << QStringLiteral("Obj/Mode[0]/Inner | Deep | 3 of 6");
    QTest::newRow("row between matches, previous")
        << QStringLiteral("Obj/Mode[0]") << 1 << QStringLiteral("FindPrevious")
        << QStringLiteral("Obj/Mode[0] | damage bonus | 2 of 6");
    QTest::newRow("node whose first row matches, next") << QStringLiteral("Obj/Mode[0]") << -1
                                                        << QStringLiteral("FindNext")
                                                        << QStringLiteral("Obj/Mode[0] | damage bonus | 2 of 6");
    QTest::newRow("node alone, previous") << QStringLiteral("Obj/Mode[0]") << -1 << QStringLiteral("FindPrevious")
                                          << QStringLiteral("Obj | Minimum Damage | 1 of 6");
    QTest::newRow("after the last, next") << QStringLiteral("Obj") << 4 << QStringLiteral("FindNext")
                                          << QStringLiteral("Obj | Minimum Damage | 1 of 6");
    QTest::newRow("a match itself, next") << QStringLiteral("Obj/Long") << 350 << QStringLiteral("FindNext")
                                          << QStringLiteral("Obj | Name | 5 of 6");
}

// Find Next goes on from what the user selected since, not from the last match.
void TstFindBar::startsFromSelection()
{
    QFETCH(QString, node);
    QFETCH(int, row);
    QFETCH(QString, way);
    QFETCH(QString, expected);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    OpenFind(QStringLiteral("damage"));
    QCOMPARE(Shown(), ForwardWalk().first());
    QTreeWidgetItem *item = NodeAt(node);
    QVERIFY(item);
    SelectNode(item);
    if (row >= 0)
        SelectRow(row);
    QCOMPARE(Form1->SelectedRow(), row);
    Step(way);
    QCOMPARE(Shown(), expected);
    QVERIFY(InView());
}

void TstFindBar::caseAndNothingFound()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(NodeAt(QStringLiteral("Obj")));
    SelectRow(4);
    OpenFind(QStringLiteral("DAMAGE"));
    QCOMPARE(Shown(), QStringLiteral("Obj | Minimum Damage | 1 of 6"));
    Form1->FindBar->CaseBox->setChecked(true);
    QCOMPARE(Shown(), QStringLiteral("Obj/Mode[0]/Inner | Deep | 1 of 1"));
    Step(QStringLiteral("Enter"));
    QCOMPARE(Shown(), QStringLiteral("Obj/Mode[0]/Inner | Deep | 1 of 1"));

    // A text that is nowhere leaves the selection where it was.
    TypeFind(QStringLiteral("x"));
    QCOMPARE(Shown(), QStringLiteral("Obj/Mode[0]/Inner | Deep | No matches"));
    Step(QStringLiteral("FindNext"));
    QCOMPARE(Shown(), QStringLiteral("Obj/Mode[0]/Inner | Deep | No matches"));
    // The count follows the text back.
    QTest::keyClick(Form1->FindBar->Edit, Qt::Key_Backspace);
    Form1->FindBar->SearchTyped();
    QCOMPARE(Shown(), QStringLiteral("Obj/Mode[0]/Inner | Deep | 1 of 1"));
}

void TstFindBar::typingWaitsForThePause_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the pause") << QStringLiteral("pause") << QStringLiteral("Obj | Minimum Damage | 1 of 6");
    // Keys that act on the text search for it first, as if typed slowly.
    QTest::newRow("Enter at once") << QStringLiteral("Enter") << QStringLiteral("Obj/Mode[0] | damage bonus | 2 of 6");
    QTest::newRow("Esc at once") << QStringLiteral("Esc") << QStringLiteral("Obj | Minimum Damage | 1 of 6");
}

// Keys typed one after another search once, for the whole text: when the
// typist pauses, or at once when a key acts on what was typed.
void TstFindBar::typingWaitsForThePause()
{
    QFETCH(QString, then);
    QFETCH(QString, expected);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(NodeAt(QStringLiteral("Obj")));
    SelectRow(0);
    Form1->PropertyView->setFocus(Qt::MouseFocusReason);
    Form1->FindAction->trigger();
    const QString before = Shown();
    for (const QChar c : QStringLiteral("damage")) {
        QTest::keyClicks(Form1->FindBar->Edit, QString(c));
        QCOMPARE(Shown(), before);
        QVERIFY(Form1->FindBar->TypingPause->isActive());
    }
    if (then == QLatin1String("pause"))
        QTRY_VERIFY(!Form1->FindBar->TypingPause->isActive());
    else
        QTest::keyClick(Form1->FindBar->Edit, then == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Escape);
    QCOMPARE(Shown(), expected);
    QVERIFY(!Form1->FindBar->TypingPause->isActive());
    QCOMPARE(Form1->FindBar->isVisible(), then != QLatin1String("Esc"));
    if (then == QLatin1String("Esc"))
        QCOMPARE(QApplication::focusWidget(), Form1->PropertyView);
}

void TstFindBar::escReturnsFocus_data()
{
    QTest::addColumn<QString>("from");  // the view that had the focus
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("back");  // the view that gets it after Esc
    QTest::newRow("tree, nothing found") << QStringLiteral("tree") << QStringLiteral("zzz") << QStringLiteral("tree");
    QTest::newRow("list, nothing found") << QStringLiteral("list") << QStringLiteral("zzz") << QStringLiteral("list");
    QTest::newRow("tree, a match shown") << QStringLiteral("tree") << QStringLiteral("bonus") << QStringLiteral("list");
}

// Esc hides the bar and puts the focus back; after a match, on the list,
// where Enter then edits the row found. Nothing else is selected on the way.
void TstFindBar::escReturnsFocus()
{
    QFETCH(QString, from);
    QFETCH(QString, text);
    QFETCH(QString, back);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(NodeAt(QStringLiteral("Obj")));
    SelectRow(2);
    QWidget *start = from == QLatin1String("tree") ? static_cast<QWidget *>(Form1->BlockTree) : Form1->PropertyView;
    start->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), start);
    OpenFind(text);
    const QString shown = Shown();
    QTest::keyClick(Form1->FindBar->Edit, Qt::Key_Escape);
    QVERIFY(!Form1->FindBar->isVisible());
    QWidget *expected = back == QLatin1String("tree") ? static_cast<QWidget *>(Form1->BlockTree) : Form1->PropertyView;
    QCOMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(Shown(), shown);

    if (text == QLatin1String("bonus")) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            opened = Form2->isVisible();
            Form2->reject();
        });
        QTest::keyClick(Form1->PropertyView, Qt::Key_Return);
        QVERIFY(opened);
        QCOMPARE(Form2->Record()->Name, QByteArray("damage bonus"));
    }
}

void TstFindBar::filterNarrowsRows()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(NodeAt(QStringLiteral("Obj")));
    SelectRow(3);
    QTest::keySequence(Form1->PropertyView, QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    QVERIFY(Form1->FilterBar->isVisible());
    QCOMPARE(QApplication::focusWidget(), Form1->FilterBar->Edit);
    // By name or value, any case, as one types; the selected row stays selected.
    QTest::keyClicks(Form1->FilterBar->Edit, QStringLiteral("DA"));
    QCOMPARE(ListRows(), (QStringList{QStringLiteral("Minimum Damage=7"), QStringLiteral("Name=Damage Dealer"),
                                      QStringLiteral("Maximum Damage=12")}));
    QCOMPARE(Form1->ListModel->RecordAt(Form1->SelectedRow())->Name, QByteArray("Maximum Damage"));
    QTest::keyClicks(Form1->FilterBar->Edit, QStringLiteral("mage d"));
    QCOMPARE(ListRows(), QStringList{QStringLiteral("Name=Damage Dealer")});
    // The selected row filtered away, the list selects the one left (as a
    // single-selection view does), and the panel follows it.
    QCOMPARE(Form1->ListModel->RecordAt(Form1->SelectedRow())->Name, QByteArray("Name"));
    QCOMPARE(Form1->PropertyNameText->text(), QStringLiteral("Name"));
    // Another node is narrowed by the same text.
    Form1->FilterBar->Edit->setText(QStringLiteral("damage"));
    SelectNode(NodeAt(QStringLiteral("Obj/Mode[0]")));
    QCOMPARE(ListRows(), QStringList{QStringLiteral("damage bonus=2")});
}

void TstFindBar::filterThenEdit_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Enter") << QStringLiteral("Enter");
    QTest::newRow("double-click") << QStringLiteral("double-click");
}

// A filtered row's number is not its record's: the panel, the dialog and the
// list row updated after the commit all belong to the row clicked.
void TstFindBar::filterThenEdit()
{
    QFETCH(QString, way);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(NodeAt(QStringLiteral("Obj")));
    Form1->FilterRowsAction->trigger();
    QTest::keyClicks(Form1->FilterBar->Edit, QStringLiteral("imum"));
    QCOMPARE(ListRows(), (QStringList{QStringLiteral("Minimum Damage=7"), QStringLiteral("Maximum Damage=12")}));

    const QRect row1 = Form1->PropertyView->visualRect(Form1->PropertyView->model()->index(1, 0));
    QTest::mouseClick(Form1->PropertyView->viewport(), Qt::LeftButton, {}, row1.center());
    QCOMPARE(Form1->PropertyNameText->text(), QStringLiteral("Maximum Damage"));
    QCOMPARE(Form1->PropertyTypeText->text(), QStringLiteral("Integer"));

    QByteArray opened;
    QTimer::singleShot(0, [&] {
        opened = Form2->Record() ? Form2->Record()->Name : QByteArray("none");
        Form2->ValueEdit->setText(QStringLiteral("25"));
        Form2->OkClicked();
    });
    if (way == QLatin1String("Enter"))
        QTest::keyClick(Form1->PropertyView, Qt::Key_Return);
    else
        QTest::mouseDClick(Form1->PropertyView->viewport(), Qt::LeftButton, {}, row1.center());
    QTRY_COMPARE(opened, QByteArray("Maximum Damage"));
    QVERIFY(!Form2->isVisible());
    const TKIVArr &rows = *EntityData.front().Children;
    QCOMPARE(WordFromBytes(rows.at(5).Value), 25);
    QCOMPARE(WordFromBytes(rows.at(1).Value), 7);
    QCOMPARE(ListRows(), (QStringList{QStringLiteral("Minimum Damage=7"), QStringLiteral("Maximum Damage=25")}));
}

void TstFindBar::filterEscClears()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(NodeAt(QStringLiteral("Obj")));
    const QStringList all = ListRows();
    QCOMPARE(all.size(), 5);
    Form1->FilterRowsAction->trigger();
    QTest::keyClicks(Form1->FilterBar->Edit, QStringLiteral("weight"));
    SelectRow(0);
    QCOMPARE(Form1->SelectedRow(), 4);
    Form1->FilterBar->Edit->setFocus();
    QTest::keyClick(Form1->FilterBar->Edit, Qt::Key_Escape);
    QVERIFY(!Form1->FilterBar->isVisible());
    QCOMPARE(Form1->FilterBar->Edit->text(), QString());
    QCOMPARE(ListRows(), all);
    QCOMPARE(QApplication::focusWidget(), Form1->PropertyView);
    QCOMPARE(Form1->SelectedRow(), 4);
    QCOMPARE(Form1->BlockTree->currentItem(), NodeAt(QStringLiteral("Obj")));
    // Reopened, the bar starts empty.
    Form1->FilterRowsAction->trigger();
    QCOMPARE(Form1->FilterBar->Edit->text(), QString());
    QCOMPARE(ListRows(), all);
}

void TstFindBar::filterKeepsCurrentRow_data()
{
    QTest::addColumn<int>("row");         // selected before the filter opens
    QTest::addColumn<bool>("unselect");  // then left current, not selected
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");  // the current row after, -1: none
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("panel");
    // Rows: 0 Count, 1 Minimum Damage, 2 Name (Damage Dealer), 3 Maximum Damage, 4 Weight.
    QTest::newRow("still listed: kept, the panel left alone")
        << 3 << false << QStringLiteral("dam") << 3 << true << QString();
    QTest::newRow("still listed, current without selection") << 3 << true << QStringLiteral("dam") << 3 << false << QString();
    QTest::newRow("hidden: the next listed row") << 2 << false << QStringLiteral("imum") << 3 << true
                                                 << QStringLiteral("Maximum Damage");
    QTest::newRow("hidden, none after: the last before") << 4 << false << QStringLiteral("imum") << 3 << true
                                                          << QStringLiteral("Maximum Damage");
    QTest::newRow("hidden, current without selection: the next, selected")
        << 0 << true << QStringLiteral("imum") << 1 << true << QStringLiteral("Minimum Damage");
    QTest::newRow("nothing listed") << 1 << false << QStringLiteral("zzz") << -1 << false << QString();
}

// As the rows narrow, the current row stays where it is while it is listed;
// the panel, emptied when the focus went to the filter, changes only with
// the selection.
void TstFindBar::filterKeepsCurrentRow()
{
    QFETCH(int, row);
    QFETCH(bool, unselect);
    QFETCH(QString, text);
    QFETCH(int, current);
    QFETCH(bool, selected);
    QFETCH(QString, panel);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(NodeAt(QStringLiteral("Obj")));
    Form1->PropertyView->setFocus(Qt::MouseFocusReason);
    SelectRow(row);
    if (unselect)
        Form1->PropertyView->selectionModel()->clearSelection();
    Form1->FilterRowsAction->trigger();
    QCOMPARE(Form1->PropertyNameText->text(), QString());
    QTest::keyClicks(Form1->FilterBar->Edit, text);
    const QAbstractItemModel *model = Form1->PropertyView->model();
    QCOMPARE(Form1->ListFilter->SourceRow(Form1->PropertyView->currentIndex().row()), current);
    QCOMPARE(Form1->SelectedRow(), selected ? current : -1);
    QCOMPARE(Form1->PropertyNameText->text(), panel);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    if (current >= 0)
        QVERIFY(Form1->PropertyView->viewport()->rect().contains(
            Form1->PropertyView->visualRect(Form1->PropertyView->currentIndex()).center()));
}

// A row an edit makes stop matching stays listed, with its new value, until
// the text changes.
void TstFindBar::filterKeepsEditedRow()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(NodeAt(QStringLiteral("Obj")));
    Form1->FilterRowsAction->trigger();
    QTest::keyClicks(Form1->FilterBar->Edit, QStringLiteral("12"));
    QCOMPARE(ListRows(), QStringList{QStringLiteral("Maximum Damage=12")});
    SelectRow(0);
    QTimer::singleShot(0, [] {
        Form2->ValueEdit->setText(QStringLiteral("25"));
        Form2->OkClicked();
    });
    QTest::keyClick(Form1->PropertyView, Qt::Key_Return);
    QTRY_VERIFY(!Form2->isVisible());
    QCOMPARE(ListRows(), QStringList{QStringLiteral("Maximum Damage=25")});
    QCOMPARE(Form1->SelectedRow(), 3);
    QTest::keyClick(Form1->FilterBar->Edit, Qt::Key_Backspace);
    QCOMPARE(ListRows(), QStringList{QStringLiteral("Count=1")});
}

// A match the filter hides is shown all the same: the filter lets go.
void TstFindBar::findShowsFilteredOutRow()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(NodeAt(QStringLiteral("Obj")));
    Form1->FilterRowsAction->trigger();
    QTest::keyClicks(Form1->FilterBar->Edit, QStringLiteral("count"));
    QCOMPARE(ListRows().size(), 1);
    SelectRow(0);
    OpenFind(QStringLiteral("maximum"));
    QCOMPARE(Shown(), QStringLiteral("Obj | Maximum Damage | 1 of 1"));
    QCOMPARE(ListRows().size(), 5);
    QCOMPARE(Form1->FilterBar->Edit->text(), QString());
}

KIVEE_GUI_TEST_MAIN(TstFindBar)
#include "tst_findbar.moc"
