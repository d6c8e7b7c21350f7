// Times the editor's main window: the start-up until the main window is on
// screen (without the splash); on a block of 100,000 properties, opening the
// file (read + block tree), selecting the root node (the list is filled) and
// drawing the list once. Then, on blocks of 100,000 and 1,500,000 properties
// (or the counts given), the row filter and the find bar driven as a user
// drives them: keys typed into their lines, Esc, Enter. Each step is timed
// with the work it posts (layouts, the paint of the list), and again after a
// typist's pause, so work a bar leaves to a timer counts too. On the blocks
// of 100,000 (or fewer), a row deleted and duplicated, and each undone, and
// 1,000 records pasted after a row in the middle, and undone.
// Runs under the offscreen platform unless a platform is given.
//   gui_list_bench [ROUNDS [COUNT...]]
#include "entity/EntityTree.h"
#include "exchange/TreeJson.h"
#include "platform/Dialogs.h"
#include "ui/Clipboard.h"
#include "ui/FilterBar.h"
#include "ui/FindBar.h"
#include "ui/MainWindow.h"
#include "ui/PropertyList.h"
#include "ui/ShapeActions.h"
#include "ui/SplashScreen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <unistd.h>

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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Max(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

double Ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The process's processor time so far: on a machine shared with other work
// it tells this program's own cost from the wait for a processor.
double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool WriteBigFile(const QString &path, int count)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(BigFile(count)) >= 0;
}

// The rows of BigFile(count) whose number holds `digits`, and those whose
// number starts with `first` (the names "Property <first>...").
int Holding(int count, const QByteArray &digits)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        n += QByteArray::number(i).contains(digits) ? 1 : 0;
    return n;
}

int Starting(int count, char first)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        n += QByteArray::number(i).front() == first ? 1 : 0;
    return n;
}

// A pause longer than the find bar waits for before it searches.
constexpr unsigned long TypistPause = TFindBar::TypingPauseMs + 50;

// The times of one kind of user step: the event with the work it posts
// (layouts, the list's paint), and what runs after a typist's pause (a
// timer the step started). The longer of the two is how long the window
// did not answer; the processor time is that of both.
struct TSteps {
    TSteps(MainWindow &w, const char *name) : W(w), Name(name) { }
    MainWindow &W;
    const char *Name;
    std::vector<double> Now, Later, Frozen, Cpu;

    void Time(const std::function<void()> &act)
    {
        const double cpu = CpuMs();
        QElapsedTimer t;
        t.start();
        act();
        QApplication::processEvents();
        W.PropertyView->viewport()->repaint();
        const double now = Ms(t);
        QThread::msleep(TypistPause);
        t.restart();
        QApplication::processEvents();
        W.PropertyView->viewport()->repaint();
        const double later = Ms(t);
        Cpu.push_back(CpuMs() - cpu);
        Now.push_back(now);
        Later.push_back(later);
        Frozen.push_back(std::max(now, later));
    }

    void Print() const
    {
        std::printf("  %-32s %9.1f %9.1f %9.1f %9.1f\n", Name, Median(Now), Median(Later), Max(Frozen), Median(Cpu));
    }
};

void PrintHeader(const char *what, int count, int rounds)
{
    std::printf("%s, %d properties, %d round(s), ms:\n", what, count, rounds);
    std::printf("  %-32s %9s %9s %9s %9s\n", "(step)", "step", "after", "longest", "processor");
    std::printf("  %-32s %9s %9s %9s %9s\n", "", "(median)", "pause", "freeze", "(median)");
}

int ListedRows(MainWindow &w)
{
    return w.PropertyView->model()->rowCount();
}

bool Check(bool ok, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "wrong result: %s\n", what);
    return ok;
}

