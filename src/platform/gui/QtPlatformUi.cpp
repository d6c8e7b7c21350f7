#include "QtPlatformUi.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace kivee {

namespace {

QWidget *DialogParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

bool RunFileDialog(QFileDialog &fd, TFileDialog &dlg)
{
    if (!dlg.Title.isEmpty())
        fd.setWindowTitle(dlg.Title);
    fd.setNameFilter(QtNameFilter(dlg.Filter));
    fd.setDefaultSuffix(dlg.DefaultExt);
    fd.setSizeGripEnabled(true);
    if (!dlg.FileName.isEmpty())
        fd.selectFile(dlg.FileName);
    if (fd.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = fd.selectedFiles();
    if (chosen.isEmpty())
        return false;
    dlg.FileName = chosen.first();
    return true;
}

}  // namespace

QString QtNameFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    QString description = (bar < 0 ? filter : filter.left(bar)).trimmed();
    const QString pattern = bar < 0 ? QString() : filter.mid(bar + 1).trimmed();
    if (pattern.isEmpty())
        return description;
    // Drop a pattern list the description already shows; Qt reads the last
    // parenthesised part as the patterns.
    static const QRegularExpression shown(QStringLiteral("\\s*\\([^()]*\\)$"));
    description.remove(shown);
    QStringList patterns;
    for (const QString &p : pattern.split(u';', Qt::SkipEmptyParts)) {
        for (const QString &variant : {p.trimmed().toLower(), p.trimmed().toUpper(), p.trimmed()}) {
            if (!patterns.contains(variant))
                patterns.append(variant);
        }
    }
    return description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

int QtPlatformUi::MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const TMessageDetail &detail)
{
    QMessageBox box(IconOf(type), MessageCaption(type), msg, QMessageBox::NoButton, DialogParent());
    if (box.windowTitle().isEmpty())
        box.setWindowTitle(QApplication::applicationName());
    box.setTextFormat(Qt::PlainText);
    if (const QString text = DetailText(detail); !text.isEmpty()) {
        box.setInformativeText(text);
        // Plain text, as the message: a file name is never read as markup.
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    struct Mapping {
        TMsgDlgBtn Button;
        QMessageBox::StandardButton Qt;
        int Result;
    };
    static const Mapping mappings[] = {
        {mbYes, QMessageBox::Yes, mrYes},
        {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel},
    };
    QMessageBox::StandardButtons offered;
    for (const Mapping &m : mappings) {
        if (buttons & m.Button)
            offered |= m.Qt;
    }
    if (!offered)
        offered = QMessageBox::Ok;
    box.setStandardButtons(offered);
    // Yes is the default where it is offered (No where asked for), else OK;
    // Escape and the close button answer Cancel, else No, else OK.
    const QMessageBox::StandardButton first = (buttons & mbDefaultNo) ? QMessageBox::No : QMessageBox::Yes;
    for (QMessageBox::StandardButton b : {first, QMessageBox::Ok}) {
        if (offered & b) {
            box.setDefaultButton(b);
            break;
        }
    }
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
        if (offered & b) {
            box.setEscapeButton(b);
            break;
        }
    }
    box.exec();
    const QMessageBox::StandardButton answer = box.standardButton(box.clickedButton());
    for (const Mapping &m : mappings) {
        if (answer == m.Qt)
            return m.Result;
    }
    return mrCancel;
}

void QtPlatformUi::MessageBeep(TBeep)
{
    // The desktop has one bell; the kind only matters where sounds are recorded.
    QApplication::beep();
}

bool QtPlatformUi::OpenDialog(TFileDialog &dlg)
{
    QFileDialog fd(DialogParent());
    fd.setAcceptMode(QFileDialog::AcceptOpen);
    fd.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(fd, dlg);
}

bool QtPlatformUi::SaveDialog(TFileDialog &dlg)
{
    QFileDialog fd(DialogParent());
    fd.setAcceptMode(QFileDialog::AcceptSave);
    fd.setFileMode(QFileDialog::AnyFile);
    fd.setOption(QFileDialog::DontConfirmOverwrite, !dlg.OverwritePrompt);
    return RunFileDialog(fd, dlg);
}

bool QtPlatformUi::ColourDialog(TColourDialog &dlg)
{
    const QColor chosen = QColorDialog::getColor(QColor(dlg.Red, dlg.Green, dlg.Blue), DialogParent(), dlg.Title);
    if (!chosen.isValid())
        return false;
    dlg.Red = chosen.red();
    dlg.Green = chosen.green();
    dlg.Blue = chosen.blue();
    return true;
}

}  // namespace kivee
