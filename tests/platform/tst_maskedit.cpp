// The masked edit field: mask letters, reading and setting its text, the key
// refusal with a beep and the refusal to leave an incomplete entry.
#include "platform/gui/MaskEdit.h"
#include "support/RecordingPlatformUi.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace kivee;
using kivee::test::RecordingPlatformUi;
using namespace Qt::StringLiterals;

namespace {
// Only the part before the first ';' sets the field's width. Hex2 shows 8 positions and 3
// separating spaces, 11 in all.
const QString Hex2 = QStringLiteral("AA AA AA AA;0; ");
const QString Group = QStringLiteral("AA AA AA AA");
const QString Gap = QStringLiteral("    ");
// Five 11-character groups joined by 4 four-space gaps give 55 + 16 = 71 characters and 40 digits.
const QString Hex6 = QStringList{Group, Group, Group, Group, Group}.join(Gap) + QStringLiteral(";0; ");
// 71 characters for the first five groups plus 77 + 24 = 101 for the last seven, concatenated with
// no gap, give 172 characters and 96 digits.
const QString Hex13 = QStringList{Group, Group, Group, Group, Group}.join(Gap)
    + QStringList{Group, Group, Group, Group, Group, Group, Group}.join(Gap) + QStringLiteral(";0; ");
// Three positions. The rows below show the first one is required and the other two may stay blank.
const QString Colour = QStringLiteral("099;0; ");

// Position i gets hex digit (7·i) mod 16, giving 0, 7, E, 5, C, ... Because 7 and 16 share no
// factor, any 16 consecutive digits are all different, so a shifted or dropped digit shows.
QString Digits(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QLatin1Char("0123456789ABCDEF"[(i * 7) % 16]);
    return s;
}

bool IsHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// A window with the field between two buttons; "cancel" is the free exit.
struct Window {
    QWidget W;
    TMaskEdit *Field;
    QPushButton *Next;
    QPushButton *Cancel;
    Window()
    {
        auto *layout = new QVBoxLayout(&W);
        Field = new TMaskEdit(&W);
        Next = new QPushButton(QStringLiteral("next"), &W);
        Cancel = new QPushButton(QStringLiteral("cancel"), &W);
        layout->addWidget(Field);
        layout->addWidget(Next);
        layout->addWidget(Cancel);
        // Leaving toward this button skips the check for an incomplete entry, as the "toward
        // cancel" row shows.
        Field->FreeExitTarget = Cancel;
    }
    // Returns whether the field really has focus, so that key clicks are not sent to a window the
    // system never activated.
    bool Show()
    {
        W.show();
        W.activateWindow();
        if (!QTest::qWaitForWindowActive(&W))
            return false;
        Field->setFocus();
        return Field->hasFocus();
    }
};
}  // namespace

class TestMaskEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void maxLength_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("length");
        QTest::newRow("type 2") << Hex2 << 11;
        QTest::newRow("type 6") << Hex6 << 71;
        QTest::newRow("type 13") << Hex13 << 172;
        QTest::newRow("colour") << Colour << 3;
    }
    void maxLength()
    {
        QFETCH(QString, mask);
        QFETCH(int, length);
        TMaskEdit e;
        e.SetEditMask(mask);
        QCOMPARE(e.maxLength(), length);
        // Even empty, the shown text is filled to the full width with blanks and separators.
        QCOMPARE(e.displayText().size(), length);
    }

    // Setting and reading back: separators left out, trailing unfilled
    // positions dropped, inner ones kept, letters in upper case.
    void readBack_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("complete");
        QTest::newRow("hex full") << Hex2 << u"0A1B2C3D"_s << u"0A 1B 2C 3D"_s << u"0A1B2C3D"_s << true;
        // Lower-case input is shown and read in upper case. Four unfilled positions leave it
        // incomplete.
        QTest::newRow("hex lower") << Hex2 << u"ff0a"_s << u"FF 0A      "_s << u"FF0A"_s << false;
        QTest::newRow("hex empty") << Hex2 << QString() << u"           "_s << QString() << false;
        QTest::newRow("hex odd") << Hex2 << u"123"_s << u"12 3       "_s << u"123"_s << false;
        // The space in the set text takes one position as a blank. The rest follows it, so the
        // read text keeps the inner blank.
        QTest::newRow("hex inner blank") << Hex2 << u"0A 1B2C3"_s << u"0A  1 B2 C3"_s << u"0A 1B2C3"_s << false;
        QTest::newRow("colour one digit") << Colour << u"5"_s << u"5  "_s << u"5"_s << true;
        QTest::newRow("colour three") << Colour << u"255"_s << u"255"_s << u"255"_s << true;
        QTest::newRow("colour gap") << Colour << u"1 2"_s << u"1 2"_s << u"1 2"_s << true;
        QTest::newRow("colour empty") << Colour << QString() << u"   "_s << QString() << false;
        // Without a mask, upper case is not switched on, and the text comes back unchanged,
        // trailing space included.
        QTest::newRow("plain") << QString() << u"ab c "_s << u"ab c "_s << u"ab c "_s << true;
    }
    void readBack()
    {
        QFETCH(QString, mask);
        QFETCH(QString, set);
        QFETCH(QString, shown);
        QFETCH(QString, read);
        QFETCH(bool, complete);
        TMaskEdit e;
        e.SetEditMask(mask);
        e.SetUpperCase(!mask.isEmpty());
        e.SetEditText(set);
        QCOMPARE(e.displayText(), shown);
        QCOMPARE(e.EditText(), read);
        QCOMPARE(e.IsComplete(), complete);
        // Setting text by program must not mark the field as modified, which matters for the exit
        // check.
        QVERIFY(!e.isModified());
    }

    // All digits at once, including the fifth and sixth type-13 groups that touch.
    void longMasks_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("digits");
        QTest::newRow("type 6") << Hex6 << 40;
        QTest::newRow("type 13") << Hex13 << 96;
    }
    void longMasks()
    {
        QFETCH(QString, mask);
        QFETCH(int, digits);
        TMaskEdit e;
        e.SetEditMask(mask);
        e.SetEditText(Digits(digits));
        QCOMPARE(e.EditText(), Digits(digits));
        QVERIFY(e.IsComplete());
        if (digits == 96) {
            // Groups 5 and 6 meet: "... 1F 2D" directly followed by "3B 49 ...".
            const QString shown = e.displayText();
            const QString d = Digits(96);
            const QString join = d.mid(36, 2) + QLatin1Char(' ') + d.mid(38, 2) + d.mid(40, 2) + QLatin1Char(' ');
            // Group five starts at 60. Position 66 holds its third pair, digits 36 and 37, and at
            // 71 group six's first pair, digits 40 and 41, follows with no gap.
            QCOMPARE(shown.mid(5 * 11 + 4 * 4 - 5, join.size()), join);
        }
    }

    // Typed keys: the filter's refusal and the mask's refusal both beep and
    // change nothing; lower case appears upper case; Backspace blanks the
    // position before the cursor.
    void typing()
    {
        RecordingPlatformUi ui;
        Window w;
        w.Field->SetEditMask(Hex2);
        w.Field->SetUpperCase(true);
        w.Field->KeyFilter = [](QChar c) { return IsHex(c) ? c : QLatin1Char('*'); };
        w.Field->SetEditText(u"0A1B2C3D"_s);
        QVERIFY(w.Show());
        w.Field->setCursorPosition(0);

        // G is not hex, so the filter turns it into '*', which the mask refuses. The cursor stays
        // at 0.
        QTest::keyClick(w.Field, Qt::Key_G, Qt::NoModifier);
        QCOMPARE(w.Field->EditText(), u"0A1B2C3D"_s);
        QCOMPARE(ui.Beeps, QList<TBeep>{TBeep::Default});
        QCOMPARE(w.Field->cursorPosition(), 0);

        // f replaces the 0 at position 0, so the text shows as "FA 1B 2C 3D", still with a single
        // beep.
        QTest::keyClicks(w.Field, u"f"_s);
        QCOMPARE(w.Field->displayText(), u"FA 1B 2C 3D"_s);
        QCOMPARE(ui.Beeps.size(), 1);

        // In "FA 1B ..." position 3 holds the '1', so Backspace blanks it. The read text keeps
        // that blank as a space.
        w.Field->setCursorPosition(4);  // after the "1"
        QTest::keyClick(w.Field, Qt::Key_Backspace);
        QCOMPARE(w.Field->displayText(), u"FA  B 2C 3D"_s);
        QCOMPARE(w.Field->EditText(), u"FA B2C3D"_s);
        QCOMPARE(ui.Beeps.size(), 1);
        QVERIFY(w.Field->isModified());

        // Full field, cursor at the end: the key has no place to go.
        w.Field->SetEditText(u"00000000"_s);
        // Position 11 is past the last of the 11 characters of Hex2.
        w.Field->setCursorPosition(11);
        QTest::keyClicks(w.Field, u"1"_s);
        QCOMPARE(w.Field->EditText(), u"00000000"_s);
        QCOMPARE(ui.Beeps.size(), 2);
    }

    void colourRefusesLetters()
    {
        RecordingPlatformUi ui;
        Window w;
        w.Field->SetEditMask(Colour);
        w.Field->SetEditText(u"0"_s);
        QVERIFY(w.Show());
        w.Field->setCursorPosition(0);
        // x does not fit the colour mask and is refused with a beep. Typing "12" from position 0
        // then overwrites the 0 and fills the second position.
        QTest::keyClicks(w.Field, u"x"_s);
        QCOMPARE(w.Field->EditText(), u"0"_s);
        QCOMPARE(ui.Beeps.size(), 1);
        QTest::keyClicks(w.Field, u"12"_s);
        QCOMPARE(w.Field->EditText(), u"12"_s);
        QCOMPARE(ui.Beeps.size(), 1);
    }

    // Leaving a changed field with an unfilled required position.
    void exitRefusal_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("edit");  // Backspace at the end: changes the field
        QTest::addColumn<bool>("toCancel");  // leave toward the free exit
        QTest::addColumn<bool>("refused");
        // With cursor at 8, after "2C", Backspace blanks the C, so the field is both changed and
        // incomplete.
        QTest::newRow("hex changed, incomplete") << Hex2 << u"0A1B2C3D"_s << true << false << true;
        QTest::newRow("hex changed, toward cancel") << Hex2 << u"0A1B2C3D"_s << true << true << false;
        QTest::newRow("hex unchanged, incomplete") << Hex2 << u"0A1B"_s << false << false << false;
        QTest::newRow("hex unchanged, complete") << Hex2 << u"0A1B2C3D"_s << false << false << false;
        // Backspace after the single 7 blanks the required first position. In the next row "70"
        // becomes "7", which is still complete.
        QTest::newRow("colour emptied") << Colour << u"7"_s << true << false << true;
        QTest::newRow("colour optional left") << Colour << u"70"_s << true << false << false;
    }
    void exitRefusal()
    {
        QFETCH(QString, mask);
        QFETCH(QString, start);
        QFETCH(bool, edit);
        QFETCH(bool, toCancel);
        QFETCH(bool, refused);
        RecordingPlatformUi ui;
        Window w;
        w.Field->SetEditMask(mask);
        w.Field->SetEditText(start);
        int exits = 0;
        // Counts how often the field lets focus go, so the test can check that a refused exit
        // never reports one.
        w.Field->OnExit = [&](QWidget *) { ++exits; };
        QVERIFY(w.Show());
        if (edit) {
            w.Field->setCursorPosition(int(start.size()));
            QTest::keyClick(w.Field, Qt::Key_Backspace);
        }
        (toCancel ? w.Cancel : w.Next)->setFocus(Qt::TabFocusReason);
        if (refused) {
            // A refusal beeps first, then shows the error message, and keeps focus in the field.
            QCOMPARE(
                ui.Log,
                (QStringList{u"beep:default"_s, u"message:Invalid input value.  Use escape key to abandon changes"_s}));
            QCOMPARE(ui.Messages.at(0).Type, TMsgDlgType::mtError);
            QVERIFY(w.Field->hasFocus());
            QCOMPARE(exits, 0);
        } else {
            QVERIFY(ui.Log.isEmpty());
            QVERIFY(!w.Field->hasFocus());
            QCOMPARE(exits, 1);
        }
    }
};

// QTEST_MAIN rather than the GUI-less form, because these tests create and show widgets.
QTEST_MAIN(TestMaskEdit)
#include "tst_maskedit.moc"
