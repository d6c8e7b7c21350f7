// The property list and the information panel: what a node and a row show,
// leaving the list, and opening a row in the edit dialog.
#include "UiFixture.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/PropertyDialog.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

namespace {

// Root "Obj": a row of every kind that is or is not listed, a nested entity,
// an attribs block.
QByteArray ViewsFile(char version = '2')
{
    const QByteArray props = BoolProp("Useable", true)                       // row 0
        + IntProp("Minimum Damage", 7)                                        // row 1, has help text
        + StrProp("Packed", "bin", 11)                                        // row 2, type 11 not named esbin
        + StrProp("esbin", "x", 11)                                           // no row: the name
        + IntProp({}, 5)                                                      // no row: empty name
        + NestedProp("Empty", EshBlock(0, {}))                                // no row: Children present
        + NestedProp("Inner", EntityBlock("InnerObj") + EshBlock(1, IntProp("Q", 3)))
        + NestedProp("Attr", AttribsBlock(I32(11) + I32(12)))
        + StrProp(QByteArray("Ctl\x01", 4), QByteArray("\x80 x", 3))           // row 3
        + Prop("Odd", 0, 4, I32(9));                                          // row 4: type without a name
    return EntityBlock("Obj", version) + EshBlock(10, props);
}

QTreeWidgetItem *Root() { return Form1->BlockTree->topLevelItem(0); }
QTreeWidgetItem *Child(const QString &text)
{
    for (int i = 0; i < Root()->childCount(); ++i)
        if (Root()->child(i)->text(0) == text)
            return Root()->child(i);
    return nullptr;
}

// The panel as "enabled caption: text" for the four caption/value pairs.
QStringList Panel()
{
    auto pair = [](QLabel *caption, QLabel *value) {
        return (caption->isEnabled() ? u'+' : u'-') + caption->text() + u' ' + (value->isHidden() ? QStringLiteral("<hidden>") : value->text());
    };
    return {pair(Form1->BlockNameCaption, Form1->BlockNameText), pair(Form1->ObjectTypeCaption, Form1->ObjectTypeText), pair(Form1->PropertyNameCaption, Form1->PropertyNameText),
            pair(Form1->PropertyTypeCaption, Form1->PropertyTypeText)};
}

} // namespace

class TstViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rootSelection();
    void otherVersionHasNoObjectType();
    void nestedBlocks();
    void rowSelection();
    void leavingTheList();
    void menuBarKeepsThePanel_data();
    void menuBarKeepsThePanel();
    void keyboardOnly();
    void editKeys_data();
    void editKeys();
    void doubleClick();
    void bigBlockLists();
};

void TstViews::rootSelection()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(Root());
    QCOMPARE(ListRows(), (QStringList{QStringLiteral("Useable=TRUE"), QStringLiteral("Minimum Damage=7"),
                                      QStringLiteral("Packed=bin"),
                                      QStringLiteral("Ctl\u2401=\u20ac x"), QStringLiteral("Odd=")}));
    QCOMPARE(Panel(), (QStringList{QStringLiteral("+Name: Obj"), QStringLiteral("+Object type: Obj"), QStringLiteral("-Name: "),
                                   QStringLiteral("-Type: ")}));
    QCOMPARE(Form1->BlockHelpText->text(), QString());
    QCOMPARE(Form1->SelectedRow(), -1);
    // The names are shown, not changed.
    QCOMPARE(EntityData.front().Children->at(8).Name, QByteArray("Ctl\x01", 4));

    // A file-level help text shows for a node with a known name.
    SelectNode(Child(QStringLiteral("Attr")));
    QCOMPARE(Form1->BlockNameText->text(), QStringLiteral("Attr"));
}

void TstViews::otherVersionHasNoObjectType()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile('3'))});
    SelectNode(Root());
    QCOMPARE(Panel().mid(0, 2), (QStringList{QStringLiteral("+Name: Obj"), QStringLiteral("-Object type: <hidden>")}));
    QCOMPARE(ListRows().size(), 5);
}

void TstViews::nestedBlocks()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(Child(QStringLiteral("Inner")));
    QCOMPARE(ListRows(), QStringList{QStringLiteral("Q=3")});
    QCOMPARE(Panel().mid(0, 2), (QStringList{QStringLiteral("+Name: Inner"), QStringLiteral("+Object type: InnerObj")}));

    SelectNode(Child(QStringLiteral("Attr")));
    QCOMPARE(ListRows(), (QStringList{QStringLiteral("strength=11"), QStringLiteral("perception=12"), QStringLiteral("endurance=0"),
                                      QStringLiteral("charisma=0"), QStringLiteral("intelligence=0"), QStringLiteral("agility=0"),
                                      QStringLiteral("luck=0"), QStringLiteral("age=0")}));
    QCOMPARE(Panel().at(1), QStringLiteral("-Object type: <hidden>"));
    // "Empty" holds a present but empty block: no row anywhere, a node without children.
    QTreeWidgetItem *empty = Child(QStringLiteral("Empty"));
    QVERIFY(empty && empty->childCount() == 0);
    SelectNode(empty);
    QCOMPARE(ListRows(), QStringList());
}

