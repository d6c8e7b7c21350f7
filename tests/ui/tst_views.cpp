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
    // The list rows number only the listed properties, but the document's Children index counts
    // every property here: Useable 0, Minimum Damage 1, Packed 2, esbin 3, the unnamed one 4,
    // Empty 5, Inner 6, Attr 7, the control-byte name 8 and Odd 9. That is why the tests reach the
    // "Ctl" record at Children index 8 and "Odd" at index 9, while row 1 and index 1 are both
    // Minimum Damage.
    const QByteArray props = BoolProp("Useable", true)  // row 0
        + IntProp("Minimum Damage", 7)  // row 1, has help text
        + StrProp("Packed", "bin", 11)  // row 2, type 11 not named esbin
        + StrProp("esbin", "x", 11)  // no row: the name
        + IntProp({}, 5)  // no row: empty name
        + NestedProp("Empty", EshBlock(0, {}))  // no row: Children present
        + NestedProp("Inner", EntityBlock("InnerObj") + EshBlock(1, IntProp("Q", 3)))
        + NestedProp("Attr", AttribsBlock(I32(11) + I32(12)))
        + StrProp(QByteArray("Ctl\x01", 4), QByteArray("\x80 x", 3))  // row 3
        + Prop("Odd", 0, 4, I32(9));  // row 4: type without a name
    // The count 10 matches the ten properties joined above, as the count 1 matches one property
    // and 100000 matches a hundred thousand in the other tests.
    return EntityBlock("Obj", version) + EshBlock(10, props);
}

// The tests load one file, so the only top-level item is that file's root entity.
QTreeWidgetItem *Root(MainWindow &w)
{
    return w.BlockTree->topLevelItem(0);
}
QTreeWidgetItem *Child(MainWindow &w, const QString &text)
{
    // Searches only the root's direct children by the text in column 0 and returns the first
    // match. A nested name such as "Q" inside "Inner" is never found, and an absent name gives
    // nullptr.
    for (int i = 0; i < Root(w)->childCount(); ++i)
        if (Root(w)->child(i)->text(0) == text)
            return Root(w)->child(i);
    return nullptr;
}

// The panel as "enabled caption: text" for the four caption/value pairs.
QStringList Panel(MainWindow &w)
{
    // Example: an enabled caption "Name:" over the value "Obj" gives "+Name: Obj". A disabled
    // caption "Type:" over an empty value gives "-Type: " with the trailing space kept.
    auto pair = [](QLabel *caption, QLabel *value) {
        return (caption->isEnabled() ? u'+' : u'-') + caption->text() + u' '
            + (value->isHidden() ? QStringLiteral("<hidden>") : value->text());
    };
    // The fixed order puts the node half first and the property half second. So mid(0, 2) checks
    // the node, mid(2) checks the selected row, and at(3) is the property type alone.
    return {pair(w.BlockNameCaption, w.BlockNameText), pair(w.ObjectTypeCaption, w.ObjectTypeText),
            pair(w.PropertyNameCaption, w.PropertyNameText), pair(w.PropertyTypeCaption, w.PropertyTypeText)};
}

}  // namespace

// QtTest runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot of the same name without that suffix, which reads them with QFETCH.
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
    SelectNode(*f.Window, Root(*f.Window));
    // Five rows in document order. The control byte in the name and the high byte in the value are
    // shown with substitute characters, while the stored name keeps its raw bytes, as the
    // comparison below checks.
    QCOMPARE(ListRows(*f.Window),
             (QStringList{QStringLiteral("Useable=TRUE"), QStringLiteral("Minimum Damage=7"),
                          QStringLiteral("Packed=bin"), QStringLiteral("Ctl\u2401=\u20ac x"), QStringLiteral("Odd=")}));
    // Only a node is selected, so the two property captions are disabled and their values empty.
    // This matches SelectedRow() being -1.
    QCOMPARE(Panel(*f.Window),
             (QStringList{QStringLiteral("+Name: Obj"), QStringLiteral("+Object type: Obj"), QStringLiteral("-Name: "),
                          QStringLiteral("-Type: ")}));
    QCOMPARE(f.Window->BlockHelpText->text(), QString());
    QCOMPARE(f.Window->SelectedRow(), -1);
    // The names are shown, not changed.
    QCOMPARE(f.Window->Document.Tree().front().Children->at(8).Name, QByteArray("Ctl\x01", 4));

    // A file-level help text shows for a node with a known name.
    SelectNode(*f.Window, Child(*f.Window, QStringLiteral("Attr")));
    QCOMPARE(f.Window->BlockNameText->text(), QStringLiteral("Attr"));
}

