// The find bar and the row filter of the main window: walking matches across
// blocks, the count, where the walk starts, Esc and the focus; filtered rows
// that still select, edit and show the right record.
#include "UiFixture.h"

#include "operations/Address.h"
#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/FilterBar.h"
#include "ui/FindBar.h"
#include "ui/PropertyDialog.h"
#include "ui/RowFilter.h"
#include "ui/ShapeActions.h"
#include "ui/TreeBuild.h"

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
    const QByteArray props = IntProp("Count", 1) + IntProp("Minimum Damage", 7) + NestedProp("Mode[0]", mode)
        + NestedProp("Long", EshBlock(400, filler)) + StrProp("Name", "Damage Dealer") + IntProp("Maximum Damage", 12)
        + IntProp("Weight", 3);
    return EntityBlock("Obj") + EshBlock(7, props);
}

// What the window shows as the current match: "node | row name | count".
QString Shown(MainWindow &w)
{
    const QTreeWidgetItem *node = w.BlockTree->currentItem();
    const TKIVRec *rec = w.ListModel->RecordAt(w.SelectedRow());
    const QString row = rec ? QString::fromLatin1(rec->Name) : QStringLiteral("-");
    return NodePath(node) + QStringLiteral(" | ") + row + QStringLiteral(" | ") + w.FindBar->CountLabel->text();
}

// The node and the row are on screen, not just selected.
bool InView(MainWindow &w)
{
    QTreeWidgetItem *node = w.BlockTree->currentItem();
    for (QTreeWidgetItem *up = node ? node->parent() : nullptr; up; up = up->parent())
        if (!up->isExpanded())
            return false;
    const QRect row = w.PropertyView->visualRect(w.PropertyView->currentIndex());
    return node && w.BlockTree->viewport()->rect().intersects(w.BlockTree->visualItemRect(node))
        && w.PropertyView->viewport()->rect().contains(row.center());
}

const QStringList &ForwardWalk()
{
    static const QStringList walk{
        QStringLiteral("Obj | Minimum Damage | 1 of 6"),
        QStringLiteral("Obj/Mode[0] | damage bonus | 2 of 6"),
        QStringLiteral("Obj/Mode[0]/Inner | Deep | 3 of 6"),
        QStringLiteral("Obj/Long | Long damage | 4 of 6"),
        QStringLiteral("Obj | Name | 5 of 6"),
        QStringLiteral("Obj | Maximum Damage | 6 of 6"),
    };
    return walk;
}

// Steps once the way a user would.
void Step(MainWindow &w, const QString &way)
{
    QLineEdit *edit = w.FindBar->Edit;
    if (way == QLatin1String("Enter"))
        QTest::keyClick(edit, Qt::Key_Return);
    else if (way == QLatin1String("Shift+Enter"))
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    else if (way == QLatin1String("FindNext"))
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::FindNext);
    else if (way == QLatin1String("FindPrevious"))
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::FindPrevious);
    else if (way == QLatin1String("next button"))
        QTest::mouseClick(w.FindBar->NextButton, Qt::LeftButton);
    else if (way == QLatin1String("previous button"))
        QTest::mouseClick(w.FindBar->PreviousButton, Qt::LeftButton);
    else
        QFAIL(qPrintable(way));
}

// Types into the find bar; the search waits for the typist's pause, which
// is then taken at once.
void TypeFind(MainWindow &w, const QString &text)
{
    const QString before = Shown(w);
    QTest::keyClicks(w.FindBar->Edit, text);
    QVERIFY(w.FindBar->TypingPause->isActive());
    QCOMPARE(Shown(w), before);
    w.FindBar->SearchTyped();
    QVERIFY(!w.FindBar->TypingPause->isActive());
}

void OpenFind(MainWindow &w, const QString &text)
{
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Find);
    QVERIFY(w.FindBar->isVisible());
    QCOMPARE(QApplication::focusWidget(), w.FindBar->Edit);
    TypeFind(w, text);
}

}  // namespace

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
    void stepAfterShapeEdit_data();
    void stepAfterShapeEdit();
};