void TstViews::rowSelection()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(Root());
    SelectRow(1);
    QCOMPARE(Panel().mid(2), (QStringList{QStringLiteral("+Name: Minimum Damage"), QStringLiteral("+Type: Integer")}));
    QCOMPARE(Form1->PropertyHelpText->text(), QStringLiteral("Defines minimum damage for this weapon before damage modifiers."));

    SelectRow(2);
    QCOMPARE(Panel().mid(2), (QStringList{QStringLiteral("+Name: Packed"), QStringLiteral("+Type: esbin")}));
    QCOMPARE(Form1->PropertyHelpText->text(), QString());

    // A type without a name shows its code, not the type of the row before.
    SelectRow(4);
    QCOMPARE(Panel().mid(2), (QStringList{QStringLiteral("+Name: Odd"), QStringLiteral("+Type: Unknown (code 0)")}));
    EntityData.front().Children->at(9).ValueType = -7;
    SelectRow(2);
    SelectRow(4);
    QCOMPARE(Panel().at(3), QStringLiteral("+Type: Unknown (code -7)"));

    // Unselecting (a click on empty space) keeps the last row in the panel.
    SelectRow(3);
    Form1->PropertyView->clearSelection();
    QCOMPARE(Form1->SelectedRow(), -1);
    QCOMPARE(Panel().at(2), QStringLiteral("+Name: Ctl\u2401"));

    // Another node empties the property group.
    SelectNode(Child(QStringLiteral("Inner")));
    QCOMPARE(Panel().mid(2), (QStringList{QStringLiteral("-Name: "), QStringLiteral("-Type: ")}));
    QCOMPARE(Form1->PropertyHelpText->text(), QString());
}

void TstViews::leavingTheList()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(Root());
    Form1->PropertyView->setFocus();
    const QRect rowRect = Form1->PropertyView->visualRect(Form1->PropertyView->model()->index(1, 0));
    QTest::mouseClick(Form1->PropertyView->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(Form1->SelectedRow(), 1);
    QCOMPARE(Panel().at(2), QStringLiteral("+Name: Minimum Damage"));

    Form1->BlockTree->setFocus(Qt::TabFocusReason);
    QCOMPARE(Panel().mid(2), (QStringList{QStringLiteral("-Name: "), QStringLiteral("-Type: ")}));
    QCOMPARE(Form1->PropertyHelpText->text(), QString());
    QCOMPARE(Form1->SelectedRow(), 1);
    QCOMPARE(Form1->BlockTree->selectedItems().value(0), Root());

    // The same row again shows it again, though its selection does not change.
    QTest::mouseClick(Form1->PropertyView->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(Panel().mid(2), (QStringList{QStringLiteral("+Name: Minimum Damage"), QStringLiteral("+Type: Integer")}));
    QVERIFY(!Form1->PropertyHelpText->text().isEmpty());

    // Back by keyboard: the focus alone shows nothing, Space on the row does.
    Form1->BlockTree->setFocus(Qt::TabFocusReason);
    Form1->PropertyView->setFocus(Qt::TabFocusReason);
    QCOMPARE(Panel().at(2), QStringLiteral("-Name: "));
    QTest::keyClick(Form1->PropertyView, Qt::Key_Space);
    QCOMPARE(Panel().at(2), QStringLiteral("+Name: Minimum Damage"));
    QCOMPARE(Form1->SelectedRow(), 1);
}

void TstViews::menuBarKeepsThePanel_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Alt+F, Esc") << QStringLiteral("alt-f esc");
    QTest::newRow("Alt+F, Esc, Esc") << QStringLiteral("alt-f esc esc");
    QTest::newRow("Alt alone, Esc") << QStringLiteral("alt esc");
    QTest::newRow("click on File, Esc") << QStringLiteral("click esc");
}

