// Pictures of values: a colour value's swatch in the list, the edit
// dialog's swatch per colour row and its Pick... button (the colour dialog
// scripted), and an image rectangle drawn to scale in its tooltip.
#include "support/GuiTestMain.h"
#include "support/RecordingPlatformUi.h"
#include "ui/PropertyDialog.h"
#include "ui/PropertyList.h"
#include "ui/ValuePictures.h"

#include "entity/TypeCodes.h"
#include "platform/gui/MaskEdit.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

namespace {

// Red, green and blue of C, M, Y, K from 0 to 255, worked out here apart
// from the program's conversion.
QColor FromCmyk(int c, int m, int y, int k)
{
    const auto part = [k](int ink) { return int(std::lround((255.0 - ink) * (255.0 - k) / 255.0)); };
    return QColor(part(c), part(m), part(y));
}

bool Near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
        && std::abs(a.blue() - b.blue()) <= 1;
}

QString Rgb(const QColor &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

TKIVRec Record(qint32 type, const QByteArray &value)
{
    TKIVRec rec;
    rec.Name = "prop";
    rec.ValueType = type;
    rec.Value = value;
    return rec;
}

QByteArray Bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

QByteArray Word(qint32 v)
{
    return BytesFromWord(v);
}

// The colour at the middle of the swatch's label.
QColor SwatchColour(const QLabel *swatch)
{
    const QImage image = swatch->pixmap().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

struct ColourDialog {
    RecordingPlatformUi Ui;
    PropertyDialog Dlg;
    TKIVRec Rec = Record(qint32(TypeCode::Colour), QByteArray(12, '\0'));

    void Open(const QByteArray &value)
    {
        Rec.Value = value;
        Dlg.PrepareEditor(&Rec, QStringLiteral("Color1"));
    }
    // The row's four entries, "C M Y K".
    QString Row(int row) const
    {
        QStringList out;
        for (int col = 0; col < 4; ++col)
            out.append(Dlg.ColourEdits[size_t(row * 4 + col)]->EditText());
        return out.join(u' ');
    }
};

}  // namespace

class TstValuePictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listSwatchShowsEachRow_data();
    void listSwatchShowsEachRow();
    void onlyColoursHaveSwatches();
    void dialogSwatchFollowsFields();
    void pickFillsTheRow();
    void imageRectTipDrawsToScale_data();
    void imageRectTipDrawsToScale();
};

void TstValuePictures::listSwatchShowsEachRow_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("cyan, black, white") << Bytes({255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0});
    QTest::newRow("mixed inks") << Bytes({0x10, 0xFF, 0x80, 0x00, 4, 3, 2, 1, 0x40, 0x80, 0xC0, 0x20});
    QTest::newRow("magenta, yellow, grey") << Bytes({0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 128});
}