void TstFindBar::hiddenAtStart()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    QVERIFY(!f.Window->FindBar->isVisible());
    QVERIFY(!f.Window->FilterBar->isVisible());
    QCOMPARE(f.Window->FindAction->shortcut(), QKeySequence(QKeySequence::Find));
    QCOMPARE(f.Window->FilterRowsAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    QVERIFY(f.Window->EditMenu->actions().contains(f.Window->FindAction)
            && f.Window->EditMenu->actions().contains(f.Window->FilterRowsAction));
}

// The bars' own keys take nothing from the menu bar: Alt+F still opens File.
void TstFindBar::menuKeysWithBarsOpen()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    f.Window->FilterRowsAction->trigger();
    f.Window->FindAction->trigger();
    QCOMPARE(QApplication::focusWidget(), f.Window->FindBar->Edit);
    QTest::keyClick(f.Window->FindBar->Edit, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(f.Window->FileMenu->isVisible());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!f.Window->FileMenu->isVisible());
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
    OpenFind(*f.Window, QStringLiteral("damage"));
    const QStringList &walk = ForwardWalk();
    QCOMPARE(Shown(*f.Window), walk.first());
    const qsizetype n = walk.size();
    for (qsizetype k = 1; k <= n; ++k) {
        Step(*f.Window, way);
        const qsizetype at = forward ? k % n : (n - k) % n;
        QCOMPARE(Shown(*f.Window), walk.at(at));
        QVERIFY2(InView(*f.Window), qPrintable(walk.at(at)));
        // The panel shows the match, and the keys stay in the bar.
        QCOMPARE(f.Window->PropertyNameText->text(), Shown(*f.Window).section(QStringLiteral(" | "), 1, 1));
        QCOMPARE(QApplication::focusWidget(), f.Window->FindBar->Edit);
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
    QTest::newRow("node whose first row matches, next")
        << QStringLiteral("Obj/Mode[0]") << -1 << QStringLiteral("FindNext")
        << QStringLiteral("Obj/Mode[0] | damage bonus | 2 of 6");
    QTest::newRow("node alone, previous") << QStringLiteral("Obj/Mode[0]") << -1 << QStringLiteral("FindPrevious")
                                          << QStringLiteral("Obj | Minimum Damage | 1 of 6");
    QTest::newRow("after the last, next")
        << QStringLiteral("Obj") << 4 << QStringLiteral("FindNext") << QStringLiteral("Obj | Minimum Damage | 1 of 6");
    QTest::newRow("a match itself, next")
        << QStringLiteral("Obj/Long") << 350 << QStringLiteral("FindNext") << QStringLiteral("Obj | Name | 5 of 6");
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
    OpenFind(*f.Window, QStringLiteral("damage"));
    QCOMPARE(Shown(*f.Window), ForwardWalk().first());
    QTreeWidgetItem *item = NodeAt(*f.Window, node);
    QVERIFY(item);
    SelectNode(*f.Window, item);
    if (row >= 0)
        SelectRow(*f.Window, row);
    QCOMPARE(f.Window->SelectedRow(), row);
    Step(*f.Window, way);
    QCOMPARE(Shown(*f.Window), expected);
    QVERIFY(InView(*f.Window));
}