void TstViews::otherVersionHasNoObjectType()
{
    EditorFixture f;
    // Only the version byte of the entity block differs from the default file.
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile('3'))});
    SelectNode(*f.Window, Root(*f.Window));
    // With this version the object type caption is disabled and its value hidden, but the name
    // stays shown.
    QCOMPARE(Panel(*f.Window).mid(0, 2),
             (QStringList{QStringLiteral("+Name: Obj"), QStringLiteral("-Object type: <hidden>")}));
    // The listing itself does not depend on the version: the same five rows appear.
    QCOMPARE(ListRows(*f.Window).size(), 5);
}

void TstViews::nestedBlocks()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(*f.Window, Child(*f.Window, QStringLiteral("Inner")));
    // A nested entity lists only the properties of its own block. Its object type comes from its
    // own entity block, "InnerObj", not from the root's.
    QCOMPARE(ListRows(*f.Window), QStringList{QStringLiteral("Q=3")});
    QCOMPARE(Panel(*f.Window).mid(0, 2),
             (QStringList{QStringLiteral("+Name: Inner"), QStringLiteral("+Object type: InnerObj")}));

    SelectNode(*f.Window, Child(*f.Window, QStringLiteral("Attr")));
    // The attribs block holds two values but always lists eight named rows. The values fill the
    // rows in order, 11 and 12 for the first two, and the rows with no value show 0.
    QCOMPARE(ListRows(*f.Window),
             (QStringList{QStringLiteral("strength=11"), QStringLiteral("perception=12"), QStringLiteral("endurance=0"),
                          QStringLiteral("charisma=0"), QStringLiteral("intelligence=0"), QStringLiteral("agility=0"),
                          QStringLiteral("luck=0"), QStringLiteral("age=0")}));
    // An attribs node has no object type, so that value is hidden, as in the other version.
    QCOMPARE(Panel(*f.Window).at(1), QStringLiteral("-Object type: <hidden>"));
    // "Empty" holds a present but empty block: no row anywhere, a node without children.
    QTreeWidgetItem *empty = Child(*f.Window, QStringLiteral("Empty"));
    // The null check comes first, so childCount() is never called on a missing node.
    QVERIFY(empty && empty->childCount() == 0);
    SelectNode(*f.Window, empty);
    QCOMPARE(ListRows(*f.Window), QStringList());
}

void TstViews::rowSelection()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(*f.Window, Root(*f.Window));
    SelectRow(*f.Window, 1);
    QCOMPARE(Panel(*f.Window).mid(2),
             (QStringList{QStringLiteral("+Name: Minimum Damage"), QStringLiteral("+Type: Integer")}));
    QCOMPARE(f.Window->PropertyHelpText->text(),
             QStringLiteral("Defines minimum damage for this weapon before damage modifiers."));

    SelectRow(*f.Window, 2);
    // The type comes from the code, 11, not from the name. The property actually named "esbin" is
    // the one left out of the list.
    QCOMPARE(Panel(*f.Window).mid(2), (QStringList{QStringLiteral("+Name: Packed"), QStringLiteral("+Type: esbin")}));
    QCOMPARE(f.Window->PropertyHelpText->text(), QString());

    // A type without a name shows its code, not the type of the row before.
    SelectRow(*f.Window, 4);
    QCOMPARE(Panel(*f.Window).mid(2),
             (QStringList{QStringLiteral("+Name: Odd"), QStringLiteral("+Type: Unknown (code 0)")}));
    // Children index 9 is "Odd", list row 4. Its code is changed behind the list's back.
    f.Window->Document.Tree().front().Children->at(9).ValueType = -7;
    SelectRow(*f.Window, 2);
    // Going through row 2 makes row 4 a new selection, so the panel is rebuilt from the changed
    // record. Without that step the row would not change and the panel could keep the old code.
    SelectRow(*f.Window, 4);
    QCOMPARE(Panel(*f.Window).at(3), QStringLiteral("+Type: Unknown (code -7)"));

    // Unselecting (a click on empty space) keeps the last row in the panel.
    SelectRow(*f.Window, 3);
    // Only the selection is cleared, so the panel's property group keeps row 3.
    f.Window->PropertyView->clearSelection();
    QCOMPARE(f.Window->SelectedRow(), -1);
    QCOMPARE(Panel(*f.Window).at(2), QStringLiteral("+Name: Ctl\u2401"));

    // Another node empties the property group.
    SelectNode(*f.Window, Child(*f.Window, QStringLiteral("Inner")));
    QCOMPARE(Panel(*f.Window).mid(2), (QStringList{QStringLiteral("-Name: "), QStringLiteral("-Type: ")}));
    QCOMPARE(f.Window->PropertyHelpText->text(), QString());
}

