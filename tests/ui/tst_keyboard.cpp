// The editor by keyboard: the File shortcuts, the filter line's Down, Up and
// Enter, Esc in the compare dock, the View menu, the File menu's order, which
// pane has the focus, and the texts that name a row or cut a long name.
#include "EditFlows.h"
#include "UiFixture.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "support/OffscreenScreen.h"
#include "ui/CompareDock.h"
#include "ui/CutTextTip.h"
#include "ui/ElidedLabel.h"
#include "ui/FilterBar.h"
#include "ui/FindBar.h"
#include "ui/FocusColours.h"
#include "ui/LongText.h"
#include "ui/PropertyDialog.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>
#include <QUndoStack>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// Root rows: Alpha, Beta, Gamma, Alpine; one nested node.
QByteArray RowsFile()
{
    const QByteArray props = IntProp("Alpha", 1) + IntProp("Beta", 2) + IntProp("Gamma", 3) + IntProp("Alpine", 4)
        + NestedProp("Mode[0]", EntityBlock("m") + EshBlock(1, IntProp("Speed", 5)));
    return EntityBlock("Obj") + EshBlock(5, props);
}

QString CurrentRowName(MainWindow &w)
{
    const TKIVRec *rec = w.ListModel->RecordAt(w.SelectedRow());
    return rec ? QString::fromLatin1(rec->Name) : QStringLiteral("-");
}

QAction *Action(MainWindow &w, const char *name)
{
    return w.findChild<QAction *>(QLatin1String(name));
}

// The menu's items as texts, "-" for a separator.
QStringList Items(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// Whatever tooltip `widget` shows when asked for one at its centre.
QString TipOf(QWidget *widget)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("<tooltip stays up>");
    const QPoint centre = widget->rect().center();
    QHelpEvent help(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

struct KeyFixture : EditorFixture {
    void StartWith(const QByteArray &file)
    {
        Start({Write(QStringLiteral("rows.ent"), file)});
        SelectNode(*Window, RootNode(*Window));
    }
};

}  // namespace

class TstKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileShortcuts_data();
    void fileShortcuts();
    void filterLineDownAndUp();
    void filterLineEnterEdits_data();
    void filterLineEnterEdits();
    void escClosesCompareDock();
    void viewMenuTogglesAndFollows();
    void viewMenuComparison();
    void fileMenuEndsWithExit();
    void findFindsNodes();
    void unfocusedPaneSelection();
    void tabIntoListShowsRow();
    void undoNamesBlankRow();
    void panelNamesElide_data();
    void panelNamesElide();
    void sampleValuesFit();
};

void TstKeyboard::fileShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("action");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::ControlModifier) << u"OpenAction"_s;
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::ControlModifier) << u"SaveAction"_s;
    QTest::newRow("Ctrl+Shift+S") << int(Qt::Key_S) << (Qt::ControlModifier | Qt::ShiftModifier) << u"SaveAsAction"_s;
}

void TstKeyboard::fileShortcuts()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, action);
    KeyFixture f;
    f.StartWith(RowsFile());
    f.Window->BlockTree->setFocus();
    QStringList triggered;
    for (const char *name : {"OpenAction", "SaveAction", "SaveAsAction"})
        QObject::connect(Action(*f.Window, name), &QAction::triggered, f.Window.get(),
                         [&triggered, name] { triggered.append(QLatin1String(name)); });
    // The file dialogs get no answer: nothing is opened or written.
    QTest::keyClick(f.Window->BlockTree, Qt::Key(key), modifiers);
    QCOMPARE(triggered, QStringList{action});
    QCOMPARE(Action(*f.Window, qPrintable(action))->shortcut(), QKeySequence(key | int(modifiers)));
}