void TstFindBar::caseAndNothingFound()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj")));
    SelectRow(*f.Window, 4);
    OpenFind(*f.Window, QStringLiteral("DAMAGE"));
    QCOMPARE(Shown(*f.Window), QStringLiteral("Obj | Minimum Damage | 1 of 6"));
    f.Window->FindBar->CaseBox->setChecked(true);
    QCOMPARE(Shown(*f.Window), QStringLiteral("Obj/Mode[0]/Inner | Deep | 1 of 1"));
    Step(*f.Window, QStringLiteral("Enter"));
    QCOMPARE(Shown(*f.Window), QStringLiteral("Obj/Mode[0]/Inner | Deep | 1 of 1"));

    // A text that is nowhere leaves the selection where it was.
    TypeFind(*f.Window, QStringLiteral("x"));
    QCOMPARE(Shown(*f.Window), QStringLiteral("Obj/Mode[0]/Inner | Deep | No matches"));
    Step(*f.Window, QStringLiteral("FindNext"));
    QCOMPARE(Shown(*f.Window), QStringLiteral("Obj/Mode[0]/Inner | Deep | No matches"));
    // The count follows the text back.
    QTest::keyClick(f.Window->FindBar->Edit, Qt::Key_Backspace);
    f.Window->FindBar->SearchTyped();
    QCOMPARE(Shown(*f.Window), QStringLiteral("Obj/Mode[0]/Inner | Deep | 1 of 1"));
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
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj")));
    SelectRow(*f.Window, 0);
    f.Window->PropertyView->setFocus(Qt::MouseFocusReason);
    f.Window->FindAction->trigger();
    const QString before = Shown(*f.Window);
    for (const QChar c : QStringLiteral("damage")) {
        QTest::keyClicks(f.Window->FindBar->Edit, QString(c));
        QCOMPARE(Shown(*f.Window), before);
        QVERIFY(f.Window->FindBar->TypingPause->isActive());
    }
    if (then == QLatin1String("pause"))
        QTRY_VERIFY(!f.Window->FindBar->TypingPause->isActive());
    else
        QTest::keyClick(f.Window->FindBar->Edit, then == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Escape);
    QCOMPARE(Shown(*f.Window), expected);
    QVERIFY(!f.Window->FindBar->TypingPause->isActive());
    QCOMPARE(f.Window->FindBar->isVisible(), then != QLatin1String("Esc"));
    if (then == QLatin1String("Esc"))
        QCOMPARE(QApplication::focusWidget(), f.Window->PropertyView);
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
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj")));
    SelectRow(*f.Window, 2);
    QWidget *start =
        from == QLatin1String("tree") ? static_cast<QWidget *>(f.Window->BlockTree) : f.Window->PropertyView;
    start->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), start);
    OpenFind(*f.Window, text);
    const QString shown = Shown(*f.Window);
    QTest::keyClick(f.Window->FindBar->Edit, Qt::Key_Escape);
    QVERIFY(!f.Window->FindBar->isVisible());
    QWidget *expected =
        back == QLatin1String("tree") ? static_cast<QWidget *>(f.Window->BlockTree) : f.Window->PropertyView;
    QCOMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(Shown(*f.Window), shown);

    if (text == QLatin1String("bonus")) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            opened = f.Window->Editor->isVisible();
            f.Window->Editor->reject();
        });
        QTest::keyClick(f.Window->PropertyView, Qt::Key_Return);
        QVERIFY(opened);
        QCOMPARE(f.Window->Editor->Record()->Name, QByteArray("damage bonus"));
    }
}

void TstFindBar::filterNarrowsRows()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj")));
    SelectRow(*f.Window, 3);
    QTest::keySequence(f.Window->PropertyView, QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    QVERIFY(f.Window->FilterBar->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.Window->FilterBar->Edit);
    // By name or value, any case, as one types; the selected row stays selected.
    QTest::keyClicks(f.Window->FilterBar->Edit, QStringLiteral("DA"));
    QCOMPARE(ListRows(*f.Window),
             (QStringList{QStringLiteral("Minimum Damage=7"), QStringLiteral("Name=Damage Dealer"),
                          QStringLiteral("Maximum Damage=12")}));
    QCOMPARE(f.Window->ListModel->RecordAt(f.Window->SelectedRow())->Name, QByteArray("Maximum Damage"));
    QTest::keyClicks(f.Window->FilterBar->Edit, QStringLiteral("mage d"));
    QCOMPARE(ListRows(*f.Window), QStringList{QStringLiteral("Name=Damage Dealer")});
    // The selected row filtered away, the list selects the one left (as a
    // single-selection view does), and the panel follows it.
    QCOMPARE(f.Window->ListModel->RecordAt(f.Window->SelectedRow())->Name, QByteArray("Name"));
    QCOMPARE(f.Window->PropertyNameText->text(), QStringLiteral("Name"));
    // Another node is narrowed by the same text.
    f.Window->FilterBar->Edit->setText(QStringLiteral("damage"));
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj/Mode[0]")));
    QCOMPARE(ListRows(*f.Window), QStringList{QStringLiteral("damage bonus=2")});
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
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj")));
    f.Window->FilterRowsAction->trigger();
    QTest::keyClicks(f.Window->FilterBar->Edit, QStringLiteral("imum"));
    QCOMPARE(ListRows(*f.Window),
             (QStringList{QStringLiteral("Minimum Damage=7"), QStringLiteral("Maximum Damage=12")}));

    const QRect row1 = f.Window->PropertyView->visualRect(f.Window->PropertyView->model()->index(1, 0));
    QTest::mouseClick(f.Window->PropertyView->viewport(), Qt::LeftButton, {}, row1.center());
    QCOMPARE(f.Window->PropertyNameText->text(), QStringLiteral("Maximum Damage"));
    QCOMPARE(f.Window->PropertyTypeText->text(), QStringLiteral("Integer"));

    QByteArray opened;
    QTimer::singleShot(0, [&] {
        opened = f.Window->Editor->Record() ? f.Window->Editor->Record()->Name : QByteArray("none");
        f.Window->Editor->ValueEdit->setText(QStringLiteral("25"));
        f.Window->Editor->OkClicked();
    });
    if (way == QLatin1String("Enter"))
        QTest::keyClick(f.Window->PropertyView, Qt::Key_Return);
    else
        QTest::mouseDClick(f.Window->PropertyView->viewport(), Qt::LeftButton, {}, row1.center());
    QTRY_COMPARE(opened, QByteArray("Maximum Damage"));
    QVERIFY(!f.Window->Editor->isVisible());
    const TKIVArr &rows = *f.Window->Document.Tree().front().Children;
    QCOMPARE(WordFromBytes(rows.at(5).Value), 25);
    QCOMPARE(WordFromBytes(rows.at(1).Value), 7);
    QCOMPARE(ListRows(*f.Window),
             (QStringList{QStringLiteral("Minimum Damage=7"), QStringLiteral("Maximum Damage=25")}));
}