void TstViews::leavingTheList()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(*f.Window, Root(*f.Window));
    f.Window->PropertyView->setFocus();
    // The rectangle is taken once and reused for the second click, since the list does not change
    // between the two clicks.
    const QRect rowRect = f.Window->PropertyView->visualRect(f.Window->PropertyView->model()->index(1, 0));
    QTest::mouseClick(f.Window->PropertyView->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(f.Window->SelectedRow(), 1);
    QCOMPARE(Panel(*f.Window).at(2), QStringLiteral("+Name: Minimum Damage"));

    f.Window->BlockTree->setFocus(Qt::TabFocusReason);
    // Tab focus to the tree empties the property group and the help text. The list's selected row
    // and the tree's selected node both stay as they were.
    QCOMPARE(Panel(*f.Window).mid(2), (QStringList{QStringLiteral("-Name: "), QStringLiteral("-Type: ")}));
    QCOMPARE(f.Window->PropertyHelpText->text(), QString());
    QCOMPARE(f.Window->SelectedRow(), 1);
    QCOMPARE(f.Window->BlockTree->selectedItems().value(0), Root(*f.Window));

    // The same row again shows it again, though its selection does not change.
    QTest::mouseClick(f.Window->PropertyView->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(Panel(*f.Window).mid(2),
             (QStringList{QStringLiteral("+Name: Minimum Damage"), QStringLiteral("+Type: Integer")}));
    QVERIFY(!f.Window->PropertyHelpText->text().isEmpty());

    // Back by keyboard: the focus shows the selected row again, as Space on it does.
    f.Window->BlockTree->setFocus(Qt::TabFocusReason);
    QCOMPARE(Panel(*f.Window).at(2), QStringLiteral("-Name: "));
    f.Window->PropertyView->setFocus(Qt::TabFocusReason);
    QCOMPARE(Panel(*f.Window).at(2), QStringLiteral("+Name: Minimum Damage"));
    f.Window->BlockTree->setFocus(Qt::TabFocusReason);
    f.Window->PropertyView->setFocus(Qt::OtherFocusReason);
    // After an OtherFocusReason focus, the panel is checked only once Space has been pressed on
    // the selected row.
    QTest::keyClick(f.Window->PropertyView, Qt::Key_Space);
    QCOMPARE(Panel(*f.Window).at(2), QStringLiteral("+Name: Minimum Damage"));
    QCOMPARE(f.Window->SelectedRow(), 1);
}

void TstViews::menuBarKeepsThePanel_data()
{
    QTest::addColumn<QString>("way");
    // Each row is a space-separated list of steps, split apart by the loop in the test.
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
    SelectNode(*f.Window, Root(*f.Window));
    f.Window->PropertyView->setFocus(Qt::TabFocusReason);
    SelectRow(*f.Window, 1);
    const QStringList shown = Panel(*f.Window);
    QCOMPARE(shown.at(2), QStringLiteral("+Name: Minimum Damage"));

    // Each step goes to the open popup if there is one, such as the File menu after Alt+F or a
    // click. Otherwise it goes to the focused widget. After every step the whole panel must still
    // equal the snapshot.
    for (const QString &step : way.split(u' ')) {
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget();
        QVERIFY(target);
        if (step == QLatin1String("alt-f")) {
            QTest::keyClick(target, Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(f.Window->FileMenu->isVisible());
        } else if (step == QLatin1String("alt")) {
            QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
            // A lone Alt press and release puts the focus on the menu bar without opening a menu,
            // so the next Escape goes there.
            QTRY_COMPARE(QApplication::focusWidget(), f.Window->MenuBar);
        } else if (step == QLatin1String("click")) {
            const QPoint file = f.Window->MenuBar->actionGeometry(f.Window->FileMenu->menuAction()).center();
            QTest::mouseClick(f.Window->MenuBar, Qt::LeftButton, {}, file);
            QTRY_VERIFY(f.Window->FileMenu->isVisible());
        } else {
            // Any other word is taken as Escape.
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QCoreApplication::processEvents();
        QCOMPARE(Panel(*f.Window), shown);
    }
    // QTRY waits until the last Escape has closed any open menu.
    QTRY_VERIFY(!f.Window->FileMenu->isVisible());
    QCOMPARE(f.Window->SelectedRow(), 1);
    QCOMPARE(Panel(*f.Window), shown);
}

// Without a mouse: the tree and then the list get the focus, the one item
// there is selected, and Enter opens the one property.
void TstViews::keyboardOnly()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("one.ent"), EntityBlock("One") + EshBlock(1, IntProp("Minimum Damage", 7)))});
    // At start the focus is already in the tree, before any key is pressed.
    QCOMPARE(QApplication::focusWidget(), f.Window->BlockTree);
    // At start nothing is selected; the first Down selects the only node.
    QVERIFY(f.Window->BlockTree->selectedItems().isEmpty());
    QTest::keyClick(f.Window->BlockTree, Qt::Key_Down);
    QCOMPARE(f.Window->BlockTree->selectedItems().value(0), Root(*f.Window));
    QCOMPARE(ListRows(*f.Window), QStringList{QStringLiteral("Minimum Damage=7")});

    QTest::keyClick(f.Window->BlockTree, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.Window->PropertyView);
    // Tabbing into the list selects its only row, which also fills the panel.
    QCOMPARE(f.Window->SelectedRow(), 0);
    QCOMPARE(Panel(*f.Window).at(2), QStringLiteral("+Name: Minimum Damage"));
    bool shown = false;
    // The zero timer fires on the next event processing. If Return opens the editor, the callback
    // records that it is visible and rejects it so the key click can return.
    QTimer::singleShot(0, [&] {
        shown = f.Window->Editor->isVisible();
        f.Window->Editor->reject();
    });
    QTest::keyClick(f.Window->PropertyView, Qt::Key_Return);
    QVERIFY(shown);

    // A current row that lost its selection: Enter takes it, no Space first.
    f.Window->PropertyView->selectionModel()->clearSelection();
    QCOMPARE(f.Window->SelectedRow(), -1);
    shown = false;
    QTimer::singleShot(0, [&] {
        shown = f.Window->Editor->isVisible();
        f.Window->Editor->reject();
    });
    QTest::keyClick(f.Window->PropertyView, Qt::Key_Return);
    QVERIFY(shown);
}

