// The editor's main windows: each holds one document of its own. Every
// MainWindow is listed here from its creation to its destruction.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kivee {

class MainWindow;

// Called by MainWindow as it is made and destroyed.
void AddMainWindow(MainWindow *window);
void RemoveMainWindow(MainWindow *window);

// The main windows on screen (shown and not closed), in the order they were made.
QList<MainWindow *> OpenMainWindows();

// Makes a main window that goes when it closes, with `arguments` as its
// command line, and shows it. The first window of the program shows the
// splash and is centred on the screen; a window made from another (`from`)
// shows no splash and stands a little below and right of it.
MainWindow *OpenMainWindow(const QStringList &arguments, MainWindow *from = nullptr);

// The open window other than `except` whose document is the file `path`:
// the same file on disk (device and inode), whatever name reached it.
MainWindow *WindowWithFile(const QString &path, const MainWindow *except = nullptr);

// Brings a window to the front, restored when minimized, with the keyboard.
void RaiseMainWindow(MainWindow *window);

// When another window than `except` has the file open, raises that window
// and returns true.
bool RaiseWindowWithFile(const QString &path, const MainWindow *except);

// Opens each file in a window of its own, made from `from`; a file that a
// window has open already raises that window instead.
void OpenFilesInWindows(const QStringList &paths, MainWindow *from);

// Closes every open window, asking about the unsaved edits of each in turn,
// `first` (the window asked to exit) first. Each window closes once its
// question is answered; Cancel (or a save that failed) stops there and
// leaves that window and those not yet asked open. True when all closed.
bool CloseAllMainWindows(MainWindow *first);

// Deletes the windows still there; for the end of the program.
void DeleteAllMainWindows();

}  // namespace kivee
