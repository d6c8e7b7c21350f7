/*
 * Keeps a process-wide list of every main window, which MainWindow adds itself to and removes
 * itself from; OpenMainWindows filters that list to the visible windows. A window is found by file
 * through device and inode stamps, so two paths that reach one file match. Closing all windows
 * puts the modified ones first and holds each window through QPointer, because a window that
 * closes is deleted.
 */
#include "WindowList.h"

#include "DiskWatch.h"
#include "MainWindow.h"
#include "WindowPlacement.h"

#include <QPointer>

#include <algorithm>

namespace kivee {

namespace {

QList<MainWindow *> &AllWindows()
{
    static QList<MainWindow *> windows;
    return windows;
}

bool SameFileOnDisk(const TFileStamp &a, const TFileStamp &b)
{
    // Two missing files never count as the same, even when their stamps are equal.
    return a.Exists && b.Exists && a.Device == b.Device && a.Inode == b.Inode;
}

}  // namespace

void AddMainWindow(MainWindow *window)
{
    AllWindows().append(window);
}

void RemoveMainWindow(MainWindow *window)
{
    AllWindows().removeAll(window);
}

QList<MainWindow *> OpenMainWindows()
{
    QList<MainWindow *> open;
    for (MainWindow *window : AllWindows())
        if (window->isVisible())
            open.append(window);
    return open;
}

MainWindow *OpenMainWindow(const QStringList &arguments, MainWindow *from)
{
    auto *window = new MainWindow(arguments);
    // Closing the window deletes it, and deleting it takes it off the list.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The program's title; X11 shows it for the window when it is iconified.
    window->setWindowIconText(QStringLiteral("KivEE v1.1b"));
    if (from) {
        window->ShowsSplash = false;
        PlaceBelowRight(window, from);
    }
    window->show();
    return window;
}

MainWindow *WindowWithFile(const QString &path, const MainWindow *except)
{
    const TFileStamp file = TDiskWatch::StampOf(path);
    // A path that is not on disk cannot be any window's file, so no window is stamped.
    if (!file.Exists)
        return nullptr;
    for (MainWindow *window : OpenMainWindows())
        if (window != except && window->HasFile() && SameFileOnDisk(file, TDiskWatch::StampOf(window->Document.Path())))
            return window;
    return nullptr;
}

void RaiseMainWindow(MainWindow *window)
{
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

bool RaiseWindowWithFile(const QString &path, const MainWindow *except)
{
    MainWindow *window = WindowWithFile(path, except);
    if (!window)
        return false;
    RaiseMainWindow(window);
    return true;
}

void OpenFilesInWindows(const QStringList &paths, MainWindow *from)
{
    for (const QString &path : paths)
        if (!RaiseWindowWithFile(path, nullptr))
            from = OpenMainWindow({path}, from);
}

bool CloseAllMainWindows(MainWindow *first)
{
    QList<MainWindow *> order = OpenMainWindows();
    // removeAll returns how many were removed; `first` moves to the front only when it is among
    // the open windows.
    if (order.removeAll(first) > 0)
        order.prepend(first);
    // The questions come first: a window without edits closes only once no
    // answer can stop the exit.
    std::stable_partition(order.begin(), order.end(), [](MainWindow *w) { return w->Document.Modified(); });
    QList<QPointer<MainWindow>> windows(order.begin(), order.end());
    for (const QPointer<MainWindow> &window : windows) {
        // A window deleted by an earlier close leaves a null pointer, and one hidden since then
        // has been closed already; both are skipped.
        if (!window || !window->isVisible())
            continue;
        if (window->Document.Modified())
            RaiseMainWindow(window);
        // False when the user cancels or a save fails; the windows after this one stay open.
        if (!window->close())
            return false;
    }
    return true;
}

void DeleteAllMainWindows()
{
    // Each window takes itself off the list as it goes.
    while (!AllWindows().isEmpty())
        delete AllWindows().constLast();
}

}  // namespace kivee
