// What the property list gives beyond its rows: Edit > Copy of a row as
// "ADDRESS [TYPE] = TEXT", the whole text of a cut cell in a tooltip (a long
// text's first part and length), and columns the user can resize.
#include "EditFlows.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/CutTextTip.h"
#include "ui/LongText.h"
#include "ui/PropertyDialog.h"
#include "values/Win1252.h"

#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScreen>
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

// `length` bytes of text, blanks among them, a control character first
// (shown as its symbol).
QByteArray TextOfLength(qsizetype length)
{
    QByteArray text(length, 'w');
    for (qsizetype i = 7; i < length; i += 13)
        text[i] = ' ';
    if (length > 0)
        text[0] = '\t';
    return text;
}

// The tooltip window up now, or null.
QWidget *TipWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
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
    void wrappedTip_data();
    void wrappedTip();
    void longText_data();
    void longText();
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

void TstRowCopy::wrappedTip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    const QString a(TipLineLength, u'a');
    QTest::newRow("one line") << a << a;
    QTest::newRow("cut at the line's length") << a + a + u'b' << a + u'\n' + a + u'\n' + u'b';
    // A blank near the line's end ends it and goes; one early in it does not.
    const QString nearEnd = a.left(TipLineLength - 10) + u' ' + a;
    QTest::newRow("blank near the end") << nearEnd << a.left(TipLineLength - 10) + u'\n' + a;
    const QString early = a.left(10) + u' ' + a;
    QTest::newRow("blank early") << early << early.left(TipLineLength) + u'\n' + early.mid(TipLineLength);
}

void TstRowCopy::wrappedTip()
{
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QCOMPARE(WrappedTip(text), tip);
}

// However long a name or value, its cell shows its first characters and
// "…", and hovering shows a tooltip that fits the screen and names the
// length; the edit dialog holds the whole value.
void TstRowCopy::longText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("value as long as is shown") << 1 << ShownTextLength;
    QTest::newRow("value one longer") << 1 << ShownTextLength + 1;
    QTest::newRow("value of a megabyte") << 1 << (qsizetype(1) << 20);
    QTest::newRow("name longer than is shown") << 0 << 5 * ShownTextLength;
}

void TstRowCopy::longText()
{
    QFETCH(int, column);
    QFETCH(qsizetype, length);
    const QByteArray text = TextOfLength(length);
    const QByteArray name = column == 0 ? text : QByteArray("Notes");
    const QByteArray value = column == 1 ? text : QByteArray("x");
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("long.ent"),
                     EntityBlock("Gun") + EshBlock(2, IntProp("Slot", 1) + StrProp(name, value)))});
    SelectNode(*f.Window, RootNode(*f.Window));
    const QModelIndex cell = f.Window->PropertyView->model()->index(1, column);
    const QString shown = cell.data().toString();
    const bool cut = length > ShownTextLength;
    QCOMPARE(shown, VisibleText(text.left(ShownTextLength)) + (cut ? QStringLiteral("\u2026") : QString()));

    const QString tip = TipOver(*f.Window, 1, column);
    QWidget *tipWindow = TipWindow();
    QVERIFY(tipWindow);
    QVERIFY(tipWindow->height() <= tipWindow->screen()->availableGeometry().height());
    QVERIFY(tipWindow->width() <= tipWindow->screen()->availableGeometry().width());
    QStringList lines = tip.split(u'\n');
    if (cut)
        QCOMPARE(lines.takeFirst(), QStringLiteral("%1 characters; the first %2:").arg(length).arg(ShownTextLength));
    QVERIFY(lines.size() <= 2 * ShownTextLength / TipLineLength);
    for (const QString &line : lines)
        QVERIFY2(line.size() <= TipLineLength, qPrintable(line));
    // Lines end at blanks, which the breaks take.
    QCOMPARE(lines.join(u' ').remove(u' '), QString(shown).remove(u' '));

    if (column != 1)
        return;
    SelectRow(*f.Window, 1);
    QString held;
    QTimer::singleShot(0, [&] {
        held = f.Window->Editor->ValueEdit->text();
        f.Window->Editor->reject();
    });
    f.Window->PropertyViewDoubleClick();
    QCOMPARE(held.size(), length);
    QCOMPARE(held.mid(1), QString::fromLatin1(value.mid(1)));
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
