// Times the editor's main window on a block of 100,000 properties: opening
// the file (read + block tree), selecting the root node (the list is filled)
// and drawing the list once; a step of the find bar to the next match, and a
// keystroke in the row filter (the list drawn after it); also the start-up
// until the main window is on screen, without the splash. Runs under the
// offscreen platform unless a platform is given.  gui_list_bench [ROUNDS]
#include "document/common.h"
#include "platform/Dialogs.h"
#include "ui/FilterBar.h"
#include "ui/FindBar.h"
#include "ui/StartUp.h"
#include "ui/editor.h"
#include "ui/splash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivee;

namespace {

QByteArray I32(qint32 v)
{
    const quint32 u = quint32(v);
    const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    return QByteArray(b, 4);
}

// An entity "Big" whose esh block holds `count` integer properties.
QByteArray BigFile(int count)
{
    QByteArray out("<entity>\0" "2\0", 11);
    out += I32(3) + QByteArray("Big");
    out += QByteArray("<esh>\0" "1\0", 8) + I32(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "Property " + QByteArray::number(i);
        out += I32(qint32(name.size())) + name + I32(3) + I32(4) + I32(i);
    }
    return out;
}

class AnswerOpen : public PlatformUi {
public:
    QString Path;
    int MessageDlg(const QString &msg, TMsgDlgType, TMsgDlgButtons) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(msg));
        return mrCancel;
    }
    void MessageBeep(TBeep) override {}
    bool OpenDialog(TFileDialog &dlg) override
    {
        dlg.FileName = Path;
        return true;
    }
    bool SaveDialog(TFileDialog &) override { return false; }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    AnswerOpen ui;
    SetPlatformUi(&ui);
    CreateForms();
    Form3->Image1Click();  // the splash is not part of this figure
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        return 1;
    const double startMs = double(sinceStart.nsecsElapsed()) / 1e6;
    QApplication::processEvents();

    QTemporaryDir dir;
    ui.Path = dir.filePath(QStringLiteral("big.ent"));
    QFile f(ui.Path);
    if (!f.open(QIODevice::WriteOnly) || f.write(BigFile(100000)) < 0)
        return 1;
    f.close();

    std::vector<double> open, select, paint;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        Form1->Open1Click();
        open.push_back(double(t.nsecsElapsed()) / 1e6);
        if (Form1->TreeView1->topLevelItemCount() != 1)
            return 1;

        t.restart();
        Form1->TreeView1->setCurrentItem(Form1->TreeView1->topLevelItem(0));
        select.push_back(double(t.nsecsElapsed()) / 1e6);
        if (Form1->ListView1->model()->rowCount() != 100000)
            return 1;

        t.restart();
        Form1->ListView1->viewport()->repaint();
        paint.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The find bar: each step searches the whole tree afresh from the
    // selected row and selects the match. "Property 5" matches 11,111 names
    // spread over the block; "99999" one name and one value at its end.
    std::vector<double> findStep, findRare;
    Form1->FindBar1->Open();
    Form1->FindBar1->Edit->setText(QStringLiteral("Property 5"));
    for (int r = 0; r < 5 * rounds; ++r) {
        QElapsedTimer t;
        t.start();
        Form1->FindBar1->FindNext();
        findStep.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const QString afterSteps = Form1->FindBar1->CountLabel->text();
    Form1->FindBar1->Edit->setText(QStringLiteral("99999"));
    for (int r = 0; r < 5 * rounds; ++r) {
        QElapsedTimer t;
        t.start();
        Form1->FindBar1->FindNext();
        findRare.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const QString rareCount = Form1->FindBar1->CountLabel->text();
    Form1->FindBar1->Close();

    // The filter, typed a key at a time: the first key formats every value
    // of the block once, the later ones re-filter from those texts.
    std::vector<double> firstKey, laterKeys;
    const QString typed = QStringLiteral("property 43219");
    for (int r = 0; r < rounds; ++r) {
        Form1->TreeView1->clearSelection();
        Form1->TreeView1->setCurrentItem(Form1->TreeView1->topLevelItem(0));  // values not yet formatted
        Form1->FilterBar1->Open();
        for (qsizetype k = 1; k <= typed.size(); ++k) {
            QElapsedTimer t;
            t.start();
            Form1->FilterBar1->Edit->setText(typed.left(k));
            Form1->ListView1->viewport()->repaint();
            (k == 1 ? firstKey : laterKeys).push_back(double(t.nsecsElapsed()) / 1e6);
        }
        if (Form1->ListView1->model()->rowCount() != 1)
            return 1;
        Form1->FilterBar1->Close();
    }

    std::printf("start-up to main window shown (no splash): %.1f ms\n", startMs);
    std::printf("100,000 properties, median of %d rounds:\n", rounds);
    std::printf("  open (read + block tree):        %7.1f ms\n", Median(open));
    std::printf("  select root node (fill list):    %7.1f ms\n", Median(select));
    std::printf("  first paint of the list:         %7.1f ms\n", Median(paint));
    std::printf("  open + select + paint:           %7.1f ms\n", Median(open) + Median(select) + Median(paint));
    std::printf("  find next, 11,111 matches:       %7.1f ms (max %.1f; now at %s)\n", Median(findStep),
                *std::max_element(findStep.begin(), findStep.end()), qPrintable(afterSteps));
    std::printf("  find next, %s:                %7.1f ms (max %.1f)\n", qPrintable(rareCount), Median(findRare),
                *std::max_element(findRare.begin(), findRare.end()));
    std::printf("  filter, first key + paint:       %7.1f ms (max %.1f)\n", Median(firstKey),
                *std::max_element(firstKey.begin(), firstKey.end()));
    std::printf("  filter, later keys + paint:      %7.1f ms (max %.1f)\n", Median(laterKeys),
                *std::max_element(laterKeys.begin(), laterKeys.end()));
    DestroyForms();
    SetPlatformUi(nullptr);
    return 0;
}
