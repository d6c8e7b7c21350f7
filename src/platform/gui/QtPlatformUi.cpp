#include "QtPlatformUi.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <vector>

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

constexpr QChar Ellipsis(0x2026);
// The steps kept at each end of a long address.
constexpr qsizetype KeptSteps = 3;
// The lines one line of a message may wrap into, or half the room where that is more.
constexpr qsizetype WrapsPerLine = 3;
// The lines the box's detail (file and reason) may take.
constexpr qsizetype DetailLines = 2 * WrapsPerLine;

// The "/" of `line` that separate the steps of an address: those that no
// "\" escapes.
std::vector<qsizetype> StepBreaks(const QString &line)
{
    std::vector<qsizetype> breaks;
    qsizetype backslashes = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'/' && backslashes % 2 == 0)
            breaks.push_back(i);
        backslashes = line[i] == u'\\' ? backslashes + 1 : 0;
    }
    return breaks;
}

QString ShortLine(const QString &line, qsizetype room)
{
    if (line.size() <= room)
        return line;
    // The text before an address ends its first step and the text after it
    // its last: both stay whole while steps in the middle go.
    QString out = line;
    const std::vector<qsizetype> breaks = StepBreaks(line);
    const qsizetype n = qsizetype(breaks.size());
    for (qsizetype kept = KeptSteps; kept >= 1; --kept) {
        if (n < 2 * kept)
            continue;
        const QString cut = line.left(breaks[size_t(kept - 1)] + 1) + Ellipsis + line.mid(breaks[size_t(n - kept)]);
        if (cut.size() < out.size())
            out = cut;
        if (out.size() <= room)
            return out;
    }
    const qsizetype head = (room - 1) / 2;
    return out.left(head) + Ellipsis + out.right(room - 1 - head);
}

qsizetype LinesTaken(const QString &line, qsizetype lineLength)
{
    return std::max<qsizetype>(1, (line.size() + lineLength - 1) / lineLength);
}

qsizetype LinesTakenByText(const QString &text, qsizetype lineLength)
{
    qsizetype taken = 0;
    for (const QString &line : text.split(u'\n'))
        taken += LinesTaken(line, lineLength);
    return text.isEmpty() ? 0 : taken;
}

}  // namespace

QString BoxText(const QString &text, qsizetype lineLength, qsizetype lines)
{
    lineLength = std::max<qsizetype>(lineLength, 8);
    lines = std::max<qsizetype>(lines, 2);
    const QStringList all = text.split(u'\n');
    QStringList shown;
    qsizetype used = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Room for the "…" that would stand for the lines after this one.
        const qsizetype left = lines - used - (i + 1 < all.size() ? 1 : 0);
        const qsizetype wraps = std::clamp<qsizetype>(left, 1, std::max(WrapsPerLine, lines / 2));
        const QString line = ShortLine(all[i], lineLength * wraps);
        const qsizetype taken = LinesTaken(line, lineLength);
        if (taken > left) {
            shown.append(QString(Ellipsis));
            break;
        }
        shown.append(line);
        used += taken;
    }
    return shown.join(u'\n');
}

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
    QMessageBox box(IconOf(type), MessageCaption(type), QString(), QMessageBox::NoButton, DialogParent());
    if (box.windowTitle().isEmpty())
        box.setWindowTitle(QApplication::applicationName());
    box.setTextFormat(Qt::PlainText);
    // The room of the box's text: as wide as the box grows before it wraps
    // (half the screen, 500 pixels at most), counted in wide letters, and
    // the screen's height less the box's frame and buttons.
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    const QFontMetrics metrics(box.font());
    const qsizetype lineLength = (std::min(available.width() / 2, 500) - 80) / metrics.horizontalAdvance(u'm');
    const qsizetype lines = (available.height() - 220) / metrics.lineSpacing();
    const QString detailText = DetailText(detail);
    const QString shownDetail = BoxText(detailText, lineLength, DetailLines);
    const QString shownText = BoxText(msg, lineLength, lines - LinesTakenByText(shownDetail, lineLength));
    box.setText(shownText);
    if (!shownDetail.isEmpty()) {
        box.setInformativeText(shownDetail);
        // Plain text, as the message: a file name is never read as markup.
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    if (shownText != msg || shownDetail != detailText)
        box.setDetailedText(detailText.isEmpty() ? msg : msg + QStringLiteral("\n\n") + detailText);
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