void TstFindBar::filterEscClears()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj")));
    const QStringList all = ListRows(*f.Window);
    QCOMPARE(all.size(), 5);
    f.Window->FilterRowsAction->trigger();
    QTest::keyClicks(f.Window->FilterBar->Edit, QStringLiteral("weight"));
    SelectRow(*f.Window, 0);
    QCOMPARE(f.Window->SelectedRow(), 4);
    f.Window->FilterBar->Edit->setFocus();
    QTest::keyClick(f.Window->FilterBar->Edit, Qt::Key_Escape);
    QVERIFY(!f.Window->FilterBar->isVisible());
    QCOMPARE(f.Window->FilterBar->Edit->text(), QString());
    QCOMPARE(ListRows(*f.Window), all);
    QCOMPARE(QApplication::focusWidget(), f.Window->PropertyView);
    QCOMPARE(f.Window->SelectedRow(), 4);
    QCOMPARE(f.Window->BlockTree->currentItem(), NodeAt(*f.Window, QStringLiteral("Obj")));
    // Reopened, the bar starts empty.
    f.Window->FilterRowsAction->trigger();
    QCOMPARE(f.Window->FilterBar->Edit->text(), QString());
    QCOMPARE(ListRows(*f.Window), all);
}

void TstFindBar::filterKeepsCurrentRow_data()
{
    QTest::addColumn<int>("row");  // selected before the filter opens
    QTest::addColumn<bool>("unselect");  // then left current, not selected
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");  // the current row after, -1: none
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("panel");
    // Rows: 0 Count, 1 Minimum Damage, 2 Name (Damage Dealer), 3 Maximum Damage, 4 Weight.
    QTest::newRow("still listed: kept, the panel left alone")
        << 3 << false << QStringLiteral("dam") << 3 << true << QString();
    QTest::newRow("still listed, current without selection")
        << 3 << true << QStringLiteral("dam") << 3 << false << QString();
    QTest::newRow("hidden: the next listed row")
        << 2 << false << QStringLiteral("imum") << 3 << true << QStringLiteral("Maximum Damage");
    QTest::newRow("hidden, none after: the last before")
        << 4 << false << QStringLiteral("imum") << 3 << true << QStringLiteral("Maximum Damage");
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
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj")));
    f.Window->PropertyView->setFocus(Qt::MouseFocusReason);
    SelectRow(*f.Window, row);
    if (unselect)
        f.Window->PropertyView->selectionModel()->clearSelection();
    f.Window->FilterRowsAction->trigger();
    QCOMPARE(f.Window->PropertyNameText->text(), QString());
    QTest::keyClicks(f.Window->FilterBar->Edit, text);
    const QAbstractItemModel *model = f.Window->PropertyView->model();
    QCOMPARE(f.Window->ListFilter->SourceRow(f.Window->PropertyView->currentIndex().row()), current);
    QCOMPARE(f.Window->SelectedRow(), selected ? current : -1);
    QCOMPARE(f.Window->PropertyNameText->text(), panel);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    if (current >= 0)
        QVERIFY(f.Window->PropertyView->viewport()->rect().contains(
            f.Window->PropertyView->visualRect(f.Window->PropertyView->currentIndex()).center()));
}