// The row filter on the root node's `count` rows: a row in the middle is
// selected; "7" typed (about half the rows stay, spread over the block),
// "3" (a few), Backspace, and Esc (every row back, the row still selected).
bool TimeFilter(MainWindow &w, int count, int rounds)
{
    TSteps first{w, "filter: first key \"7\""}, second{w, "filter: second key \"3\""}, back{w, "filter: Backspace"},
        esc{w, "filter: Esc (clear and close)"};
    const int with7 = Holding(count, "7");
    const int with73 = Holding(count, "73");
    const int selected = count / 2 + 73;
    QLineEdit *edit = w.FilterBar->Edit;
    for (int r = 0; r < rounds; ++r) {
        w.PropertyView->setFocus();
        w.PropertyView->setCurrentIndex(w.PropertyView->model()->index(selected, 0));
        w.FilterRowsAction->trigger();
        first.Time([&] { QTest::keyClick(edit, Qt::Key_7); });
        if (!Check(ListedRows(w) == with7, "rows holding 7"))
            return false;
        second.Time([&] { QTest::keyClick(edit, Qt::Key_3); });
        if (!Check(ListedRows(w) == with73, "rows holding 73"))
            return false;
        back.Time([&] { QTest::keyClick(edit, Qt::Key_Backspace); });
        if (!Check(ListedRows(w) == with7, "rows holding 7 again"))
            return false;
        esc.Time([&] { QTest::keyClick(edit, Qt::Key_Escape); });
        if (!Check(ListedRows(w) == count && w.SelectedRow() == selected, "every row, the same selected"))
            return false;
    }
    PrintHeader("The row filter", count, rounds);
    for (const TSteps *s : {&first, &second, &back, &esc})
        s->Print();
    std::fflush(stdout);
    return true;
}

// The find bar: "Property 5" typed a key at a time from the first row, then
// Enter steps through its matches (the numbers starting with 5).
bool TimeFind(MainWindow &w, int count, int rounds)
{
    TSteps typing{w, "find: a key typed"}, next{w, "find: Enter (next match)"};
    const QString text = QStringLiteral("Property 5");
    const QString total = QString::number(Starting(count, '5'));
    QLineEdit *edit = w.FindBar->Edit;
    for (int r = 0; r < rounds; ++r) {
        w.PropertyView->setCurrentIndex(w.PropertyView->model()->index(0, 0));
        w.FindAction->trigger();
        edit->clear();
        for (const QChar c : text)
            typing.Time([&] { QTest::keyClicks(edit, QString(c)); });
        if (!Check(w.FindBar->CountLabel->text() == QStringLiteral("1 of ") + total, "the first match"))
            return false;
        for (int k = 2; k <= 5; ++k) {
            next.Time([&] { QTest::keyClick(edit, Qt::Key_Return); });
            if (!Check(w.FindBar->CountLabel->text() == QStringLiteral("%1 of %2").arg(k).arg(total), "the next match"))
                return false;
        }
        QTest::keyClick(edit, Qt::Key_Escape);
    }
    PrintHeader("The find bar", count, rounds);
    typing.Print();
    next.Print();
    std::fflush(stdout);
    return true;
}

// Delete and Duplicate of one row in the middle of the root node's `count`
// rows, each with the views shown anew, and their undo.
bool TimeShape(MainWindow &w, int count, int rounds)
{
    TSteps del{w, "shape: Delete one row"}, dup{w, "shape: Duplicate one row"}, undo{w, "shape: Undo"};
    const int selected = count / 2 + 73;
    for (int r = 0; r < rounds; ++r) {
        w.PropertyView->setCurrentIndex(w.PropertyView->model()->index(selected, 0));
        del.Time([&] { DeleteSelected(w, TShapeTarget::Rows); });
        if (!Check(ListedRows(w) == count - 1 && w.SelectedRow() == selected, "one row fewer, the next selected"))
            return false;
        undo.Time([&] { w.UndoAction->trigger(); });
        dup.Time([&] { DuplicateSelected(w, TShapeTarget::Rows); });
        if (!Check(ListedRows(w) == count + 1 && w.SelectedRow() == selected + 1, "one row more, the copy selected"))
            return false;
        undo.Time([&] { w.UndoAction->trigger(); });
        if (!Check(ListedRows(w) == count, "every row back"))
            return false;
    }
    PrintHeader("Shape edits", count, rounds);
    for (const TSteps *s : {&del, &dup, &undo})
        s->Print();
    std::fflush(stdout);
    return true;
}

