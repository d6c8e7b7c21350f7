// The property edit dialog, driven through real widgets on an active window:
// what each type opens with, which entries the checks and the commit accept
// or refuse, and the bytes OK stores.
#include "platform/gui/MaskEdit.h"
#include "platform/gui/QtPlatformUi.h"
#include "support/GuiTestMain.h"
#include "support/RecordingPlatformUi.h"
#include "support/ValueBytes.h"
#include "ui/PropertyDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kivee;
using kivee::test::Counting;
using kivee::test::Hex;
using kivee::test::RecordingPlatformUi;
using namespace Qt::StringLiterals;

namespace {

// Two adjacent literals make one string before _s applies. The sign before the lower bound is
// U+2013, the en dash, not a hyphen.
const QString IntMessage = u"Enter a value between \u2013"
                           "2147483648 and 2147483647"_s;
const QString ColourMessage = u"Enter a value between 0 and 255"_s;
// The mask field's own refusal, given for an unfilled position, unlike the range and gap messages
// of the dialog's checks.
const QString MaskMessage = u"Invalid input value.  Use escape key to abandon changes"_s;

// A colour entry with a blank between its digits.
QString GapMessage(const QString &entry)
{
    // The entry is quoted as typed, blanks included.
    return u"\"%1\" is not a whole number: remove the blank between its digits."_s.arg(entry);
}

// The hex form of a packed value as the type-6/13 field shows it: groups of
// four pairs, `gaps` saying which group boundaries carry four blanks.
QString HexGroups(const QByteArray &value, bool touch56)
{
    // Each group holds four bytes as upper-case hex pairs joined by single blanks. Groups are
    // separated by four blanks, except before group 5 when touch56 is set, where nothing separates
    // them. For 20 bytes (type 6) that gives five groups with four gaps; for 48 bytes (type 13),
    // twelve groups with the gap before bytes 20 to 23 left out.
    QString out;
    for (qsizetype g = 0; g * 4 < value.size(); ++g) {
        if (g > 0 && !(touch56 && g == 5))
            out += u"    "_s;
        QStringList pairs;
        // mid past the end gives an empty pair, so a size that is not a multiple of four would
        // leave trailing blanks. Every use here passes 20 or 48 bytes.
        for (int i = 0; i < 4; ++i)
            pairs.append(QString::fromLatin1(value.mid(g * 4 + i, 1).toHex().toUpper()));
        out += pairs.join(QLatin1Char(' '));
    }
    return out;
}

// One dialog under test with its own record and recording UI. Commits write into Rec, and the
// tests read Rec.Value from there.
struct Dialog {
    RecordingPlatformUi Ui;
    PropertyDialog Dlg;
    TKIVRec Rec;
    // Set when OK has told the edit (the main window then marks the
    // document modified).
    bool Committed = false;

    Dialog()
    {
        // The flag records the Committed signal, so tests can tell a commit apart from a close
        // with nothing told.
        QObject::connect(&Dlg, &PropertyDialog::Committed, [this] { Committed = true; });
    }