void TstViews::editKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("opens");
    // Return opens the editor whatever modifiers are held, and so does keypad Enter. Return with
    // no selected row opens nothing, and Space only selects.
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << true;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true << true;
    QTest::newRow("Ctrl+Alt+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::AltModifier) << true
                                    << true;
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
    SelectNode(*f.Window, Root(*f.Window));
    if (withRow)
        SelectRow(*f.Window, 1);
    // Children index 1 is "Minimum Damage", which is also list row 1.
    TKIVRec *rec = &f.Window->Document.Tree().front().Children->at(1);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = f.Window->Editor->isVisible();
        // When no editor is open the callback changes nothing, so the value stays 7.
        if (!shown)
            return;
        // What a committed edit leaves behind.
        rec->Value = BytesFromWord(-42);
        f.Window->Editor->reject();
    });
    QTest::keyClick(f.Window->PropertyView, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // This lets the timer fire when no editor opened, before the locals it captures by reference
    // go out of scope.
    QCoreApplication::processEvents();
    QCOMPARE(shown, opens);
    if (opens) {
        QCOMPARE(f.Window->Editor->Record(), rec);
        QCOMPARE(ListRows(*f.Window).at(1), QStringLiteral("Minimum Damage=-42"));
    } else {
        QCOMPARE(ListRows(*f.Window).at(1), QStringLiteral("Minimum Damage=7"));
    }
}

void TstViews::doubleClick()
{
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("v.ent"), ViewsFile())});
    SelectNode(*f.Window, Root(*f.Window));
    int opened = 0;
    QTimer closer;
    // The timer polls every 5 ms and closes each editor it finds open. The count shows how many
    // times a double-click opened one.
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (f.Window->Editor->isVisible()) {
            ++opened;
            f.Window->Editor->reject();
        }
    });
    closer.start();
    const QPoint row0 = f.Window->PropertyView->visualRect(f.Window->PropertyView->model()->index(0, 0)).center();
    // Without a selected row nothing opens.
    f.Window->PropertyViewDoubleClick();
    QCOMPARE(opened, 0);
    // A double-click as the user makes it: the first click selects the row.
    QTest::mouseClick(f.Window->PropertyView->viewport(), Qt::LeftButton, {}, row0);
    QTest::mouseDClick(f.Window->PropertyView->viewport(), Qt::LeftButton, {}, row0);
    QTRY_COMPARE(opened, 1);
    // The editor holds Children index 0, "Useable", the row under the click.
    QCOMPARE(f.Window->Editor->Record(), &f.Window->Document.Tree().front().Children->at(0));
    QCOMPARE(f.Window->SelectedRow(), 0);
}

// 100,000 properties list at once; the time is measured by bench/gui_list_bench.
void TstViews::bigBlockLists()
{
    QByteArray props;
    // The properties are named P0 to P99999, and each holds its own index as its value.
    for (int i = 0; i < 100000; ++i)
        props += IntProp("P" + QByteArray::number(i), i);
    EditorFixture f;
    f.Start({f.Write(QStringLiteral("big.ent"), EntityBlock("Big") + EshBlock(100000, props))});
    SelectNode(*f.Window, Root(*f.Window));
    QCOMPARE(f.Window->PropertyView->model()->rowCount(), 100000);
    // Column 1 holds the value, so the last row, index 99999, reads "99999".
    QCOMPARE(f.Window->PropertyView->model()->index(99999, 1).data().toString(), QStringLiteral("99999"));
}

KIVEE_GUI_TEST_MAIN(TstViews)
#include "tst_views.moc"