// Down from the line goes to the first row listed, then on from the selected
// row; Up at the first row comes back to the line, and the panel shows the
// row the list has whenever the list has the focus.
void TstKeyboard::filterLineDownAndUp()
{
    KeyFixture f;
    f.StartWith(RowsFile());
    MainWindow &w = *f.Window;
    w.PropertyView->setFocus();
    QTest::keyClick(w.PropertyView, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.FilterBar->Edit->hasFocus());
    QTest::keyClicks(w.FilterBar->Edit, QStringLiteral("al"));
    QCOMPARE(ListRows(w), (QStringList{u"Alpha=1"_s, u"Alpine=4"_s}));

    QTest::keyClick(w.FilterBar->Edit, Qt::Key_Down);
    QVERIFY(w.PropertyView->hasFocus());
    QCOMPARE(CurrentRowName(w), u"Alpha"_s);
    QCOMPARE(w.PropertyNameText->text(), u"Alpha"_s);
    QTest::keyClick(w.PropertyView, Qt::Key_Down);
    QCOMPARE(CurrentRowName(w), u"Alpine"_s);
    QTest::keyClick(w.PropertyView, Qt::Key_Up);
    QCOMPARE(CurrentRowName(w), u"Alpha"_s);
    QVERIFY(w.PropertyView->hasFocus());

    QTest::keyClick(w.PropertyView, Qt::Key_Up);
    QVERIFY(w.FilterBar->Edit->hasFocus());
    QCOMPARE(CurrentRowName(w), u"Alpha"_s);  // the selection stays
    QCOMPARE(w.FilterBar->Edit->text(), u"al"_s);

    // Back down, the row after the selected one.
    QTest::keyClick(w.FilterBar->Edit, Qt::Key_Down);
    QVERIFY(w.PropertyView->hasFocus());
    QCOMPARE(CurrentRowName(w), u"Alpine"_s);
    QCOMPARE(w.PropertyNameText->text(), u"Alpine"_s);
    // At the last row it stays there.
    w.FilterBar->Edit->setFocus();
    QTest::keyClick(w.FilterBar->Edit, Qt::Key_Down);
    QCOMPARE(CurrentRowName(w), u"Alpine"_s);

    // A filter that lists nothing keeps the focus in the line.
    w.FilterBar->Edit->setFocus();
    w.FilterBar->Edit->setText(u"zzz"_s);
    QTest::keyClick(w.FilterBar->Edit, Qt::Key_Down);
    QVERIFY(w.FilterBar->Edit->hasFocus());

    // Without the filter bar, Up at the first row stays in the list.
    QTest::keyClick(w.FilterBar->Edit, Qt::Key_Escape);
    QVERIFY(w.PropertyView->hasFocus());
    SelectRow(w, 0);
    QTest::keyClick(w.PropertyView, Qt::Key_Up);
    QVERIFY(w.PropertyView->hasFocus());
}

void TstKeyboard::filterLineEnterEdits_data()
{
    QTest::addColumn<int>("selectFirst");  // rows down from the line before Enter; 0: none selected
    QTest::addColumn<QString>("edited");
    QTest::newRow("no row selected: the first listed") << 0 << u"Alpha"_s;
    QTest::newRow("the selected row") << 2 << u"Alpine"_s;
}

void TstKeyboard::filterLineEnterEdits()
{
    QFETCH(int, selectFirst);
    QFETCH(QString, edited);
    KeyFixture f;
    f.StartWith(RowsFile());
    MainWindow &w = *f.Window;
    w.FilterRowsAction->trigger();
    QTest::keyClicks(w.FilterBar->Edit, QStringLiteral("al"));
    for (int i = 0; i < selectFirst; ++i) {
        w.FilterBar->Edit->setFocus();
        QTest::keyClick(w.FilterBar->Edit, Qt::Key_Down);
    }
    w.FilterBar->Edit->setFocus();
    QString shownName;
    QTimer::singleShot(0, [&] {
        if (!w.Editor->isVisible())
            return;
        shownName = w.Editor->NameEdit->text();
        w.Editor->ValueEdit->setText(u"77"_s);
        w.Editor->OkClicked();
    });
    QTest::keyClick(w.FilterBar->Edit, Qt::Key_Return);
    QCOMPARE(shownName, edited);
    QVERIFY(!w.Editor->isVisible());
    QVERIFY(ListRows(w).contains(edited + u"=77"_s));
    QCOMPARE(w.UndoStack->count(), 1);
}