// A row an edit makes stop matching stays listed, with its new value, until
// the text changes.
void TstFindBar::filterKeepsEditedRow()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj")));
    f.Window->FilterRowsAction->trigger();
    QTest::keyClicks(f.Window->FilterBar->Edit, QStringLiteral("12"));
    QCOMPARE(ListRows(*f.Window), QStringList{QStringLiteral("Maximum Damage=12")});
    SelectRow(*f.Window, 0);
    QTimer::singleShot(0, [&f] {
        f.Window->Editor->ValueEdit->setText(QStringLiteral("25"));
        f.Window->Editor->OkClicked();
    });
    QTest::keyClick(f.Window->PropertyView, Qt::Key_Return);
    QTRY_VERIFY(!f.Window->Editor->isVisible());
    QCOMPARE(ListRows(*f.Window), QStringList{QStringLiteral("Maximum Damage=25")});
    QCOMPARE(f.Window->SelectedRow(), 3);
    QTest::keyClick(f.Window->FilterBar->Edit, Qt::Key_Backspace);
    QCOMPARE(ListRows(*f.Window), QStringList{QStringLiteral("Count=1")});
}

// A match the filter hides is shown all the same: the filter lets go.
void TstFindBar::findShowsFilteredOutRow()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    SelectNode(*f.Window, NodeAt(*f.Window, QStringLiteral("Obj")));
    f.Window->FilterRowsAction->trigger();
    QTest::keyClicks(f.Window->FilterBar->Edit, QStringLiteral("count"));
    QCOMPARE(ListRows(*f.Window).size(), 1);
    SelectRow(*f.Window, 0);
    OpenFind(*f.Window, QStringLiteral("maximum"));
    QCOMPARE(Shown(*f.Window), QStringLiteral("Obj | Maximum Damage | 1 of 1"));
    QCOMPARE(ListRows(*f.Window).size(), 5);
    QCOMPARE(f.Window->FilterBar->Edit->text(), QString());
}

void TstFindBar::stepAfterShapeEdit_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("next");  // what the step shows
    // From the row selected after the change: the one renamed, or the one
    // after the row deleted (Name, itself a match).
    QTest::newRow("rename") << QStringLiteral("rename") << QStringLiteral("Obj/Mode[0] | damage bonus | 1 of 5");
    QTest::newRow("delete") << QStringLiteral("delete") << QStringLiteral("Obj | Maximum Damage | 5 of 5");
}

// The bar keeps no match across a rename or a delete of the one shown: the
// next step searches the tree as it is now.
void TstFindBar::stepAfterShapeEdit()
{
    QFETCH(QString, change);
    QFETCH(QString, next);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("f.ent"), FindFile())});
    MainWindow &w = *f.Window;
    OpenFind(w, QStringLiteral("damage"));
    QCOMPARE(Shown(w), ForwardWalk().first());
    QVERIFY(change == QStringLiteral("rename") ? RenameSelected(w, TShapeTarget::Rows, QStringLiteral("Mag cap"))
                                               : DeleteSelected(w, TShapeTarget::Rows));
    w.FindBar->Edit->setFocus();
    Step(w, QStringLiteral("Enter"));
    QCOMPARE(Shown(w), next);
    const TKIVRec *rec = w.ListModel->RecordAt(w.SelectedRow());
    QVERIFY(rec);
    QCOMPARE(w.FindBar->CountLabel->toolTip(), AddressOf(w.Document.Tree(), *rec));
    QVERIFY(f.Ui.Messages.isEmpty());
}

KIVEE_GUI_TEST_MAIN(TstFindBar)
#include "tst_findbar.moc"