// The list's decoration is a square with one band per row of the value,
// first row on the left, each in the colour its four bytes give.
void TstValuePictures::listSwatchShowsEachRow()
{
    QFETCH(QByteArray, value);
    TKIVRec rec = Record(qint32(TypeCode::Colour), value);
    TPropertyListModel model;
    model.SetRecords({&rec});
    const QVariant decoration = model.index(0, 1).data(Qt::DecorationRole);
    QVERIFY(decoration.canConvert<QPixmap>());
    const QImage image = decoration.value<QPixmap>().toImage();
    QCOMPARE(image.size(), QSize(TPropertyListModel::SwatchSide, TPropertyListModel::SwatchSide));
    for (int row = 0; row < 3; ++row) {
        const int x = 1 + (image.width() - 2) * (2 * row + 1) / 6;
        const QColor expected = FromCmyk(quint8(value[4 * row]), quint8(value[4 * row + 1]), quint8(value[4 * row + 2]),
                                         quint8(value[4 * row + 3]));
        const QColor shown = image.pixelColor(x, image.height() / 2);
        QVERIFY2(Near(shown, expected),
                 qPrintable(QStringLiteral("row %1: %2, expected %3").arg(row).arg(Rgb(shown), Rgb(expected))));
    }
    // A changed value is drawn anew.
    rec.Value = Bytes({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    model.SetValueText(0, "changed");
    const QImage black = model.index(0, 1).data(Qt::DecorationRole).value<QPixmap>().toImage();
    QCOMPARE(black.pixelColor(black.width() / 2, black.height() / 2), QColor(Qt::black));
}

void TstValuePictures::onlyColoursHaveSwatches()
{
    TKIVRec colour = Record(qint32(TypeCode::Colour), QByteArray(12, '\0'));
    TKIVRec integer = Record(qint32(TypeCode::Integer), Word(5));
    TKIVRec hex = Record(qint32(TypeCode::HexGroups5), QByteArray(20, '\x7f'));
    TPropertyListModel model;
    model.SetRecords({&colour, &integer, &hex});
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());  // the name column has none
    QVERIFY(model.index(0, 1).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.index(1, 1).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.index(2, 1).data(Qt::DecorationRole).isValid());
}

// Each row's swatch shows its fields' colour as they are typed, and hides
// with the grid; the fields' tooltip says what the row is.
void TstValuePictures::dialogSwatchFollowsFields()
{
    ColourDialog d;
    d.Open(Bytes({0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255}));
    const QColor firstThree[3] = {QColor(255, 255, 255), QColor(0, 255, 255), QColor(0, 0, 0)};
    for (int row = 0; row < 3; ++row) {
        QVERIFY(!d.Dlg.ColourSwatches[size_t(row)]->isHidden());
        QVERIFY(!d.Dlg.PickButtons[size_t(row)]->isHidden());
        QCOMPARE(SwatchColour(d.Dlg.ColourSwatches[size_t(row)]), firstThree[row]);
    }
    QVERIFY(d.Dlg.ColourEdits[4]->toolTip().startsWith(QStringLiteral("Colour 2 of 3")));

    // Typing into a field of the first row: magenta.
    d.Dlg.ColourEdits[1]->SetEditText(QStringLiteral("255"));
    QCOMPARE(SwatchColour(d.Dlg.ColourSwatches[0]), QColor(255, 0, 255));
    // An entry the check will refuse shows as its nearest colour; the others stay.
    d.Dlg.ColourEdits[3]->SetEditText(QStringLiteral("300"));
    QCOMPARE(SwatchColour(d.Dlg.ColourSwatches[0]), QColor(0, 0, 0));
    QCOMPARE(SwatchColour(d.Dlg.ColourSwatches[1]), QColor(0, 255, 255));

    // Another type: the colour pictures go with the grid.
    TKIVRec integer = Record(qint32(TypeCode::Integer), Word(1));
    d.Dlg.PrepareEditor(&integer, QStringLiteral("n"));
    for (int row = 0; row < 3; ++row) {
        QVERIFY(d.Dlg.ColourSwatches[size_t(row)]->isHidden());
        QVERIFY(d.Dlg.PickButtons[size_t(row)]->isHidden());
    }
}

// Pick... offers the row's colour, fills the row's four fields with the
// chosen one and leaves the other rows; OK stores it; Cancel changes nothing.
void TstValuePictures::pickFillsTheRow()
{
    ColourDialog d;
    d.Open(Bytes({0, 255, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    d.Ui.ColourAnswers.push_back(std::nullopt);
    d.Dlg.PickButtons[1]->click();
    QCOMPARE(d.Ui.ColourRequests.size(), 1);
    QCOMPARE(d.Row(1), QStringLiteral("1 2 3 4"));

    TColourDialog blue;
    blue.Red = 0;
    blue.Green = 0;
    blue.Blue = 255;
    d.Ui.ColourAnswers.push_back(blue);
    d.Dlg.PickButtons[0]->click();
    QCOMPARE(d.Ui.ColourRequests.size(), 2);
    // The dialog opened on the row's colour: red.
    const TColourDialog asked = d.Ui.ColourRequests.last();
    QCOMPARE(QColor(asked.Red, asked.Green, asked.Blue), QColor(255, 0, 0));
    QCOMPARE(d.Row(0), QStringLiteral("255 255 0 0"));
    QCOMPARE(d.Row(1), QStringLiteral("1 2 3 4"));
    QCOMPARE(SwatchColour(d.Dlg.ColourSwatches[0]), QColor(0, 0, 255));

    d.Dlg.show();
    d.Dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d.Dlg));
    d.Dlg.OkClicked();
    QVERIFY(d.Ui.Messages.isEmpty());
    QCOMPARE(d.Rec.Value.toHex(' '), Bytes({255, 255, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}).toHex(' '));
}

void TstValuePictures::imageRectTipDrawsToScale_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("drawn");  // the rectangle inside the picture's margin
    QTest::newRow("wide, scaled down") << Word(10) + Word(20) + Word(330) + Word(100)
                                       << QStringLiteral("(10, 20) \u2013 (330, 100): 320 \u00d7 80") << QSize(160, 40);
    QTest::newRow("small, as it is") << Word(0) + Word(0) + Word(50) + Word(30)
                                     << QStringLiteral("(0, 0) \u2013 (50, 30): 50 \u00d7 30") << QSize(50, 30);
    QTest::newRow("corners swapped, tall")
        << Word(100) + Word(400) + Word(60) + Word(0) << QStringLiteral("(100, 400) \u2013 (60, 0): 40 \u00d7 400")
        << QSize(16, 160);
    QTest::newRow("extreme corners") << Word(std::numeric_limits<qint32>::min()) + Word(0)
            + Word(std::numeric_limits<qint32>::max()) + Word(0)
                                     << QStringLiteral("(-2147483648, 0) \u2013 (2147483647, 0): 4294967295 \u00d7 0")
                                     << QSize(160, 1);
}

// The tooltip gives the corners and the size, and an inline picture of the
// rectangle scaled to fit 160 pixels, never enlarged.
void TstValuePictures::imageRectTipDrawsToScale()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, caption);
    QFETCH(QSize, drawn);
    TKIVRec rec = Record(qint32(TypeCode::ImageRect), value);
    TPropertyListModel model;
    model.SetRecords({&rec});
    const QString tip = model.index(0, 1).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(caption), qPrintable(tip.left(200)));
    const QRegularExpressionMatch png =
        QRegularExpression(QStringLiteral("<img src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\"")).match(tip);
    QVERIFY(png.hasMatch());
    const QImage picture = QImage::fromData(QByteArray::fromBase64(png.captured(1).toLatin1()), "PNG");
    QVERIFY(!picture.isNull());
    constexpr int margin = 4;
    QCOMPARE(picture.size(), drawn + QSize(2 * margin, 2 * margin));
    // Ground at the corner, the rectangle at its middle, ground again past its edge.
    const QColor ground = picture.pixelColor(0, 0);
    QVERIFY(picture.pixelColor(picture.width() / 2, picture.height() / 2) != ground);
    QCOMPARE(picture.pixelColor(margin + drawn.width(), margin + drawn.height()), ground);
    // Other types have no such tooltip.
    TKIVRec integer = Record(qint32(TypeCode::Integer), Word(1));
    model.SetRecords({&integer});
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());
}

KIVEE_GUI_TEST_MAIN(TstValuePictures)
#include "tst_valuepictures.moc"