void TstKeyboard::escClosesCompareDock()
{
    KeyFixture f;
    f.StartWith(RowsFile());
    MainWindow &w = *f.Window;
    QByteArray other = RowsFile();
    other.replace(IntProp("Beta", 2), IntProp("Beta", 9));
    QVERIFY(w.CompareDock->Compare(f.Write(u"other.ent"_s, other)));
    QVERIFY(w.CompareDock->isVisible());
    w.CompareDock->List->setFocus();
    QVERIFY(w.CompareDock->List->hasFocus());
    QTest::keyClick(w.CompareDock->List, Qt::Key_Escape);
    QVERIFY(!w.CompareDock->isVisible());
    QVERIFY(!w.CompareDock->Comparing());
    QVERIFY(w.PropertyView->hasFocus());
}

void TstKeyboard::viewMenuTogglesAndFollows()
{
    KeyFixture f;
    f.StartWith(RowsFile());
    MainWindow &w = *f.Window;
    const auto *view = w.findChild<QMenu *>(u"ViewMenu"_s);
    QVERIFY(view);
    QStringList menus;
    for (const QAction *action : w.MenuBar->actions())
        menus.append(action->text());
    QCOMPARE(menus, (QStringList{u"&File"_s, u"&Edit"_s, u"&View"_s, u"&Help"_s}));
    QCOMPARE(Items(view), (QStringList{u"&Comparison"_s, u"&Find Bar"_s, u"F&ilter Bar"_s}));

    const struct {
        const char *Action;
        QWidget *Bar;
        QLineEdit *Edit;
    } bars[] = {{"ViewFindAction", w.FindBar, w.FindBar->Edit}, {"ViewFilterAction", w.FilterBar, w.FilterBar->Edit}};
    for (const auto &bar : bars) {
        QAction *action = Action(w, bar.Action);
        QVERIFY(action->isCheckable() && !action->isChecked());
        action->trigger();
        QVERIFY(bar.Bar->isVisible() && action->isChecked());
        QVERIFY(bar.Edit->hasFocus());
        // Closed by its own key, the item follows.
        QTest::keyClick(bar.Edit, Qt::Key_Escape);
        QVERIFY(!bar.Bar->isVisible() && !action->isChecked());
        // Opened by its own shortcut, the item follows too.
        if (bar.Bar == w.FindBar)
            w.FindAction->trigger();
        else
            w.FilterRowsAction->trigger();
        QVERIFY(action->isChecked());
        action->trigger();
        QVERIFY(!bar.Bar->isVisible() && !action->isChecked());
    }
}

void TstKeyboard::viewMenuComparison()
{
    KeyFixture f;
    f.Start();
    MainWindow &w = *f.Window;
    QAction *compare = Action(w, "ViewCompareAction");
    QVERIFY(!compare->isEnabled());
    f.Open(f.Write(u"rows.ent"_s, RowsFile()));
    QVERIFY(compare->isEnabled());
    // Checked without a comparison, it asks for the other file; none chosen
    // leaves it unchecked.
    compare->trigger();
    QVERIFY(!w.CompareDock->isVisible() && !compare->isChecked());
    f.Ui.OpenAnswers.push_back(f.Write(u"other.ent"_s, RowsFile()));
    compare->trigger();
    QVERIFY(w.CompareDock->isVisible() && w.CompareDock->Comparing() && compare->isChecked());
    compare->trigger();
    QVERIFY(!w.CompareDock->isVisible() && !w.CompareDock->Comparing() && !compare->isChecked());
}

void TstKeyboard::fileMenuEndsWithExit()
{
    KeyFixture f;
    f.Start();
    const QStringList items = Items(f.Window->FileMenu);
    QCOMPARE(items.mid(0, 3), (QStringList{u"&Open..."_s, u"&Save"_s, u"Save &As..."_s}));
    QCOMPARE(items.mid(items.size() - 2), (QStringList{u"-"_s, u"E&xit"_s}));
    QCOMPARE(f.Window->FileMenu->actions().last(), f.Window->ExitAction);
    QCOMPARE(f.Window->FileMenu->actions().at(items.size() - 2), f.Window->ExitSeparator);
    for (const QString &added :
         {u"&Reload"_s, u"&Compare With..."_s, u"&Export as JSON..."_s, u"&Import from JSON..."_s})
        QVERIFY2(items.indexOf(added) > 2 && items.indexOf(added) < items.size() - 2, qPrintable(added));
}