// Going to the menu bar and back is not leaving the list for another control.
void TstViews::menuBarKeepsThePanel()
{
    QFETCH(QString, way);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(Root());
    Form1->PropertyView->setFocus(Qt::TabFocusReason);
    SelectRow(1);
    const QStringList shown = Panel();
    QCOMPARE(shown.at(2), QStringLiteral("+Name: Minimum Damage"));

    for (const QString &step : way.split(u' ')) {
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget();
        QVERIFY(target);
        if (step == QLatin1String("alt-f")) {
            QTest::keyClick(target, Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(Form1->FileMenu->isVisible());
        } else if (step == QLatin1String("alt")) {
            QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
            QTRY_COMPARE(QApplication::focusWidget(), Form1->MenuBar);
        } else if (step == QLatin1String("click")) {
            const QPoint file = Form1->MenuBar->actionGeometry(Form1->FileMenu->menuAction()).center();
            QTest::mouseClick(Form1->MenuBar, Qt::LeftButton, {}, file);
            QTRY_VERIFY(Form1->FileMenu->isVisible());
        } else {
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QCoreApplication::processEvents();
        QCOMPARE(Panel(), shown);
    }
    QTRY_VERIFY(!Form1->FileMenu->isVisible());
    QCOMPARE(Form1->SelectedRow(), 1);
    QCOMPARE(Panel(), shown);
}

// Without a mouse: the tree and then the list get the focus, the one item
// there is selected, and Enter opens the one property.
void TstViews::keyboardOnly()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("one.ent"), EntityBlock("One") + EshBlock(1, IntProp("Minimum Damage", 7)))});
    QCOMPARE(QApplication::focusWidget(), Form1->BlockTree);
    // At start nothing is selected; the first Down selects the only node.
    QVERIFY(Form1->BlockTree->selectedItems().isEmpty());
    QTest::keyClick(Form1->BlockTree, Qt::Key_Down);
    QCOMPARE(Form1->BlockTree->selectedItems().value(0), Root());
    QCOMPARE(ListRows(), QStringList{QStringLiteral("Minimum Damage=7")});

    QTest::keyClick(Form1->BlockTree, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->PropertyView);
    QCOMPARE(Form1->SelectedRow(), 0);
    QCOMPARE(Panel().at(2), QStringLiteral("+Name: Minimum Damage"));
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = Form2->isVisible();
        Form2->reject();
    });
    QTest::keyClick(Form1->PropertyView, Qt::Key_Return);
    QVERIFY(shown);

    // A current row that lost its selection: Enter takes it, no Space first.
    Form1->PropertyView->selectionModel()->clearSelection();
    QCOMPARE(Form1->SelectedRow(), -1);
    shown = false;
    QTimer::singleShot(0, [&] {
        shown = Form2->isVisible();
        Form2->reject();
    });
    QTest::keyClick(Form1->PropertyView, Qt::Key_Return);
    QVERIFY(shown);
}

void TstViews::editKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << true;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true << true;
    QTest::newRow("Ctrl+Alt+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::AltModifier) << true << true;
    QTest::newRow("Enter without row") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << false;
}

void TstViews::editKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, withRow);
    QFETCH(bool, opens);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(Root());
    if (withRow)
        SelectRow(1);
    TKIVRec *rec = &EntityData.front().Children->at(1);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = Form2->isVisible();
        if (!shown)
            return;
        // What a committed edit leaves behind.
        rec->Value = BytesFromWord(-42);
        Form2->reject();
    });
    QTest::keyClick(Form1->PropertyView, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();
    QCOMPARE(shown, opens);
    if (opens) {
        QCOMPARE(Form2->Record(), rec);
        QCOMPARE(ListRows().at(1), QStringLiteral("Minimum Damage=-42"));
    } else {
        QCOMPARE(ListRows().at(1), QStringLiteral("Minimum Damage=7"));
    }
}

void TstViews::doubleClick()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(Root());
    int opened = 0;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (Form2->isVisible()) {
            ++opened;
            Form2->reject();
        }
    });
    closer.start();
    const QPoint row0 = Form1->PropertyView->visualRect(Form1->PropertyView->model()->index(0, 0)).center();
    // Without a selected row nothing opens.
    Form1->PropertyViewDoubleClick();
    QCOMPARE(opened, 0);
    // A double-click as the user makes it: the first click selects the row.
    QTest::mouseClick(Form1->PropertyView->viewport(), Qt::LeftButton, {}, row0);
    QTest::mouseDClick(Form1->PropertyView->viewport(), Qt::LeftButton, {}, row0);
    QTRY_COMPARE(opened, 1);
    QCOMPARE(Form2->Record(), &EntityData.front().Children->at(0));
    QCOMPARE(Form1->SelectedRow(), 0);
}

// 100,000 properties list at once; the time is measured by bench/gui_list_bench.
void TstViews::bigBlockLists()
{
    QByteArray props;
    for (int i = 0; i < 100000; ++i)
        props += IntProp("P" + QByteArray::number(i), i);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("big.ent"), EntityBlock("Big") + EshBlock(100000, props))});
    SelectNode(Root());
    QCOMPARE(Form1->PropertyView->model()->rowCount(), 100000);
    QCOMPARE(Form1->PropertyView->model()->index(99999, 1).data().toString(), QStringLiteral("99999"));
}

KIVEE_GUI_TEST_MAIN(TstViews)
#include "tst_views.moc"