// How many rows are selected, from the selection's ranges.
qsizetype SelectedCount(MainWindow &w)
{
    qsizetype n = 0;
    for (const QItemSelectionRange &range : w.PropertyView->selectionModel()->selection())
        n += range.height();
    return n;
}

// Selects every `every`-th row of the list from `first` (the first current);
// with `every` 0, every row (Ctrl+A).
void SelectSpread(MainWindow &w, int first, int every)
{
    QAbstractItemModel *model = w.PropertyView->model();
    w.PropertyView->setCurrentIndex(model->index(first, 0));
    if (every == 0) {
        w.PropertyView->selectAll();
        return;
    }
    QItemSelection rows;
    for (int row = first; row < model->rowCount(); row += every)
        rows.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    w.PropertyView->selectionModel()->select(rows, QItemSelectionModel::Select);
}

// The shape edits on many selected rows of the root node's `count` rows:
// 1,000 rows spread over the block moved down and duplicated, and every
// row (Ctrl+A) duplicated and deleted; each undone.
bool TimeManyRows(MainWindow &w, int count, int rounds)
{
    TSteps move{w, "1,000 rows: Move Down"}, dup{w, "1,000 rows: Duplicate"}, all{w, "all rows: Duplicate"},
        del{w, "all rows: Delete"}, undo{w, "many rows: Undo"};
    const int every = count / 1000;
    for (int r = 0; r < rounds; ++r) {
        SelectSpread(w, 7, every);
        move.Time([&] { MoveSelected(w, TShapeTarget::Rows, 1); });
        if (!Check(SelectedCount(w) == 1000 && w.SelectedRow() == 8, "1,000 rows moved, still selected"))
            return false;
        undo.Time([&] { w.UndoAction->trigger(); });
        SelectSpread(w, 7, every);
        dup.Time([&] { DuplicateSelected(w, TShapeTarget::Rows); });
        if (!Check(ListedRows(w) == count + 1000, "1,000 rows more"))
            return false;
        undo.Time([&] { w.UndoAction->trigger(); });
        SelectSpread(w, 0, 0);
        all.Time([&] { DuplicateSelected(w, TShapeTarget::Rows); });
        if (!Check(ListedRows(w) == 2 * count && SelectedCount(w) == count, "every row twice, the copies selected"))
            return false;
        undo.Time([&] { w.UndoAction->trigger(); });
        SelectSpread(w, 0, 0);
        del.Time([&] { DeleteSelected(w, TShapeTarget::Rows); });
        if (!Check(ListedRows(w) == 0, "every row deleted"))
            return false;
        undo.Time([&] { w.UndoAction->trigger(); });
        if (!Check(ListedRows(w) == count && SelectedCount(w) == count, "every row back and selected"))
            return false;
    }
    PrintHeader("Shape edits of many rows", count, rounds);
    for (const TSteps *s : {&move, &dup, &all, &del, &undo})
        s->Print();
    std::fflush(stdout);
    return true;
}

// The process's resident memory now, in MB.
double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : -1;
}

// The memory the undo history takes: resident memory after the file was
// opened, and after 50 shape edits of 1,000 rows each (moves, copies and
// deletions in turn), each kept for undo.
bool TimeHistoryMemory(MainWindow &w, int count)
{
    const double opened = ResidentMb();
    const int every = count / 1000;
    for (int edit = 0; edit < 50; ++edit) {
        SelectSpread(w, 3 + edit, every);
        switch (edit % 3) {
        case 0:
            MoveSelected(w, TShapeTarget::Rows, 1);
            break;
        case 1:
            DuplicateSelected(w, TShapeTarget::Rows);
            break;
        default:
            DeleteSelected(w, TShapeTarget::Rows);
            break;
        }
        QApplication::processEvents();
    }
    if (!Check(w.UndoStack->count() == 50, "50 steps to undo"))
        return false;
    std::printf("Undo history, %d properties: resident %.0f MB after opening, %.0f MB after 50 shape edits (%.2fx)\n",
                count, opened, ResidentMb(), ResidentMb() / opened);
    std::fflush(stdout);
    return true;
}