// A node's name is found as a row's is: the node is selected, no row.
void TstKeyboard::findFindsNodes()
{
    KeyFixture f;
    f.StartWith(RowsFile());
    MainWindow &w = *f.Window;
    SelectRow(w, 0);
    w.FindAction->trigger();
    QTest::keyClicks(w.FindBar->Edit, u"mode["_s);
    QTest::keyClick(w.FindBar->Edit, Qt::Key_Return);
    QCOMPARE(SelectionShown(w), u"Obj/Mode[0]"_s);
    QCOMPARE(w.FindBar->CountLabel->text(), u"1 of 1"_s);
    QCOMPARE(w.FindBar->CountLabel->toolTip(), u"Mode[0]"_s);
    QCOMPARE(w.PropertyNameText->text(), QString());
    // Closing the bar hands the focus to the tree, where the match is.
    QTest::keyClick(w.FindBar->Edit, Qt::Key_Escape);
    QVERIFY(w.BlockTree->hasFocus());
    QCOMPARE(SelectionShown(w), u"Obj/Mode[0]"_s);
}

void TstKeyboard::unfocusedPaneSelection()
{
    KeyFixture f;
    f.StartWith(RowsFile());
    MainWindow &w = *f.Window;
    SelectRow(w, 1);
    QPalette unfocused = QApplication::palette(w.PropertyView);
    SetUnfocusedSelection(unfocused);
    const QColor dim = unfocused.color(QPalette::Active, QPalette::Highlight);
    const QColor bright = QApplication::palette(w.PropertyView).color(QPalette::Active, QPalette::Highlight);
    QVERIFY(dim != bright);
    // The colour the selected item is drawn in, as the user sees it.
    const auto selection = [](QAbstractItemView *view) {
        const QModelIndex selected = view->selectionModel()->selectedIndexes().value(0);
        const QRect rect = view->visualRect(selected);
        const QImage shot = view->viewport()->grab().toImage();
        return shot.pixelColor(QPoint(rect.right() - 2, rect.center().y()));
    };
    // The style shades its fill a little.
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 12;
    };

    w.BlockTree->setFocus(Qt::OtherFocusReason);
    QVERIFY(near(selection(w.BlockTree), bright));
    QVERIFY(near(selection(w.PropertyView), dim));
    w.PropertyView->setFocus(Qt::OtherFocusReason);
    QVERIFY(near(selection(w.BlockTree), dim));
    QVERIFY(near(selection(w.PropertyView), bright));
    // In the filter line, neither pane has the focus.
    w.FilterRowsAction->trigger();
    QVERIFY(near(selection(w.BlockTree), dim));
    QVERIFY(near(selection(w.PropertyView), dim));
}

// Leaving the list empties the panel; tabbing back shows the selected row.
void TstKeyboard::tabIntoListShowsRow()
{
    KeyFixture f;
    f.StartWith(RowsFile());
    MainWindow &w = *f.Window;
    w.PropertyView->setFocus(Qt::OtherFocusReason);
    SelectRow(w, 2);
    QCOMPARE(w.PropertyNameText->text(), u"Gamma"_s);
    QTest::keyClick(w.PropertyView, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(w.BlockTree->hasFocus());
    QCOMPARE(w.PropertyNameText->text(), QString());
    QTest::keyClick(w.BlockTree, Qt::Key_Tab);
    QVERIFY(w.PropertyView->hasFocus());
    QCOMPARE(w.PropertyNameText->text(), u"Gamma"_s);
    QCOMPARE(w.PropertyTypeText->text(), u"Integer"_s);
    QVERIFY(w.PropertyNameCaption->isEnabled());
}

void TstKeyboard::undoNamesBlankRow()
{
    KeyFixture f;
    f.StartWith(EntityBlock("Obj") + EshBlock(3, IntProp("First", 1) + IntProp("  ", 2) + StrProp("Label", "x")));
    MainWindow &w = *f.Window;
    QVERIFY(CommitEdit(w, 1, u"5"_s));
    QCOMPARE(w.UndoAction->text(), u"&Undo edit of Integer row 2"_s);
    QVERIFY(CommitEdit(w, 2, u"y"_s));
    QCOMPARE(w.UndoAction->text(), u"&Undo Label = y"_s);
    w.UndoStack->undo();
    QCOMPARE(w.RedoAction->text(), u"&Redo Label = y"_s);
    QCOMPARE(w.UndoAction->text(), u"&Undo edit of Integer row 2"_s);
}

void TstKeyboard::panelNamesElide_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("elided");
    QTest::newRow("short") << QByteArray("Speed") << false;
    QTest::newRow("long") << QByteArray("A property name far too long for the information panel to show whole") << true;
    QTest::newRow("longer than a label holds") << QByteArray(3 * ShownTextLength, 'n') << true;
}

