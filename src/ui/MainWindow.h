// The main window: document commands, block tree, property list and the
// information panel.
#pragma once

#include "DiskWatch.h"
#include "entity/EntityDocument.h"
#include "entity/EntityTree.h"
#include "files/FileReplace.h"
#include "platform/Dialogs.h"

#include <QMainWindow>
#include <QStringList>

#include <optional>

class QAbstractItemView;
class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace kivee {

struct TKIVRec;
class AboutDialog;
class PropertyDialog;
class SplashScreen;
class TDiskChangeBar;
class TDiskWatch;
class TPropertyListModel;
class TRowFilterModel;
class TFilterBar;
class TFindBar;
class TCompareDock;
class TMergeDock;
class TShapeActions;

// A file read into a tree of its own, with what identified it before the read.
struct TFileRead {
    TKIVArr Tree;
    TFileStamp AsRead;
    std::optional<TReadState> State;
};

// The caption before a file is open, and the version every caption ends with.
inline QString InitialCaption()
{
    return QStringLiteral("Orv:Kiv Entities Editor");
}
inline QString CaptionVersion()
{
    return QStringLiteral(" v1.1b");
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `arguments`: the command line after the program name; the first, if
    // any, is the file to open once the window shows.
    explicit MainWindow(const QStringList &arguments = {}, QWidget *parent = nullptr);

    // The open file in memory: its tree, its name and whether it has edits
    // that were not saved.
    EntityDocument Document;
    ~MainWindow() override;

    QMenuBar *MenuBar = nullptr;
    QMenu *FileMenu = nullptr;
    QAction *OpenAction = nullptr;
    QAction *SaveAction = nullptr;
    QAction *SaveAsAction = nullptr;
    // A main window of its own, empty; and the close of this one.
    QAction *NewWindowAction = nullptr;
    QAction *CloseAction = nullptr;
    QAction *ExitSeparator = nullptr;
    QAction *ExitAction = nullptr;
    QAction *ReloadAction = nullptr;
    QAction *CompareAction = nullptr;
    QAction *MergeAction = nullptr;
    QAction *MergeWithBaseAction = nullptr;
    QAction *ExportJsonAction = nullptr;
    QAction *ImportJsonAction = nullptr;
    QMenu *EditMenu = nullptr;
    QAction *UndoAction = nullptr;
    QAction *RedoAction = nullptr;
    QAction *CopyAction = nullptr;
    QAction *PasteAction = nullptr;
    QAction *FindAction = nullptr;
    QAction *FindNextAction = nullptr;
    QAction *FindPreviousAction = nullptr;
    QAction *FilterRowsAction = nullptr;
    QMenu *HelpMenu = nullptr;
    QAction *AboutAction = nullptr;
    // Add Property, Delete, Duplicate, Rename, Move Up and Move Down.
    TShapeActions *ShapeActions = nullptr;

    QSplitter *Splitter = nullptr;
    QTreeWidget *BlockTree = nullptr;
    QTreeView *PropertyView = nullptr;
    TPropertyListModel *ListModel = nullptr;
    // Between ListModel and PropertyView: the rows the filter bar lets through
    // (all while it is hidden). Rows of the editor are ListModel's rows.
    TRowFilterModel *ListFilter = nullptr;
    TFilterBar *FilterBar = nullptr;
    TFindBar *FindBar = nullptr;
    // Below the views while the open file is compared with another.
    TCompareDock *CompareDock = nullptr;
    // Beside it while conflicts of a merge are listed.
    TMergeDock *MergeDock = nullptr;
    QWidget *InfoPanel = nullptr;
    QGroupBox *BlockInfoGroup = nullptr;
    QGroupBox *PropertyInfoGroup = nullptr;
    QLabel *ObjectTypeCaption = nullptr, *BlockNameText = nullptr, *BlockNameCaption = nullptr,
           *ObjectTypeText = nullptr, *BlockHelpText = nullptr;
    QLabel *PropertyNameCaption = nullptr, *PropertyTypeCaption = nullptr, *PropertyNameText = nullptr,
           *PropertyTypeText = nullptr, *PropertyHelpText = nullptr;

    // Above the views, shown while the open file would not save back as it
    // is, until a load, a save or its close button hides it.
    QFrame *ImageWarning = nullptr;
    QLabel *ImageWarningText = nullptr;
    QToolButton *ImageWarningClose = nullptr;
    // Below it, shown when another program has changed the open file.
    TDiskChangeBar *DiskChangeBar = nullptr;
    // The open file as read or saved last.
    TDiskWatch *DiskWatch = nullptr;

    // The committed edits of the open document; emptied by every load.
    QUndoStack *UndoStack = nullptr;

    TFileDialog OpenDialog;
    TFileDialog SaveDialog;

    // The window's dialogs, made with it: the property editor, the splash
    // shown once at start (its timer counts from the window's creation) and
    // the About box.
    PropertyDialog *Editor = nullptr;
    SplashScreen *Splash = nullptr;
    AboutDialog *About = nullptr;
    // Whether the window shows the splash when it first shows: only the
    // program's first window does.
    bool ShowsSplash = true;

    // Whether a file is open in the window (its document may be saved).
    bool HasFile() const;

    // Document commands.
    void FormCreate();
    void FormShow();
    // Whether the window may close; asks about unsaved edits.
    bool FormClose();
    void OpenTriggered();
    // Opens `path` as File > Open does with the file chosen, asking first
    // about unsaved edits.
    void OpenFile(const QString &path);
    // Reads the open file again, asking first about unsaved edits. When the
    // file does not load, the document stays as it was, and the bar says so.
    void ReloadTriggered();
    void SaveTriggered();
    void SaveAsTriggered();
    void ExitTriggered();
    void AboutTriggered();
    // Copies the selected rows as "ADDRESS = TEXT" lines and as JSON, or the
    // selected node while the block tree has the focus.
    void CopyTriggered();
    void ResetPanels();
    void UpdateCaption();

    // Views.
    void BlockTreeChange(QTreeWidgetItem *node);
    void PropertyViewSelectItem(int row, bool selected);
    void PropertyViewDoubleClick();
    // True when the key was handled here (Enter).
    bool PropertyViewKeyDown(int key);
    void PropertyViewExit();
    // Keeps a commit of the edit dialog for undo; `before` is what the
    // record held until then.
    void RecordCommit(TKIVRec *rec, const QByteArray &before);
    // After an undo or redo: selects the record's node and row and shows its value.
    void ShowEditedRecord(TKIVRec &rec);

    // The selected row of PropertyView, or -1.
    int SelectedRow() const;
    // The record whose Children the list shows for a node's record.
    static TKIVRec *ShownRecord(TKIVRec *nodeRecord);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateDialogs();
    void CreateMenu();
    // New Window and Close, before the separator above Exit.
    void CreateWindowItems();
    void CreateEditMenu();
    void CreateViews();
    QWidget *CreatePanel();
    QWidget *CreateImageWarning();
    // The bar about changes on disk, with the watch and the file drops.
    QWidget *CreateDiskWatch();
    int AskSaveChanges();
    // Asks about unsaved edits before they are replaced; false when the user
    // keeps them (Cancel, or a save that failed).
    bool MayReplaceEdits();
    // Reads the document's file and makes it the document; false after a failed
    // load, which leaves the document as it was.
    bool ReadCurrentFile();
    // Makes the tree read from the document's file its tree in place of the
    // open one, whose edits and views go. Shows the warning when a save would
    // not give the file back.
    void TakeTree(TFileRead &&read);
    // Notes what a save over the file just read would change of it, and says
    // so in the warning above the views.
    void CheckSavedImage();
    void FinishOpen();
    // Opens the file named first on the command line.
    void OpenArgument(const QString &argument);
    // After a failed open: the state without a document.
    void OpenFailed();
    // A file dropped on the window: a .json is imported, another file opens
    // once it has loaded (and the edits may go).
    void FileDropped(const QString &path);
    // Before a save over the file read last: refused where it would change
    // values read from it; asked, once, where it would drop bytes the editor
    // could not read. False when the file is kept.
    bool MayRewrite(const QString &path);
    // Asks before a save over the open file when another program has changed
    // it since it was read or saved; false when the user keeps it.
    bool MayOverwriteDiskChange(const QString &path);
    // Save: to the document's file, or as Save As while it is read-only;
    // false when nothing was written.
    bool SaveDocument();
    // Saves to `path`; false when nothing was written.
    bool SaveDocumentTo(const QString &path);
    // Save As: asks for a name and saves to it; only a save that succeeded
    // gives the document the new name. False when nothing was written. A
    // name another window has open asks first, naming that window: after
    // the save it closes (Yes), or reads the file again and this window
    // closes (No); Cancel writes nothing.
    bool SaveDocumentAs();
    int AskSaveOverOtherWindow(const MainWindow &other, const QString &path);
    // Selects the view's current item (or, with orFirst, its first one) when
    // nothing is selected; true when it did.
    bool SelectCurrentItem(QAbstractItemView *view, bool orFirst);
    // The file read last, while a save over it would drop bytes of it and
    // the user has not agreed to that.
    QString LossyFile;
    // The file read last, when a save over it would change values read from
    // it: the addresses of those values (none known where there was no
    // memory to find them). A save over it is refused.
    QString ChangingFile;
    QStringList ChangingAddresses;
    // The open file may not be written: Save asks for a name, as Save As.
    bool ReadOnly = false;
    // The file the document was read from (or last saved to), as it was
    // then: Save replaces only that file, never one a link put in its place.
    std::optional<TReadState> LoadedFile;
    // The command line after the program name.
    QStringList Arguments;
    bool Shown = false;
    // The block tree's width at start; whether the user has changed it since.
    static constexpr int StartTreeWidth = 241;
    bool TreePaneSet = false;
};

}  // namespace kivee
