// Every fact the program derives from a property's type code, side by side for
// the codes -3 to 30: the value class and size the reader and writer go by,
// the name the views show, the editor the edit dialog opens, and whether OK
// may store a value. A code handled one way in one place and another way
// elsewhere shows up as a row that cannot pass.
#include "entity/EntityTree.h"
#include "entity/TypeCodes.h"
#include "platform/gui/MaskEdit.h"
#include "support/GuiTestMain.h"
#include "ui/PropertyDialog.h"
#include "values/HelpTable.h"
#include "values/ValueFromText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kivee;
using namespace Qt::StringLiterals;

namespace {

// The editor the dialog shows, named from its visible widgets.
QString ShownEditor(PropertyDialog &dlg)
{
    const auto shown = [](const QWidget *w) { return !w->isHidden(); };
    QStringList kinds;
    if (shown(dlg.BooleanBox))
        kinds << u"list"_s;
    if (shown(dlg.HexEdit)) {
        const QString mask = dlg.HexEdit->EditMask().section(QLatin1Char(';'), 0, 0);
        kinds << u"hex"_s + QString::number(mask.count(QLatin1Char('A')));
    }
    if (shown(dlg.ColourFrame))
        kinds << u"colours"_s;
    if (shown(dlg.SecondCornerFrame) || shown(dlg.FirstCornerFrame))
        kinds << u"rectangle"_s;
    if (shown(dlg.ValueEdit)) {
        // The value 00 00 00 2A reads 42 as a number and as control bytes
        // and "*" as text.
        if (dlg.ValueEdit->isReadOnly())
            kinds << (dlg.ValueEdit->text().isEmpty() ? u"locked"_s : u"locked-with-text"_s);
        else
            kinds << (dlg.ValueEdit->text() == u"42"_s ? u"decimal"_s : u"text"_s);
    }
    if (kinds.isEmpty())
        kinds << (dlg.ActiveControl() == dlg.OkButton ? u"none"_s : u"none-without-ok-focus"_s);
    return kinds.join(QLatin1Char('+'));
}

// The editor the type table names, in the words ShownEditor uses.
QString TableEditor(const TypeFacts &facts)
{
    switch (facts.Editor) {
    case EditorKind::None:
        return u"none"_s;
    case EditorKind::TrueFalseList:
        return u"list"_s;
    case EditorKind::Decimal:
        return u"decimal"_s;
    case EditorKind::Text:
        return u"text"_s;
    case EditorKind::Hex:
        return u"hex"_s + QString::number(facts.HexDigits);
    case EditorKind::ColourGrid:
        return u"colours"_s;
    case EditorKind::Rectangle:
        return u"rectangle"_s;
    case EditorKind::LockedText:
        return u"locked"_s;
    }
    return u"unnamed"_s;
}

}  // namespace

class TestTypeCodes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void facts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("valueClass");
        QTest::addColumn<int>("fixedSize");
        QTest::addColumn<int>("hexDigits");
        QTest::addColumn<bool>("canCommit");
        QTest::addColumn<bool>("isString");
        QTest::addColumn<QString>("typeName");  // empty: the code has none
        QTest::addColumn<QString>("editor");

        constexpr int None = int(ValueClass::None);
        constexpr int One = int(ValueClass::OneByte);
        constexpr int Packed = int(ValueClass::Packed);
        constexpr int Str = int(ValueClass::CountedString);
        const auto row = [](int code, int cls, int size, int hex, bool commit, bool str, const char *name,
                            const char *editor) {
            QTest::addRow("%d", code) << code << cls << size << hex << commit << str << QString::fromLatin1(name)
                                      << QString::fromLatin1(editor);
        };
        for (int code = -3; code <= 0; ++code)
            row(code, None, 0, 0, false, false, "", "none");
        row(1, One, 1, 0, true, false, "Boolean", "list");
        row(2, Packed, 4, 8, true, false, "Unknown", "hex8");
        row(3, Packed, 4, 0, true, false, "Integer", "decimal");
        row(4, Str, 0, 0, true, true, "Custom string", "text");
        row(5, Packed, 12, 0, true, false, "Color", "colours");
        row(6, Packed, 20, 40, true, false, "Unknown", "hex40");
        row(7, None, 0, 0, false, false, "Unknown", "none");
        row(8, Str, 0, 0, true, true, "Path to sprite", "text");
        row(9, Str, 0, 0, true, true, "Pre-defined string", "text");
        row(10, None, 0, 0, false, false, "Unknown", "none");
        row(11, Str, 0, 0, false, false, "esbin", "locked");
        row(12, None, 0, 0, false, false, "Unknown", "none");
        row(13, Packed, 48, 96, true, false, "Unknown", "hex96");
        row(14, Packed, 16, 0, true, false, "ImageRect", "rectangle");
        row(15, None, 0, 0, false, false, "Unknown", "none");
        for (int code = 16; code <= 25; ++code)
            row(code, None, 0, 0, false, false, "", "none");
        row(26, Str, 0, 0, true, true, "Path to wav file", "text");
        for (int code = 27; code <= 30; ++code)
            row(code, None, 0, 0, false, false, "", "none");
    }

    void facts()
    {
        QFETCH(int, code);
        QFETCH(int, valueClass);
        QFETCH(int, fixedSize);
        QFETCH(int, hexDigits);
        QFETCH(bool, canCommit);
        QFETCH(bool, isString);
        QFETCH(QString, typeName);
        QFETCH(QString, editor);

        QCOMPARE(int(ClassOf(code)), valueClass);
        QCOMPARE(FixedValueSize(code), fixedSize);
        QCOMPARE(HexDigitCount(code), hexDigits);
        QCOMPARE(IsStringType(code), isString);

        const std::optional<QString> name = TypeName(code);
        QCOMPARE(name.has_value(), !typeName.isEmpty());
        QCOMPARE(name.value_or(QString()), typeName);

        // A plain property record: no nested block below it.
        TKIVRec rec;
        rec.Name = "prop";
        rec.ValueType = code;
        rec.Value = BytesFromWord(42);
        QCOMPARE(CanCommit(rec), canCommit);

        PropertyDialog dlg;
        dlg.PrepareEditor(&rec, u"prop"_s);
        QCOMPARE(ShownEditor(dlg), editor);
        QCOMPARE(TableEditor(FactsOf(code)), editor);
    }
};

KIVEE_GUI_TEST_MAIN(TestTypeCodes)
#include "tst_typecodes.moc"