void TstKeyboard::panelNamesElide()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, elided);
    KeyFixture f;
    const QByteArray type = name + " object";
    // The root block's name is the object type the panel shows.
    f.StartWith(EntityBlock(type) + EshBlock(1, IntProp(name, 1)));
    MainWindow &w = *f.Window;
    SelectRow(w, 0);
    const QString full = QString::fromLatin1(name);
    for (QLabel *label : {w.PropertyNameText, w.ObjectTypeText}) {
        auto *cut = qobject_cast<TElidedLabel *>(label);
        QVERIFY(cut);
        QVERIFY(label->isVisible());
        QCOMPARE(cut->Elided(), elided);
        QCOMPARE(cut->ShownText().endsWith(QChar(0x2026)), elided);
        QVERIFY(label->fontMetrics().horizontalAdvance(cut->ShownText()) <= label->contentsRect().width());
        const qsizetype length = label == w.ObjectTypeText ? type.size() : name.size();
        if (length <= ShownTextLength) {
            // The label keeps the whole text; only its drawing is cut.
            QVERIFY(label->text().startsWith(full));
            QCOMPARE(TipOf(label), elided ? label->text() : QString());
            continue;
        }
        // A text too long to lay out is held by its first part; the tooltip
        // names its length.
        QCOMPARE(label->text(), full.left(ShownTextLength) + QChar(0x2026));
        const QString tip = TipOf(label);
        QVERIFY2(tip.startsWith(QStringLiteral("%1 characters; the first %2:\n").arg(length).arg(ShownTextLength)),
                 qPrintable(tip.left(100)));
        QVERIFY(tip.size() < 2 * ShownTextLength);
    }
}

// At the window's start size, the sample file's values show whole in every
// block, and its node names whole in the tree.
void TstKeyboard::sampleValuesFit()
{
    const QString sample = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../examples/sample.ent");
    QVERIFY(QFileInfo::exists(sample));
    KeyFixture f;
    f.Start();
    MainWindow &w = *f.Window;
    QCOMPARE(w.size(), QSize(811, 537));
    f.Open(sample);
    QCoreApplication::processEvents();
    QStringList cut;
    for (QTreeWidgetItemIterator it(w.BlockTree); *it; ++it) {
        (*it)->setExpanded(true);
        SelectNode(w, *it);
        QCoreApplication::processEvents();
        QVERIFY(w.PropertyView->model()->rowCount() > 0);
        for (int row = 0; row < w.PropertyView->model()->rowCount(); ++row) {
            const QModelIndex value = w.PropertyView->model()->index(row, 1);
            w.PropertyView->scrollTo(value);
            if (TCutTextTip::IsCut(w.PropertyView, value))
                cut.append(value.data().toString()
                           + QStringLiteral(" %1/%2 tree %3")
                                 .arg(w.PropertyView->fontMetrics().horizontalAdvance(value.data().toString()))
                                 .arg(w.PropertyView->header()->sectionSize(1))
                                 .arg(w.BlockTree->width()));
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'|')));
    QCOMPARE(w.PropertyView->header()->sectionSize(0), 125);
    for (QTreeWidgetItemIterator it(w.BlockTree); *it; ++it) {
        const int right =
            w.BlockTree->visualItemRect(*it).x() + w.BlockTree->fontMetrics().horizontalAdvance((*it)->text(0));
        QVERIFY2(right < w.BlockTree->viewport()->width(), qPrintable((*it)->text(0)));
    }
}

// A screen that holds the window at its start size.
QTEST_MAIN_WRAPPER(TstKeyboard, ::kivee::test::UseOffscreenScreen(QSize(1280, 1024)); QTEST_MAIN_SETUP())
#include "tst_keyboard.moc"
