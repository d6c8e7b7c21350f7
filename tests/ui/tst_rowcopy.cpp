// What the property list gives beyond its rows: Edit > Copy of a row as
// "ADDRESS [TYPE] = TEXT", the whole text of a cut cell in a tooltip, and columns
// the user can resize.
#include "EditFlows.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/CutTextTip.h"

#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

namespace {

const QByteArray LongText =
    QByteArray("a text far too long for the value column to show it whole, ") + QByteArray(40, 'x');

// Root "Gun": plain rows, a name two rows carry, a name with characters an
// address escapes, a nested block and a long text.
QByteArray CopyFile()
{
    const QByteArray inner = EntityBlock("Scope") + EshBlock(1, IntProp("Zoom", 4));
    return EntityBlock("Gun")
        + EshBlock(6,
                   IntProp("Magazine capacity", 30) + IntProp("Slot", 1) + IntProp("Slot", 2) + StrProp("a/b=c", "x")
                       + NestedProp("Sight", inner) + StrProp("Notes", LongText));
}

void SelectIn(MainWindow &w, const QString &node, int row)
{
    SelectNode(w, node.isEmpty() ? RootNode(w) : ChildNode(w, node));
    SelectRow(w, row);
}

// The tooltip over a cell, as a resting mouse asks for it; empty for none.
QString TipOver(MainWindow &w, int row, int column)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(the last tooltip stayed)");
    QAbstractItemView *view = w.PropertyView;
    const QPoint at = view->visualRect(view->model()->index(row, column)).center();
    QHelpEvent tip(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &tip);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class TstRowCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copy_data();
    void copy();
    void copyWithoutRow();
    void tooltipOfCutText_data();
    void tooltipOfCutText();
    void columnsResize();
};

void TstRowCopy::copy_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("copied");
    QTest::newRow("row of the root") << QString() << 0 << QStringLiteral("Magazine capacity [Integer] = 30");
    QTest::newRow("second of two names") << QString() << 2 << QStringLiteral("Slot#2 [Integer] = 2");
    QTest::newRow("escaped name") << QString() << 3 << QStringLiteral("a\\/b\\=c [Custom string] = x");
    QTest::newRow("nested block") << QStringLiteral("Sight") << 0 << QStringLiteral("Sight/Zoom [Integer] = 4");
}

void TstRowCopy::copy()
{
    QFETCH(QString, node);
    QFETCH(int, row);
    QFETCH(QString, copied);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), CopyFile())});
    SelectIn(*f.Window, node, row);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QCOMPARE(f.Window->CopyAction->shortcut(), QKeySequence(QKeySequence::Copy));
    // The list has the focus: the block tree's Copy takes its node instead.
    f.Window->PropertyView->setFocus();
    f.Window->CopyAction->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // The key in the list is the menu's, not the list's own copy of a cell.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.Window->PropertyView->setFocus();
    QTest::keyClick(f.Window->PropertyView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

// With no row selected (a node only), Copy leaves the clipboard alone; the
// value copied is the one the row shows after an edit.
void TstRowCopy::copyWithoutRow()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), CopyFile())});
    SelectNode(*f.Window, RootNode(*f.Window));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.Window->CopyAction->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(CommitEdit(*f.Window, 1, QStringLiteral("-7")));
    f.Window->CopyAction->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Slot#1 [Integer] = -7"));
}

void TstRowCopy::tooltipOfCutText_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("tip");
    QTest::newRow("long value") << 4 << 1 << QString::fromLatin1(LongText);
    QTest::newRow("short value") << 0 << 1 << QString();
    QTest::newRow("name that fits") << 4 << 0 << QString();
}

void TstRowCopy::tooltipOfCutText()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, tip);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), CopyFile())});
    SelectNode(*f.Window, RootNode(*f.Window));
    QCOMPARE(TCutTextTip::IsCut(f.Window->PropertyView, f.Window->PropertyView->model()->index(row, column)),
             !tip.isEmpty());
    QCOMPARE(TipOver(*f.Window, row, column), tip);
    if (tip.isEmpty())
        return;
    // Widened until the text fits, the column shows it all and no tip comes.
    QHeaderView *header = f.Window->PropertyView->header();
    header->setStretchLastSection(false);
    header->resizeSection(column, f.Window->PropertyView->fontMetrics().horizontalAdvance(tip) + 40);
    QCOMPARE(TipOver(*f.Window, row, column), QString());
}

// The name column starts 125 pixels wide; its edge can be dragged.
void TstRowCopy::columnsResize()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("gun.ent"), CopyFile())});
    QHeaderView *header = f.Window->PropertyView->header();
    QCOMPARE(header->sectionSize(0), 125);
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
    const QPoint edge(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QMouseEvent move(QEvent::MouseMove, edge + QPoint(60, 0), header->viewport()->mapToGlobal(edge + QPoint(60, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(60, 0));
    QCOMPARE(header->sectionSize(0), 185);
}

KIVEE_GUI_TEST_MAIN(TstRowCopy)
#include "tst_rowcopy.moc"
