/*
 * A notice bar that does not block the window. The constructor lays out an information icon,
 * wrapping text and Reload and Ignore buttons, then starts hidden. ShowChange or ShowReadFailed
 * fills in the text and shows the bar. Reload hides the bar before it emits ReloadClicked; Ignore
 * only hides it.
 */
#include "DiskChangeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace kivee {

TDiskChangeBar::TDiskChangeBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DiskChangeBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The tooltip colour roles set the bar apart from the views around it.
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    auto *icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("DiskChangeText"));
    // Plain text, so a file name is shown exactly as it is spelled.
    Text->setTextFormat(Qt::PlainText);
    Text->setWordWrap(true);
    ReloadButton = new QPushButton(QStringLiteral("&Reload"), this);
    ReloadButton->setObjectName(QStringLiteral("DiskChangeReload"));
    IgnoreButton = new QPushButton(QStringLiteral("&Ignore"), this);
    IgnoreButton->setObjectName(QStringLiteral("DiskChangeIgnore"));
    // Hiding first lets a handler whose read fails call ShowReadFailed and leave the bar showing
    // again.
    connect(ReloadButton, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT ReloadClicked();
    });
    connect(IgnoreButton, &QPushButton::clicked, this, &QWidget::hide);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    row->addWidget(icon);
    row->addWidget(Text, 1);
    row->addWidget(ReloadButton);
    row->addWidget(IgnoreButton);
    // Nothing is shown until a change is reported.
    hide();
}

void TDiskChangeBar::ShowChange(const QString &fileName, bool removed)
{
    Text->setText(removed ? fileName + QStringLiteral(" has been removed from the disk by another program.")
                          : fileName + QStringLiteral(" has been changed on the disk by another program."));
    // Nothing to read again once the file is gone.
    ReloadButton->setVisible(!removed);
    show();
}

void TDiskChangeBar::ShowReadFailed(const QString &fileName, bool removed)
{
    Text->setText(fileName + QStringLiteral(" could not be read again: the document is kept as it was."));
    // When the file is gone, Ignore is the only button left.
    ReloadButton->setVisible(!removed);
    show();
}

}  // namespace kivee