// 1,000 records of the block itself on the clipboard, as another window
// would offer them, pasted after a row in the middle of the root node's
// `count` rows; and the paste undone.
bool TimePaste(MainWindow &w, int count, int rounds)
{
    constexpr int Records = 1000;
    std::vector<const TKIVRec *> copied;
    for (int i = 0; i < Records; ++i)
        copied.push_back(w.ListModel->RecordAt(i % w.ListModel->rowCount()));
    auto *data = new QMimeData;
    data->setData(RecordsMimeType(), RecordsJson(copied));
    QGuiApplication::clipboard()->setMimeData(data);

    TSteps paste{w, "paste: 1,000 records"}, undo{w, "paste: Undo"};
    for (int r = 0; r < rounds; ++r) {
        w.PropertyView->setCurrentIndex(w.PropertyView->model()->index(count / 2, 0));
        paste.Time([&] { PasteClipboard(w, TClipView::List); });
        if (!Check(ListedRows(w) == count + Records, "the records pasted"))
            return false;
        undo.Time([&] { w.UndoAction->trigger(); });
        if (!Check(ListedRows(w) == count, "every row back"))
            return false;
    }
    PrintHeader("Paste", count, rounds);
    for (const TSteps *s : {&paste, &undo})
        s->Print();
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<int> counts;
    for (int a = 2; a < argc; ++a)
        counts.push_back(std::max(1, atoi(argv[a])));
    if (counts.empty())
        counts = {100000, 1500000};

    AnswerOpen ui;
    SetPlatformUi(&ui);
    MainWindow w;
    w.Splash->PictureClicked();  // the splash is not part of this figure
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    const double startMs = double(sinceStart.nsecsElapsed()) / 1e6;
    QApplication::processEvents();

    QTemporaryDir dir;
    ui.Path = dir.filePath(QStringLiteral("big.ent"));
    if (!WriteBigFile(ui.Path, 100000))
        return 1;

    std::vector<double> open, select, paint;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        w.OpenTriggered();
        open.push_back(double(t.nsecsElapsed()) / 1e6);
        if (w.BlockTree->topLevelItemCount() != 1)
            return 1;

        t.restart();
        w.BlockTree->setCurrentItem(w.BlockTree->topLevelItem(0));
        select.push_back(double(t.nsecsElapsed()) / 1e6);
        if (w.PropertyView->model()->rowCount() != 100000)
            return 1;

        t.restart();
        w.PropertyView->viewport()->repaint();
        paint.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("start-up to main window shown (no splash): %.1f ms\n", startMs);
    std::printf("100,000 properties, median of %d rounds:\n", rounds);
    std::printf("  open (read + block tree):        %7.1f ms\n", Median(open));
    std::printf("  select root node (fill list):    %7.1f ms\n", Median(select));
    std::printf("  first paint of the list:         %7.1f ms\n", Median(paint));
    std::printf("  open + select + paint:           %7.1f ms\n", Median(open) + Median(select) + Median(paint));
    std::fflush(stdout);

    for (const int count : counts) {
        if (!WriteBigFile(ui.Path, count))
            return 1;
        w.OpenTriggered();
        w.BlockTree->setCurrentItem(w.BlockTree->topLevelItem(0));
        if (w.PropertyView->model()->rowCount() != count)
            return 1;
        // Few rounds of the large block: each takes seconds.
        const int blockRounds = count > 200000 ? 1 : rounds;
        if (!TimeFilter(w, count, blockRounds) || !TimeFind(w, count, blockRounds))
            return 1;
        if (!TimeShape(w, count, blockRounds) || !TimePaste(w, count, blockRounds)
            || !TimeManyRows(w, count, blockRounds))
            return 1;
        // The history measured from a file just opened.
        w.OpenTriggered();
        w.BlockTree->setCurrentItem(w.BlockTree->topLevelItem(0));
        if (!TimeHistoryMemory(w, count))
            return 1;
    }
    SetPlatformUi(nullptr);
    return 0;
}
