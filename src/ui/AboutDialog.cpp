/*
 * Builds the About box as a fixed-size dialog whose controls are placed by hand: a sunken frame
 * holding the program picture, the product name in large bold type, a title line, a group box of
 * wrapped credit lines stacked by a vertical layout, and a default OK button that accepts. Each
 * time it is shown it is centred on the screen and then placed over its parent. Escape is
 * swallowed, so it does not close the box.
 */
#include "AboutDialog.h"

#include "Version.h"
#include "WindowPlacement.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivee {

// A fixed-size dialog, so its controls sit at fixed places; Qt scales
// these logical pixels on high-density screens.
AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About KivEE"));
    setFixedSize(366, 311);

    IconFrame = new QFrame(this);
    IconFrame->setObjectName(QStringLiteral("IconFrame"));
    IconFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    IconFrame->setLineWidth(1);
    IconFrame->setGeometry(8, 8, 139, 297);

    // Drawn at natural size from the top-left corner and clipped by IconFrame.
    ProgramIcon = new QLabel(IconFrame);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(1, 1, 137, 301);
    ProgramIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgramIcon->setScaledContents(false);
    // Sends the frame to the bottom of the stacking order, so controls that overlap its area are
    // drawn above it.
    IconFrame->lower();

    ProductName = new QLabel(QStringLiteral("KivEE"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = font();
    big.setBold(true);
    big.setPixelSize(35);
    ProductName->setFont(big);
    ProductName->move(160, 8);
    // Sizes the label after its font is set, so it fits the 35-pixel bold text; move() fixes only
    // the top-left corner.
    ProductName->adjustSize();

    TitleLabel = new QLabel(QStringLiteral("Orv:KIV Entities Editor v1.1b"), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->move(168, 48);
    TitleLabel->adjustSize();

    CreditsBox = new QGroupBox(this);
    CreditsBox->setObjectName(QStringLiteral("CreditsBox"));
    CreditsBox->setGeometry(152, 72, 209, 201);
    auto *credits = new QVBoxLayout(CreditsBox);
    credits->setContentsMargins(10, 10, 10, 10);
    const QString lines[] = {
        QStringLiteral("Editor for the entity files (.ent) of Orv:KIV."),
        QStringLiteral("Version " KIVEE_VERSION),
        QStringLiteral("Made with Qt 6 and libjpeg."),
        QStringLiteral("Always keep a copy of a file before you change it."),
    };
    for (const QString &text : lines) {
        auto *label = new QLabel(text, CreditsBox);
        // Credits.size() is read before the append, so the first label is CreditLabel1, the second
        // CreditLabel2, and so on.
        label->setObjectName(QStringLiteral("CreditLabel%1").arg(Credits.size() + 1));
        label->setWordWrap(true);
        credits->addWidget(label);
        Credits.append(label);
    }
    // The stretch takes the spare height, keeping the credit lines at the top of the group box.
    credits->addStretch();

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(284, 280, 75, 25);
    // As the default button, OK is pressed by Enter.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::showEvent(QShowEvent *event)
{
    // This runs on every show, so the box is placed afresh each time it opens: centred first, then
    // PlaceOver with the parent, which is null when the dialog was made without one.
    CenterOnScreen(this);
    PlaceOver(this, parentWidget());
    QDialog::showEvent(event);
}

void AboutDialog::keyPressEvent(QKeyEvent *event)
{
    // No cancel button: Escape does not close the box.
    if (event->key() == Qt::Key_Escape) {
        // Accepting and returning skips QDialog::keyPressEvent, whose Escape handling would reject
        // the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kivee