    // Only Name, ValueType and Value are set, so Children set beforehand (okUnchanged) survives
    // into PrepareEditor. The result is false if the window never becomes active, which the
    // callers' QVERIFY turns into a failure.
    bool Open(qint32 type, const QByteArray &value, const QByteArray &name = "prop")
    {
        Rec.Name = name;
        Rec.ValueType = type;
        Rec.Value = value;
        Dlg.PrepareEditor(&Rec, QString::fromLatin1(name));
        Dlg.show();
        Dlg.activateWindow();
        return QTest::qWaitForWindowActive(&Dlg);
    }
    template <class T = QWidget> T *Control(const QString &name) { return Dlg.findChild<T *>(name); }
    // Replaces the field's entry by typing, as a user would.
    void Type(QLineEdit *field, const QString &text)
    {
        // Typing replaces the selection. An empty text sends Backspace instead, because keyClicks
        // with no characters would leave the old text selected and in place.
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    bool Refused(const QString &message) const
    {
        // The log must hold exactly a default beep followed by the message. Messages.at(0) is read
        // only after that match, so it is never read from an empty list.
        return Ui.Log == QStringList{u"beep:default"_s, u"message:"_s + message}
        && Ui.Messages.at(0).Type == TMsgDlgType::mtError && Ui.Messages.at(0).Buttons == mbOK;
    }
    QString Shown(QWidget *w) const
    {
        // What a user sees in the control. A mask field's trailing blanks are unfilled positions
        // and are dropped, and any other widget counts as empty.
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->currentText();
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QString t = edit->displayText();
            while (qobject_cast<TMaskEdit *>(w) && t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            return t;
        }
        return QString();
    }
};

}  // namespace

class TestEditWin : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // Each type opens in its editor, with its value, its height and the
    // focus on its active control; nothing else is shown.
    void opening_data()
    {
        // controls lists the editor's fields with the focused one first, shown gives each field's
        // text, and outer gives the dialog's height including its frame.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("controls");  // the editor's fields; the first is active
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("outer");

        const QStringList colourFields = [] {
            QStringList l;
            for (int i = 0; i < 12; ++i)
                l.append(u"ColourEdit%1"_s.arg(i));
            return l;
        }();
        // A byte 02 is neither TRUE nor FALSE, so the list opens with no choice shown.
        QTest::newRow("1 byte 01") << 1 << Hex("01") << QStringList{u"BooleanBox"_s} << QStringList{u"TRUE"_s} << 126;
        QTest::newRow("1 byte 00") << 1 << Hex("00") << QStringList{u"BooleanBox"_s} << QStringList{u"FALSE"_s} << 126;
        QTest::newRow("1 byte 02") << 1 << Hex("02") << QStringList{u"BooleanBox"_s} << QStringList{QString()} << 126;
        QTest::newRow("2") << 2 << Hex("0A1B2C3D") << QStringList{u"HexEdit"_s} << QStringList{u"0A 1B 2C 3D"_s} << 126;
        // Type 3 reads four bytes as a signed big-endian integer: 0000002A shows 42, and FFFFFFFE
        // shows -2.
        QTest::newRow("3") << 3 << Hex("0000002A") << QStringList{u"ValueEdit"_s} << QStringList{u"42"_s} << 126;
        QTest::newRow("3 negative") << 3 << Hex("FFFFFFFE") << QStringList{u"ValueEdit"_s} << QStringList{u"-2"_s}
                                    << 126;
        QTest::newRow("9") << 9 << QByteArray("item.spr") << QStringList{u"ValueEdit"_s} << QStringList{u"item.spr"_s}
                           << 126;
        // The zero byte shows as U+2400, and bytes 80 and 96 show as the euro sign and the en
        // dash.
        QTest::newRow("4 zero byte, euro, dash") << 4 << QByteArray("a\0b\x80\x96", 5) << QStringList{u"ValueEdit"_s}
                                                 << QStringList{u"a\u2400b\u20AC\u2013"_s} << 126;
        // Type 5 shows its twelve bytes as decimal numbers, one per field, in a taller dialog
        // (192).
        QTest::newRow("5") << 5
                           << Hex("0080FF10"
                                  "01020304"
                                  "FFFFFFFF")
                           << colourFields << QStringList{u"0"_s, u"128"_s, u"255"_s, u"16"_s,  u"1"_s,   u"2"_s,
                                                          u"3"_s, u"4"_s,   u"255"_s, u"255"_s, u"255"_s, u"255"_s}
                           << 192;
        QTest::newRow("6") << 6 << Counting(20) << QStringList{u"HexEdit"_s}
                           << QStringList{HexGroups(Counting(20), false)} << 126;
        QTest::newRow("13") << 13 << Counting(48, 0x90) << QStringList{u"HexEdit"_s}
                            << QStringList{HexGroups(Counting(48, 0x90), true)} << 126;
        // esbin opens with an empty field, which the check further down finds read-only.
        QTest::newRow("11 esbin") << 11 << QByteArray("abc") << QStringList{u"ValueEdit"_s} << QStringList{QString()}
                                  << 126;
        // Type 14 shows four big-endian signed corners; FFFFFFFF reads as -1.
        QTest::newRow("14") << 14
                            << Hex("0000000A"
                                   "00000014"
                                   "0000012C"
                                   "FFFFFFFF")
                            << QStringList{u"FirstCornerXEdit"_s, u"FirstCornerYEdit"_s, u"SecondCornerXEdit"_s,
                                           u"SecondCornerYEdit"_s}
                            << QStringList{u"10"_s, u"20"_s, u"300"_s, u"-1"_s} << 149;
        // With no editor for type 7, the focus lands on OK and no field text is checked.
        QTest::newRow("7 no editor") << 7 << QByteArray() << QStringList{u"OkButton"_s} << QStringList{QString()}
                                     << 126;
    }
    void opening()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(QStringList, controls);
        QFETCH(QStringList, shown);
        QFETCH(int, outer);
        Dialog d;
        // Earlier edits of other kinds must not show through.
        TKIVRec colour, esbin;
        colour.ValueType = 5;
        colour.Value = Hex("010203040506070809101112");
        esbin.ValueType = 11;
        esbin.Value = "x";
        d.Dlg.PrepareEditor(&colour, u"c"_s);
        d.Dlg.PrepareEditor(&esbin, u"e"_s);
        QVERIFY(d.Open(type, value, "the name"));

        QCOMPARE(d.Dlg.windowTitle(), u"Edit Property"_s);
        QCOMPARE(d.Control<QLineEdit>(u"NameEdit"_s)->text(), u"the name"_s);
        // The dialog has a fixed size: 435 wide and outer minus FrameHeight high. For type 14 that
        // is 149 minus FrameHeight. The fields frame is 3 pixels less again.
        QCOMPARE(d.Dlg.OuterHeight(), outer);
        QCOMPARE(d.Dlg.size(), QSize(435, outer - PropertyDialog::FrameHeight));
        QCOMPARE(d.Dlg.minimumSize(), d.Dlg.maximumSize());
        QCOMPARE(d.Dlg.FieldsFrame->height(), outer - PropertyDialog::FrameHeight - 3);
        QCOMPARE(QApplication::focusWidget(), d.Control(controls.at(0)));
        // Skipped for type 7, whose only control is the OK button.
        for (int i = 0; i < shown.size() && controls.at(0) != u"OkButton"_s; ++i)
            QCOMPARE(d.Shown(d.Control(controls.at(i))), shown.at(i));

