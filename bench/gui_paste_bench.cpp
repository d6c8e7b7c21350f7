// Times Edit > Paste in the main window: on a block of 100,000 properties
// (or the count given), 1,000 records (or the count given) pasted after a row
// in the middle, with the views brought up to date and the work they post
// done; then undone, and pasted again, ROUNDS times. Prints the median and
// the slowest round, as wall and processor time.
// Runs under the offscreen platform unless a platform is given.
//   gui_paste_bench [ROUNDS [PROPERTIES [RECORDS]]]
#include "entity/EntityTree.h"
#include "exchange/TreeJson.h"
#include "platform/Dialogs.h"
#include "ui/Clipboard.h"
#include "ui/MainWindow.h"
#include "ui/PropertyList.h"
#include "ui/SplashScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <ctime>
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
    QByteArray out("<entity>\0"
                   "2\0",
                   11);
    out += I32(3) + QByteArray("Big");
    out += QByteArray("<esh>\0"
                      "1\0",
                      8)
        + I32(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "Property " + QByteArray::number(i);
        out += I32(qint32(name.size())) + name + I32(3) + I32(4) + I32(i);
    }
    return out;
}

class AnswerOpen : public PlatformUi {
public:
    QString Path;
    int MessageDlg(const QString &msg, TMsgDlgType, TMsgDlgButtons, const TMessageDetail &) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(msg));
        return mrCancel;
    }
    void MessageBeep(TBeep) override { }
    bool OpenDialog(TFileDialog &dlg) override
    {
        dlg.FileName = Path;
        return true;
    }
    bool SaveDialog(TFileDialog &) override { return false; }
};

double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int properties = argc > 2 ? std::max(2, atoi(argv[2])) : 100000;
    const int records = argc > 3 ? std::max(1, atoi(argv[3])) : 1000;

    AnswerOpen ui;
    SetPlatformUi(&ui);
    MainWindow w;
    w.Splash->PictureClicked();
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    QTemporaryDir dir;
    ui.Path = dir.filePath(QStringLiteral("big.ent"));
    QFile file(ui.Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(BigFile(properties)) < 0)
        return 1;
    file.close();
    w.OpenTriggered();
    w.BlockTree->setCurrentItem(w.BlockTree->topLevelItem(0));
    QApplication::processEvents();

    // The records copied from the file itself, as another window would offer them.
    std::vector<const TKIVRec *> copied;
    for (int i = 0; i < records; ++i)
        copied.push_back(w.ListModel->RecordAt(i % w.ListModel->rowCount()));
    auto *data = new QMimeData;
    data->setData(RecordsMimeType(), RecordsJson(copied));
    QGuiApplication::clipboard()->setMimeData(data);

    std::vector<double> wall, cpu;
    for (int r = 0; r < rounds; ++r) {
        w.PropertyView->setCurrentIndex(w.PropertyView->model()->index(properties / 2, 0));
        QApplication::processEvents();
        QElapsedTimer t;
        const double cpuStart = CpuMs();
        t.start();
        PasteClipboard(w, TClipView::List);
        QApplication::processEvents();
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(CpuMs() - cpuStart);
        if (w.ListModel->rowCount() != properties + records || w.UndoStack->count() != 1) {
            std::fprintf(stderr, "the paste did not take place\n");
            return 1;
        }
        w.UndoStack->undo();
        w.UndoStack->clear();
        QApplication::processEvents();
    }
    std::printf("paste of %d records into %d properties: median %.1f ms (processor %.1f ms), slowest %.1f ms\n",
                records, properties, Median(wall), Median(cpu), *std::max_element(wall.begin(), wall.end()));
    w.Document.SetModified(false);
    return 0;
}