        // Only the editor that fits is visible.
        for (const char *name : {"ValueEdit", "BooleanBox", "HexEdit", "FirstCornerXEdit", "ColourEdit0"}) {
            const QString n = QLatin1String(name);
            QCOMPARE(d.Control(n)->isVisible(), controls.contains(n));
        }
        QCOMPARE(d.Dlg.ValueEdit->isReadOnly(), type == 11);
        QVERIFY(d.Ui.Log.isEmpty());
    }

    // A label sits beside its field with its text centred on the field's
    // text, whatever the font's height.
    void labelsBesideFields_data()
    {
        // Each row names a type to open, and a label with the field it belongs to.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::newRow("Name") << 3 << u"NameLabel"_s << u"NameEdit"_s;
        QTest::newRow("Value, edit field") << 3 << u"ValueLabel"_s << u"ValueEdit"_s;
        QTest::newRow("Value, list") << 1 << u"ValueLabel"_s << u"BooleanBox"_s;
        QTest::newRow("Value, hex field") << 2 << u"ValueLabel"_s << u"HexEdit"_s;
        QTest::newRow("C: row 1") << 5 << u"ColourLabel0"_s << u"ColourEdit0"_s;
        QTest::newRow("C: row 2") << 5 << u"ColourLabel4"_s << u"ColourEdit4"_s;
        QTest::newRow("C: row 3") << 5 << u"ColourLabel8"_s << u"ColourEdit8"_s;
        QTest::newRow("K: row 1") << 5 << u"ColourLabel3"_s << u"ColourEdit3"_s;
    }
    void labelsBesideFields()
    {
        QFETCH(int, type);
        QFETCH(QString, label);
        QFETCH(QString, field);
        Dialog d;
        // The same twelve bytes are given to every type; this test looks only at positions.
        QVERIFY(d.Open(type, Counting(12)));
        auto *l = d.Control<QLabel>(label);
        QWidget *f = d.Control(field);
        QVERIFY(l && f);
        QVERIFY(l->isVisible() && f->isVisible());
        // Both rectangles are mapped into the dialog, so label and field compare in one coordinate
        // system even if their parents differ.
        const QRect lr(l->mapTo(&d.Dlg, QPoint(0, 0)), l->size());
        const QRect fr(f->mapTo(&d.Dlg, QPoint(0, 0)), f->size());
        QVERIFY2(qAbs(lr.center().y() - fr.center().y()) <= 2,
                 qPrintable(u"label centre %1, field centre %2"_s.arg(lr.center().y()).arg(fr.center().y())));
        // The whole text shows, left of the field.
        QVERIFY(l->height() >= l->sizeHint().height());
        QVERIFY(lr.left() + l->sizeHint().width() <= fr.left());
    }

    // A name longer than the field shows from its start.
    void longNameShowsStart()
    {
        Dialog d;
        // 224 characters: the field can show only its start, which the test checks is what it
        // shows.
        const QByteArray name = "start_of_a_long_name" + QByteArray(200, 'n') + "_end";
        QVERIFY(d.Open(3, Hex("00000001"), name));
        QLineEdit *f = d.Dlg.NameEdit;
        QCOMPARE(f->text(), QString::fromLatin1(name));
        QCOMPARE(f->cursorPosition(), 0);
        // Not scrolled: the cursor before the first character is at the field's left edge.
        const int cursorLeft = f->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        QVERIFY2(cursorLeft < 8, qPrintable(QString::number(cursorLeft)));
    }

    // Entries typed into a field and committed with Enter: accepted ones are
    // stored, refused ones give their message and keep the focus.
    void entries_data()
    {
        // field is the control to enter into and entry the text. An empty message means accepted
        // with the bytes in stored; otherwise the value must stay as it was.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<QByteArray>("stored");

        const QByteArray rect = Hex("0000000A"
                                    "00000014"
                                    "0000012C"
                                    "FFFFFFFF");
        const QByteArray colour = Hex("0080FF10"
                                      "01020304"
                                      "FFFFFFFF");
        // Choosing TRUE from byte 02 stores 01, so only 00 and 01 are ever written.
        QTest::newRow("1 FALSE") << 1 << Hex("01") << u"BooleanBox"_s << u"FALSE"_s << QString() << Hex("00");
        QTest::newRow("1 TRUE") << 1 << Hex("00") << u"BooleanBox"_s << u"TRUE"_s << QString() << Hex("01");
        QTest::newRow("1 TRUE from 02") << 1 << Hex("02") << u"BooleanBox"_s << u"TRUE"_s << QString() << Hex("01");
        QTest::newRow("2 typed lower case")
            << 2 << Hex("0A1B2C3D") << u"HexEdit"_s << u"ff0a0b0c"_s << QString() << Hex("FF0A0B0C");
        QTest::newRow("3 -1") << 3 << Hex("0000002A") << u"ValueEdit"_s << u"-1"_s << QString() << Hex("FFFFFFFF");
        QTest::newRow("3 max") << 3 << Hex("0000002A") << u"ValueEdit"_s << u"2147483647"_s << QString()
                               << Hex("7FFFFFFF");
        QTest::newRow("3 min") << 3 << Hex("0000002A") << u"ValueEdit"_s << u"-2147483648"_s << QString()
                               << Hex("80000000");
        // A leading $ reads hex: $10 stores 16, that is 00000010.
        QTest::newRow("3 hex") << 3 << Hex("0000002A") << u"ValueEdit"_s << u"$10"_s << QString() << Hex("00000010");
        // A leading blank is accepted, while a trailing blank, an empty entry, letters and
        // 2147483648 (one past the maximum) are refused with the range message.
        QTest::newRow("3 leading blank") << 3 << Hex("0000002A") << u"ValueEdit"_s << u" 7"_s << QString()
                                         << Hex("00000007");
        QTest::newRow("3 too big") << 3 << Hex("0000002A") << u"ValueEdit"_s << u"2147483648"_s << IntMessage
                                   << QByteArray();
        QTest::newRow("3 letters") << 3 << Hex("0000002A") << u"ValueEdit"_s << u"abc"_s << IntMessage << QByteArray();
        QTest::newRow("3 empty") << 3 << Hex("0000002A") << u"ValueEdit"_s << QString() << IntMessage << QByteArray();
        QTest::newRow("3 trailing blank")
            << 3 << Hex("0000002A") << u"ValueEdit"_s << u"12 "_s << IntMessage << QByteArray();
        QTest::newRow("4 emptied") << 4 << QByteArray("old") << u"ValueEdit"_s << QString() << QString()
                                   << QByteArray("");
        QTest::newRow("8 text") << 8 << QByteArray("old") << u"ValueEdit"_s << u"new name"_s << QString()
                                << QByteArray("new name");
        QTest::newRow("26 digits") << 26 << QByteArray("old") << u"ValueEdit"_s << u"abc"_s << QString()
                                   << QByteArray("abc");
        // 300 is out of a byte's 0 to 255 range. Accepted entries replace exactly one byte: field
        // 0 the first, field 11 the last.
        QTest::newRow("5 300") << 5 << colour << u"ColourEdit1"_s << u"300"_s << ColourMessage << QByteArray();
        QTest::newRow("5 255") << 5 << colour << u"ColourEdit0"_s << u"255"_s << QString()
                               << Hex("FF80FF10"
                                      "01020304"
                                      "FFFFFFFF");
        QTest::newRow("5 last") << 5 << colour << u"ColourEdit11"_s << u"7"_s << QString()
                                << Hex("0080FF10"
                                       "01020304"
                                       "FFFFFF07");
        QTest::newRow("5 blank between digits")
            << 5 << colour << u"ColourEdit5"_s << u"1 5"_s << GapMessage(u"1 5"_s) << QByteArray();
        // Trailing blanks in a colour field are accepted and stored as the number before them: "7
        // " gives 07.
        QTest::newRow("5 trailing blanks") << 5 << colour << u"ColourEdit0"_s << u"7  "_s << QString()
                                           << Hex("0780FF10"
                                                  "01020304"
                                                  "FFFFFFFF");
        QTest::newRow("14 letter") << 14 << rect << u"SecondCornerXEdit"_s << u"x"_s << IntMessage << QByteArray();
        // A negative corner is stored as a 32-bit two's complement number: -7 gives FFFFFFF9.
        QTest::newRow("14 negative") << 14 << rect << u"SecondCornerYEdit"_s << u"-7"_s << QString()
                                     << Hex("0000000A"
                                            "00000014"
                                            "0000012C"
                                            "FFFFFFF9");
        // The read-only esbin field refuses Enter with the integer message and keeps its bytes.
        QTest::newRow("11 esbin") << 11 << QByteArray("abc") << u"ValueEdit"_s << QString() << IntMessage
                                  << QByteArray();
    }
    void entries()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(QString, field);
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(QByteArray, stored);
        Dialog d;
        QVERIFY(d.Open(type, value));
        QWidget *w = d.Control(field);
        // A list is set by choosing the entry's text, and a line edit by typing it.
        if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->setCurrentIndex(combo->findText(entry));
        else
            d.Type(qobject_cast<QLineEdit *>(w), entry);
        // Enter is sent to the field itself, which runs its check and then the commit.
        QTest::keyClick(w, Qt::Key_Return);

        if (message.isEmpty()) {
            QVERIFY(d.Ui.Log.isEmpty());
            QVERIFY(!d.Dlg.isVisible());
            QVERIFY(d.Committed);
            QCOMPARE(d.Rec.Value, stored);
        } else {
            QVERIFY2(d.Refused(message), qPrintable(d.Ui.Log.join(u" | "_s)));
            QVERIFY(d.Dlg.isVisible());
            QCOMPARE(QApplication::focusWidget(), w);
            // CheckFailed separates a refusal by the dialog's check from the mask field's own
            // refusal (see hexNeverShort).
            QVERIFY(d.Dlg.CheckFailed());
            QVERIFY(!d.Committed);
            QCOMPARE(d.Rec.Value, value);
        }
    }

    // Tabbing away from a refused entry brings the focus back; moving it to
    // Cancel checks nothing, and Cancel closes with nothing changed.
    void towardCancel_data()
    {
        // Entries that leaving the field refuses. The colour blanks and the short hex entry are
        // refused by the mask field (MaskMessage), the others by range or gap checks.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("rectangle") << 14
                                   << Hex("0000000A"
                                          "00000014"
                                          "0000012C"
                                          "FFFFFFFF")
                                   << u"FirstCornerXEdit"_s << u"x"_s << IntMessage;
        QTest::newRow("integer") << 3 << Hex("0000002A") << u"ValueEdit"_s << u"1x"_s << IntMessage;
        QTest::newRow("colour") << 5 << Counting(12) << u"ColourEdit2"_s << u"999"_s << ColourMessage;
        QTest::newRow("colour with a gap") << 5 << Counting(12) << u"ColourEdit6"_s << u"1 2"_s << GapMessage(u"1 2"_s);
        QTest::newRow("colour emptied") << 5 << Counting(12) << u"ColourEdit1"_s << QString() << MaskMessage;
        QTest::newRow("colour blank only") << 5 << Counting(12) << u"ColourEdit3"_s << u" "_s << MaskMessage;
        QTest::newRow("colour first digit blank") << 5 << Counting(12) << u"ColourEdit0"_s << u" 5"_s << MaskMessage;
        QTest::newRow("hex digit missing") << 2 << Hex("0A1B2C3D") << u"HexEdit"_s << u"0a1b2c3"_s << MaskMessage;
    }
    void towardCancel()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(QString, field);
        QFETCH(QString, entry);
        QFETCH(QString, message);
        Dialog d;
        QVERIFY(d.Open(type, value));
        auto *w = d.Control<QLineEdit>(field);
        d.Type(w, entry);
        // Only an entry with a blank between characters takes this path. The mask field must keep
        // that blank as an unfilled position, so EditText reads exactly as typed, "1 2".
        if (entry.trimmed().contains(QLatin1Char(' ')))  // a gap: skip the middle position
            QCOMPARE(qobject_cast<TMaskEdit *>(w)->EditText(), entry);

        // Tab away triggers the check. The refusal puts the focus back on the field.
        QTest::keyClick(w, Qt::Key_Tab);
        QVERIFY2(d.Refused(message), qPrintable(d.Ui.Log.join(u" | "_s)));
        QCOMPARE(QApplication::focusWidget(), w);

        // With the log cleared, moving the focus to Cancel and clicking it must log nothing and
        // leave the value alone.
        d.Ui.Clear();
        d.Dlg.CancelButton->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), d.Dlg.CancelButton);
        QVERIFY(d.Ui.Log.isEmpty());
        QTest::mouseClick(d.Dlg.CancelButton, Qt::LeftButton);
        QVERIFY(!d.Dlg.isVisible());
        QVERIFY(d.Ui.Log.isEmpty());
        QCOMPARE(d.Rec.Value, value);
        QVERIFY(!d.Committed);
    }

    // An entry whose check was skipped (the focus went toward Cancel) reaches
    // OK: OK refuses it with the field's message and changes nothing, so no
    // value is ever stored short or converted half.
    void commitRefusesUnchecked_data() { towardCancel_data(); }
    // The same entries as towardCancel, reaching OK with the check skipped.
    void commitRefusesUnchecked()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(QString, field);
        QFETCH(QString, entry);
        QFETCH(QString, message);
        Dialog d;
        QVERIFY(d.Open(type, value));
        auto *w = d.Control<QLineEdit>(field);
        d.Type(w, entry);
        // The focus moves to Cancel first, which checks nothing (towardCancel shows this), so the
        // entry arrives at OK unchecked.
        d.Dlg.CancelButton->setFocus(Qt::TabFocusReason);
        QVERIFY(d.Ui.Log.isEmpty());

        // OK runs the skipped check, refuses with the same message, and puts the focus back on the
        // field.
        QTest::mouseClick(d.Dlg.OkButton, Qt::LeftButton);
        QVERIFY2(d.Refused(message), qPrintable(d.Ui.Log.join(u" | "_s)));
        QVERIFY(d.Dlg.isVisible());
        QCOMPARE(QApplication::focusWidget(), w);
        QCOMPARE(d.Rec.Value, value);
        QVERIFY(!d.Committed);
    }

    // Hex entries with unfilled positions, refused at the field and again at
    // OK, for every hex type; the value keeps its size.
    void hexNeverShort_data()
    {
        // The three hex types, with 4, 20 and 48 bytes.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("2") << 2 << Hex("0A1B2C3D");
        QTest::newRow("6") << 6 << Counting(20);
        QTest::newRow("13") << 13 << Counting(48, 7);
    }
    void hexNeverShort()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        Dialog d;
        QVERIFY(d.Open(type, value));
        TMaskEdit *f = d.Dlg.HexEdit;
        // end(false) puts the cursor after the last digit without selecting. Backspace then blanks
        // that digit, so for 4 bytes EditText has 7 digits instead of 8.
        f->end(false);
        QTest::keyClick(f, Qt::Key_Backspace);  // blanks the last digit
        QCOMPARE(f->EditText().size(), value.size() * 2 - 1);

        QTest::keyClick(f, Qt::Key_Return);
        QVERIFY(d.Refused(MaskMessage));
        // The mask field refused the entry itself, so the dialog's CheckFailed stays false.
        QVERIFY(!d.Dlg.CheckFailed());  // the field's own refusal
        QVERIFY(d.Dlg.isVisible());
        QCOMPARE(QApplication::focusWidget(), f);

        // The inner gap: a digit blanked in the middle.
        d.Ui.Clear();
        // All digits are restored before the second case, so only the digit blanked next is
        // missing.
        f->SetEditText(QString::fromLatin1(value.toHex().toUpper()));
        // On the display "0A 1B ..." position 4 is before B, so Backspace blanks the 1 (as
        // keyFilter shows: "FA  B").
        f->setCursorPosition(4);
        QTest::keyClick(f, Qt::Key_Backspace);
        // Moving the focus to Cancel skips the field's refusal on leaving, so the gap reaches OK,
        // which must refuse it and leave the value unchanged.
        d.Dlg.CancelButton->setFocus(Qt::TabFocusReason);
        d.Dlg.OkButton->click();
        QVERIFY(d.Refused(MaskMessage));
        QCOMPARE(QApplication::focusWidget(), f);
        QCOMPARE(d.Rec.Value, value);
        QVERIFY(!d.Committed);
    }

    // The hex key filter: refused characters beep, lower case shows upper
    // case, Backspace blanks a position without a beep.
    void keyFilter()
    {
        Dialog d;
        QVERIFY(d.Open(2, Hex("0A1B2C3D")));
        TMaskEdit *f = d.Dlg.HexEdit;
        f->setCursorPosition(0);
        // Each refused character leaves the text as it was and beeps, six default beeps in all.
        for (const QString &key : {u"g"_s, u"G"_s, u"z"_s, u"-"_s, u" "_s, u"*"_s}) {
            QTest::keyClicks(f, key);
            QCOMPARE(f->displayText(), u"0A 1B 2C 3D"_s);
        }
        QCOMPARE(d.Ui.Beeps, QList<TBeep>(6, TBeep::Default));
        // Typed at position 0, f overwrites the first digit and shows in upper case: 0A becomes
        // FA.
        QTest::keyClicks(f, u"f"_s);
        QCOMPARE(f->displayText(), u"FA 1B 2C 3D"_s);
        f->setCursorPosition(4);
        // Backspace blanks the 1 without a beep, so the count stays 6. The next key fills that
        // blank, giving FAEB2C3D.
        QTest::keyClick(f, Qt::Key_Backspace);
        QCOMPARE(f->displayText(), u"FA  B 2C 3D"_s);
        QCOMPARE(d.Ui.Beeps.size(), 6);
        QTest::keyClicks(f, u"e"_s);
        QCOMPARE(f->EditText(), u"FAEB2C3D"_s);
        // Enter stores the four bytes FA EB 2C 3D and commits.
        QTest::keyClick(f, Qt::Key_Return);
        QCOMPARE(d.Rec.Value, Hex("FAEB2C3D"));
        QVERIFY(d.Committed);
    }

    // Cancel, Esc and the close box change nothing, after a valid change.
    void cancelPaths_data()
    {
        // 0 clicks Cancel, 1 presses Esc in the field, and 2 closes the window as its close box
        // does.
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void cancelPaths()
    {
        QFETCH(int, how);
        Dialog d;
        QVERIFY(d.Open(3, Hex("0000002A")));
        // The refusable entry shows that none of these ways runs a check: no message and no
        // commit.
        d.Type(d.Dlg.ValueEdit, u"abc"_s);  // would be refused if checked
        if (how == 0)
            QTest::mouseClick(d.Dlg.CancelButton, Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(d.Dlg.ValueEdit, Qt::Key_Escape);
        else
            QVERIFY(d.Dlg.close());
        QVERIFY(!d.Dlg.isVisible());
        QVERIFY(d.Ui.Log.isEmpty());
        QCOMPARE(d.Rec.Value, Hex("0000002A"));
        QVERIFY(!d.Committed);
    }

    // OK with nothing changed: the commit is told and every Value stays byte
    // for byte, including values the dialog cannot edit.
    void okUnchanged_data()
    {
        // One row per type, covering values the dialog cannot edit. Type 0 has an 11-byte name
        // with zero bytes in it. nested gives the record a block of children.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("nested");
        QTest::newRow("1 TRUE") << 1 << QByteArray("b") << Hex("01") << false;
        QTest::newRow("1 byte 02, nothing chosen") << 1 << QByteArray("b") << Hex("02") << false;
        QTest::newRow("2") << 2 << QByteArray("h") << Hex("0A1B2C3D") << false;
        QTest::newRow("3") << 3 << QByteArray("i") << Hex("80000000") << false;
        QTest::newRow("4 empty") << 4 << QByteArray("s") << QByteArray("") << false;
        // All 256 byte values must survive a pass through the string field unchanged.
        QTest::newRow("4 every byte") << 4 << QByteArray("s") << Counting(256) << false;
        QTest::newRow("9 starts with <") << 9 << QByteArray("s") << QByteArray("<odd") << false;
        QTest::newRow("26 long") << 26 << QByteArray("s") << QByteArray(40000, 'q') << false;
        QTest::newRow("5") << 5 << QByteArray("c") << Counting(12, 250) << false;
        QTest::newRow("6") << 6 << QByteArray("w") << Counting(20, 0xE0) << false;
        QTest::newRow("13") << 13 << QByteArray("w") << Counting(48, 0x30) << false;
        QTest::newRow("14") << 14 << QByteArray("r")
                            << Hex("80000000"
                                   "7FFFFFFF"
                                   "00000000"
                                   "FFFFFFFF")
                            << false;
        QTest::newRow("7 no editor") << 7 << QByteArray("x") << QByteArray() << false;
        // The explicit length keeps the zero bytes inside the name: eight characters, a zero, "2"
        // and a zero make 11.
        QTest::newRow("0 block record") << 0
                                        << QByteArray("<entity>\0"
                                                      "2\0",
                                                      11)
                                        << QByteArray("payload") << false;
        QTest::newRow("4 holding a block") << 4 << QByteArray("n") << QByteArray() << true;
    }
    void okUnchanged()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(bool, nested);
        Dialog d;
        // The children are set before Open so the dialog opens with them; the field is then
        // read-only.
        if (nested) {
            d.Rec.Children = std::make_unique<TKIVArr>();
            d.Rec.Children->emplace_back();
        }
        QVERIFY(d.Open(type, value, name));
        if (nested)
            QVERIFY(d.Dlg.ValueEdit->isReadOnly());
        QTest::mouseClick(d.Dlg.OkButton, Qt::LeftButton);
        QVERIFY2(d.Ui.Log.isEmpty(), qPrintable(d.Ui.Log.join(u" | "_s)));
        QVERIFY(!d.Dlg.isVisible());
        QVERIFY(d.Committed);
        // OK with no change must store the exact bytes and keep the children.
        QCOMPARE(d.Rec.Value, value);
        QCOMPARE(d.Rec.Children != nullptr, nested);
    }

    // esbin reached without its check (the focus came from Cancel): OK
    // closes and keeps the value.
    void esbinWithoutCheck()
    {
        // Two raw bytes, which the empty esbin field could not reproduce if OK stored what the
        // field shows.
        Dialog d;
        QVERIFY(d.Open(11, QByteArray("\x01\x02", 2)));
        // Putting the focus on Cancel first means no check ran on the esbin field before OK.
        d.Dlg.CancelButton->setFocus(Qt::TabFocusReason);
        d.Dlg.OkButton->click();
        QVERIFY(d.Ui.Log.isEmpty());
        QVERIFY(!d.Dlg.isVisible());
        QVERIFY(d.Committed);
        QCOMPARE(d.Rec.Value, QByteArray("\x01\x02", 2));
    }

    // A window that is not active gets no focus events: OK still runs the
    // focused field's check (esbin shows it: its commit alone accepts).
    void inactiveWindowStillChecks_data()
    {
        // entry is typed into ValueEdit. For esbin it is empty, which only presses Backspace on
        // the read-only field.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("entry");
        QTest::newRow("3") << 3 << Hex("0000002A") << u"abc"_s;
        QTest::newRow("11 esbin") << 11 << QByteArray("abc") << QString();
    }
    void inactiveWindowStillChecks()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(QString, entry);
        Dialog d;
        QVERIFY(d.Open(type, value));
        // Hiding and showing again leaves the dialog inactive on platforms that do not activate it
        // again, so no focus events reach the field.
        d.Dlg.hide();
        d.Dlg.show();  // shown again, this platform does not activate it
        if (d.Dlg.isActiveWindow())
            QSKIP("the platform activated the window again");
        d.Type(d.Dlg.ValueEdit, entry);
        // The dialog's own focus widget is used, because QApplication's focus widget is not the
        // field while the window is inactive.
        QCOMPARE(d.Dlg.focusWidget(), d.Dlg.ValueEdit);
        d.Dlg.OkButton->click();
        // Both rows are refused by OK with the integer message, so the check ran without any focus
        // change.
        QVERIFY(d.Refused(IntMessage));
        QVERIFY(d.Dlg.isVisible());
        QCOMPARE(d.Dlg.focusWidget(), d.Dlg.ValueEdit);
        QCOMPARE(d.Rec.Value, value);
        QVERIFY(!d.Committed);
    }

    // With the real message box: after it closes, the focus is back on the
    // refused field, so the next OK checks it again.
    void realMessageBox()
    {
        Dialog d;
        // The real message boxes replace the recording UI until the end of the test.
        QtPlatformUi qt;
        SetPlatformUi(&qt);
        QStringList shown;
        QTimer closer;
        closer.setInterval(20);
        // Every 20 ms, any modal message box that is open is recorded by its text and accepted, so
        // the modal loops end on their own.
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown.append(box->text());
                box->accept();
            }
        });
        closer.start();
        QVERIFY(d.Open(3, Hex("0000002A")));
        d.Type(d.Dlg.ValueEdit, u"abc"_s);
        // Tab shows the first box. Once it closes, QTRY_COMPARE waits for the focus to come back
        // to the field.
        QTest::keyClick(d.Dlg.ValueEdit, Qt::Key_Tab);
        QCOMPARE(shown, QStringList{IntMessage});
        QTRY_COMPARE(QApplication::focusWidget(), d.Dlg.ValueEdit);
        // OK checks the still-wrong entry again: a second box, and the value unchanged.
        d.Dlg.OkButton->click();
        QCOMPARE(shown.size(), 2);
        QVERIFY(d.Dlg.isVisible());
        QCOMPARE(d.Rec.Value, Hex("0000002A"));
        // After a valid entry, OK shows no third box and stores 5 as 00000005.
        d.Type(d.Dlg.ValueEdit, u"5"_s);
        d.Dlg.OkButton->click();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(d.Rec.Value, Hex("00000005"));
        // The recording UI is installed again so later tests log into it.
        SetPlatformUi(&d.Ui);
    }

    // Changed strings: the zero-byte symbols stand for zero bytes; text
    // without a Windows-1252 byte and text beginning with "<" are refused.
    void strings_data()
    {
        // typed is inserted at the end or replaces everything. message is part of the expected
        // refusal text, and stored the bytes kept on acceptance.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("typed");  // inserted at the end
        QTest::addColumn<bool>("replace");  // replaces the whole text instead
        QTest::addColumn<QString>("message");  // part of the refusal; empty: accepted
        QTest::addColumn<QByteArray>("stored");
        // The zero byte and the 81 byte come back unchanged when text is appended, so the round
        // trip keeps bytes that are not plain text.
        QTest::newRow("zero bytes kept") << QByteArray("a\0b\x81", 4) << u"c"_s << false << QString()
                                         << QByteArray("a\0b\x81"
                                                       "c",
                                                       5);
        QTest::newRow("euro") << QByteArray("x") << u"\u20AC\u2013"_s << false << QString() << QByteArray("x\x80\x96");
        // Typing U+2400 stores a zero byte, the reverse of how opening shows one.
        QTest::newRow("zero symbol typed")
            << QByteArray("x") << u"\u2400"_s << false << QString() << QByteArray("x\0", 2);
        QTest::newRow("long appended") << QByteArray(40000, 'q') << u"z"_s << false << QString()
                                       << QByteArray(40000, 'q') + "z";
        // U+03A9 has no Windows-1252 byte, and the refusal names it by its code.
        QTest::newRow("no 1252 byte") << QByteArray("x") << u"\u03A9"_s << false << u"U+03A9"_s << QByteArray();
        QTest::newRow("begins with <") << QByteArray("x") << u"<esh>"_s << true << u"\"<\""_s << QByteArray();
    }
    void strings()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, typed);
        QFETCH(bool, replace);
        QFETCH(QString, message);
        QFETCH(QByteArray, stored);
        Dialog d;
        QVERIFY(d.Open(4, value));
        QLineEdit *f = d.Dlg.ValueEdit;
        // selectAll makes insert replace the text. end(false) puts the cursor at the end without a
        // selection, so insert appends.
        if (replace)
            f->selectAll();
        else
            f->end(false);
        // insert puts the text in directly, not as keystrokes, so characters with no key can be
        // entered.
        f->insert(typed);
        QTest::keyClick(f, Qt::Key_Return);
        if (message.isEmpty()) {
            QVERIFY(d.Ui.Log.isEmpty());
            QCOMPARE(d.Rec.Value, stored);
            QVERIFY(d.Committed);
        } else {
            QCOMPARE(d.Ui.Messages.size(), 1);
            QVERIFY2(d.Ui.Messages.at(0).Text.contains(message), qPrintable(d.Ui.Messages.at(0).Text));
            QCOMPARE(d.Ui.Messages.at(0).Type, TMsgDlgType::mtError);
            QVERIFY(d.Dlg.isVisible());
            QCOMPARE(QApplication::focusWidget(), f);
            QCOMPARE(d.Rec.Value, value);
            QVERIFY(!d.Committed);
        }
    }

    // Tab order through the editors and the buttons.
    void tabOrder_data()
    {
        // order lists the focus owners from the opening focus onwards, one Tab apart.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("order");
        QStringList colours;
        for (int i = 0; i < 12; ++i)
            colours.append(u"ColourEdit%1"_s.arg(i));
        QTest::newRow("5") << 5 << Counting(12) << colours + QStringList{u"OkButton"_s, u"CancelButton"_s};
        QTest::newRow("14") << 14 << Counting(16)
                            << QStringList{u"FirstCornerXEdit"_s,  u"FirstCornerYEdit"_s, u"SecondCornerXEdit"_s,
                                           u"SecondCornerYEdit"_s, u"OkButton"_s,         u"CancelButton"_s};
        // For type 3, Tab from Cancel wraps back to the value field.
        QTest::newRow("3") << 3 << Counting(4)
                           << QStringList{u"ValueEdit"_s, u"OkButton"_s, u"CancelButton"_s, u"ValueEdit"_s};
    }
    void tabOrder()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(QStringList, order);
        Dialog d;
        QVERIFY(d.Open(type, value));
        for (qsizetype i = 0; i < order.size(); ++i) {
            // The loop also presses Tab after the last name; only the names up to there are
            // checked.
            QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Tabbing away from unchanged valid values raises no refusal.
        QVERIFY(d.Ui.Log.isEmpty());
    }

    // The frame: a close box and no other title bar buttons.
    void frame()
    {
        // A dialog that was never prepared or shown: the flags, position and default button hold
        // from construction.
        PropertyDialog dlg;
        const Qt::WindowFlags f = dlg.windowFlags();
        QVERIFY(f & Qt::WindowCloseButtonHint);
        QVERIFY(!(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(dlg.pos(), QPoint(168, 220));
        // OK is the default button, which is what Enter activates in fields that do not take it
        // themselves.
        QVERIFY(dlg.OkButton->isDefault());
    }
};

KIVEE_GUI_TEST_MAIN(TestEditWin)
#include "tst_editwin.moc"
