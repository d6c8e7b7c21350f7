#include "MainWindow.h"

#include "AboutDialog.h"
#include "Clipboard.h"
#include "CompareDock.h"
#include "CutTextTip.h"
#include "DiskChangeBar.h"
#include "DiskWatch.h"
#include "ElidedLabel.h"
#include "FileDrop.h"
#include "FileReportBox.h"
#include "FilterBar.h"
#include "FindBar.h"
#include "FocusColours.h"
#include "JsonExchange.h"
#include "KeptSelection.h"
#include "MergeDock.h"
#include "PaneWidths.h"
#include "PropertyDialog.h"
#include "PropertyList.h"
#include "RecordNavigation.h"
#include "RowFilter.h"
#include "SetValueCommand.h"
#include "ShapeActions.h"
#include "SplashScreen.h"
#include "TreeBuild.h"
#include "ViewMenu.h"
#include "ViewMenus.h"
#include "WindowList.h"
#include "WindowPlacement.h"
#include "entity/ImageCheck.h"
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "files/FileKind.h"
#include "operations/SaveCheck.h"
#include "values/HelpTable.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <optional>

namespace kivee {

namespace {

QLabel *CaptionLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setEnabled(false);
    return label;
}

// Shows file data: plain text, cut off at the panel's edge rather than
// widening it.
QLabel *DataLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A one-line name or type from the file: elided, whole in its tooltip.
QLabel *NameLabel(QWidget *parent, const char *name)
{
    auto *label = new TElidedLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Shows a name or value from the file in a NameLabel, bounded however long it is.
void ShowBytes(QLabel *label, const QByteArray &bytes)
{
    static_cast<TElidedLabel *>(label)->SetVisibleText(bytes);
}

QLabel *HelpLabel(QWidget *parent, const char *name, int height)
{
    auto *label = DataLabel(parent, name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFixedSize(273, height);
    return label;
}

// Two caption/value rows at 24 px steps, then the help text below them.
void LayOutGroup(QGroupBox *box, QLabel *name, QLabel *nameValue, QLabel *second, QLabel *secondValue, QLabel *help)
{
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 7, 4);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnMinimumWidth(0, 80);
    grid->setColumnStretch(1, 1);
    grid->setRowMinimumHeight(0, 24);
    grid->setRowMinimumHeight(1, 24);
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(name, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(nameValue, 0, 1, Qt::AlignTop);
    grid->addWidget(second, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(secondValue, 1, 1, Qt::AlignTop);
    grid->addWidget(help, 3, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(4, 1);
}

// A name from the command line or a dialog, taken from the current folder
// when relative; a link keeps its own name.
QString AbsolutePath(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

bool SameFile(const QString &a, const QString &b)
{
    if (AbsolutePath(a) == AbsolutePath(b))
        return true;
    const QString real = QFileInfo(a).canonicalFilePath();
    return !real.isEmpty() && real == QFileInfo(b).canonicalFilePath();
}

// Reads `path` into a tree of its own; none after a failure, which it has
// reported. The open document stays as it is, and in view while the
// report is up. What identifies the file is noted before the read: a change
// while it runs is a change since.
std::optional<TFileRead> ReadTree(const QString &path)
{
    TFileRead read;
    read.AsRead = TDiskWatch::StampOf(path);
    TReadState state;
    if (StateOf(path, state))
        read.State = state;
    // A file that may not be written is still shown; Save then asks for
    // another name.
    if (const TFileReport report = LoadEntityFile(path, read.Tree, TEmptyTree::Refuse, TOpenFor::Reading);
        report.Failed()) {
        ShowFileReport(report);
        return std::nullopt;
    }
    return read;
}

// The first few addresses, "A, B, C and 4 more".
QString FirstAddresses(const QStringList &addresses)
{
    constexpr qsizetype shown = 3;
    QString text = addresses.mid(0, shown).join(QStringLiteral(", "));
    if (addresses.size() > shown)
        text += QStringLiteral(" and %1 more").arg(addresses.size() - shown);
    return text;
}

}  // namespace

MainWindow::MainWindow(const QStringList &arguments, QWidget *parent) : QMainWindow(parent), Arguments(arguments)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(InitialCaption());
    OpenDialog.Title = QStringLiteral("Open Entity");
    OpenDialog.Filter = QStringLiteral("Entity files (*.ent) |*.ENT");
    OpenDialog.DefaultExt = QStringLiteral("ent");
    SaveDialog.Filter = QStringLiteral("Entity files|*.ENT");
    SaveDialog.DefaultExt = QStringLiteral("ent");
    SaveDialog.OverwritePrompt = true;
    CreateMenu();
    CreateViews();
    ShapeActions = new TShapeActions(*this);
    InstallViewContextMenus(*this);
    resize(811, 537);
    setMinimumSize(671, 393);
    FitOnScreen(this);
    FollowScreen(this);
    CreateViewMenu(*this);
    ShowFocusInSelection({BlockTree, PropertyView});
    FormCreate();
    CreateDialogs();
    AddMainWindow(this);
}

MainWindow::~MainWindow()
{
    RemoveMainWindow(this);
    // The undo stack tells its last change as it goes, and the views point
    // into the tree: both go while the document is still whole.
    delete UndoStack;
    UndoStack = nullptr;
    ListModel->Clear();
    BlockTree->clear();
}

void MainWindow::CreateDialogs()
{
    Editor = new PropertyDialog(this);
    Splash = new SplashScreen(this);  // its timer starts counting here
    About = new AboutDialog(this);
    About->ProgramIcon->setPixmap(Splash->Picture->pixmap());
}

void MainWindow::CreateMenu()
{
    MenuBar = menuBar();
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    FileMenu = MenuBar->addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    OpenAction = FileMenu->addAction(QStringLiteral("&Open..."), this, &MainWindow::OpenTriggered);
    OpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveAction = FileMenu->addAction(QStringLiteral("&Save"), this, &MainWindow::SaveTriggered);
    SaveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAsAction = FileMenu->addAction(QStringLiteral("Save &As..."), this, &MainWindow::SaveAsTriggered);
    SaveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ExitSeparator = FileMenu->addSeparator();
    ExitAction = FileMenu->addAction(QStringLiteral("E&xit"), this, &MainWindow::ExitTriggered);
    // Added items stand before Exit, which stays last below its separator.
    FileMenu->insertSeparator(ExitSeparator);
    ReloadAction = new QAction(QStringLiteral("&Reload"), this);
    FileMenu->insertAction(ExitSeparator, ReloadAction);
    connect(ReloadAction, &QAction::triggered, this, &MainWindow::ReloadTriggered);
    ReloadAction->setObjectName(QStringLiteral("ReloadAction"));
    ReloadAction->setShortcut(QKeySequence::Refresh);
    // There is something to read again while there is something to save.
    ReloadAction->setEnabled(false);
    connect(SaveAction, &QAction::enabledChanged, ReloadAction, &QAction::setEnabled);
    FileMenu->insertSeparator(ExitSeparator);
    CompareAction = new QAction(QStringLiteral("&Compare With..."), this);
    ExportJsonAction = new QAction(QStringLiteral("&Export as JSON..."), this);
    ImportJsonAction = new QAction(QStringLiteral("&Import from JSON..."), this);
    FileMenu->insertActions(ExitSeparator, {CompareAction, ExportJsonAction, ImportJsonAction});
    connect(CompareAction, &QAction::triggered, this, [this] { CompareDock->Choose(); });
    connect(ExportJsonAction, &QAction::triggered, this, [this] { ExportJson(*this); });
    connect(ImportJsonAction, &QAction::triggered, this, [this] { ImportJson(*this); });
    MergeAction = new QAction(QStringLiteral("&Merge From..."), this);
    MergeWithBaseAction = new QAction(QStringLiteral("Merge From with &Base..."), this);
    FileMenu->insertActions(ExitSeparator, {MergeAction, MergeWithBaseAction});
    connect(MergeAction, &QAction::triggered, this, [this] { MergeDock->Choose(); });
    connect(MergeWithBaseAction, &QAction::triggered, this, [this] { MergeDock->ChooseWithBase(); });
    MergeAction->setObjectName(QStringLiteral("MergeAction"));
    MergeWithBaseAction->setObjectName(QStringLiteral("MergeWithBaseAction"));
    MergeAction->setToolTip(QStringLiteral("Merge another file's changes to the open file as saved"));
    MergeWithBaseAction->setToolTip(QStringLiteral("Merge another file's changes to a base that both files changed"));
    CreateWindowItems();
    CompareAction->setObjectName(QStringLiteral("CompareAction"));
    ExportJsonAction->setObjectName(QStringLiteral("ExportJsonAction"));
    ImportJsonAction->setObjectName(QStringLiteral("ImportJsonAction"));
    for (QAction *action : {CompareAction, MergeAction, MergeWithBaseAction, ExportJsonAction, ImportJsonAction}) {
        action->setEnabled(false);
        connect(SaveAction, &QAction::enabledChanged, action, &QAction::setEnabled);
    }
    CreateEditMenu();
    HelpMenu = MenuBar->addMenu(QStringLiteral("&Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    AboutAction = HelpMenu->addAction(QStringLiteral("&About..."), this, &MainWindow::AboutTriggered);
    const std::pair<QAction *, const char *> names[] = {
        {OpenAction, "OpenAction"},       {SaveAction, "SaveAction"}, {SaveAsAction, "SaveAsAction"},
        {ExitSeparator, "ExitSeparator"}, {ExitAction, "ExitAction"}, {UndoAction, "UndoAction"},
        {RedoAction, "RedoAction"},       {CopyAction, "CopyAction"}, {AboutAction, "AboutAction"}};
    for (const auto &[action, name] : names)
        action->setObjectName(QLatin1String(name));
}

void MainWindow::CreateWindowItems()
{
    FileMenu->insertSeparator(ExitSeparator);
    NewWindowAction = new QAction(QStringLiteral("&New Window"), this);
    NewWindowAction->setObjectName(QStringLiteral("NewWindowAction"));
    NewWindowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(NewWindowAction, &QAction::triggered, this, [this] { OpenMainWindow({}, this); });
    CloseAction = new QAction(QStringLiteral("C&lose"), this);
    CloseAction->setObjectName(QStringLiteral("CloseAction"));
    CloseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(CloseAction, &QAction::triggered, this, &QWidget::close);
    FileMenu->insertActions(ExitSeparator, {NewWindowAction, CloseAction});
}

void MainWindow::CreateEditMenu()
{
    UndoStack = new QUndoStack(this);
    UndoStack->setObjectName(QStringLiteral("UndoStack"));
    // Undoing back to the saved state leaves nothing to save.
    connect(UndoStack, &QUndoStack::cleanChanged, this, [this](bool clean) { Document.SetModified(!clean); });
    EditMenu = MenuBar->addMenu(QStringLiteral("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    // The stack names the change: "Undo Magazine capacity = 25".
    UndoAction = UndoStack->createUndoAction(this, QStringLiteral("&Undo"));
    UndoAction->setShortcut(QKeySequence::Undo);
    RedoAction = UndoStack->createRedoAction(this, QStringLiteral("&Redo"));
    RedoAction->setShortcut(QKeySequence::Redo);
    EditMenu->addAction(UndoAction);
    EditMenu->addAction(RedoAction);
    EditMenu->addSeparator();
    CopyAction = EditMenu->addAction(QStringLiteral("&Copy"), this, &MainWindow::CopyTriggered);
    CopyAction->setShortcut(QKeySequence::Copy);
    PasteAction =
        EditMenu->addAction(QStringLiteral("&Paste"), this, [this] { PasteClipboard(*this, FocusedClipView(*this)); });
    PasteAction->setObjectName(QStringLiteral("PasteAction"));
    PasteAction->setShortcut(QKeySequence::Paste);
    // There is somewhere to paste while there is something to save.
    PasteAction->setEnabled(false);
    connect(SaveAction, &QAction::enabledChanged, PasteAction, &QAction::setEnabled);
    EditMenu->addSeparator();
    FindAction = EditMenu->addAction(QStringLiteral("&Find..."), this, [this] { FindBar->Open(); });
    FindAction->setShortcut(QKeySequence::Find);
    FindNextAction = EditMenu->addAction(QStringLiteral("Find &Next"), this, [this] { FindBar->FindNext(); });
    FindNextAction->setShortcut(QKeySequence::FindNext);
    FindPreviousAction =
        EditMenu->addAction(QStringLiteral("Find Pre&vious"), this, [this] { FindBar->FindPrevious(); });
    FindPreviousAction->setShortcut(QKeySequence::FindPrevious);
    FilterRowsAction = EditMenu->addAction(QStringLiteral("F&ilter Rows"), this, [this] { FilterBar->Open(); });
    FilterRowsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    for (QAction *action : {FindAction, FindNextAction, FindPreviousAction, FilterRowsAction})
        action->setShortcutContext(Qt::WindowShortcut);
    FindAction->setObjectName(QStringLiteral("FindAction"));
    FindNextAction->setObjectName(QStringLiteral("FindNextAction"));
    FindPreviousAction->setObjectName(QStringLiteral("FindPreviousAction"));
    FilterRowsAction->setObjectName(QStringLiteral("FilterRowsAction"));
}

void MainWindow::CreateViews()
{
    BlockTree = new QTreeWidget;
    BlockTree->setObjectName(QStringLiteral("BlockTree"));
    BlockTree->setHeaderHidden(true);
    BlockTree->setColumnCount(1);
    BlockTree->setIndentation(19);
    BlockTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BlockTree->setSelectionMode(QAbstractItemView::SingleSelection);
    BlockTree->installEventFilter(this);
    connect(BlockTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> selected = BlockTree->selectedItems();
        BlockTreeChange(selected.value(0));
    });

    ListModel = new TPropertyListModel(this);
    PropertyView = new QTreeView;
    PropertyView->setObjectName(QStringLiteral("PropertyView"));
    ListFilter = new TRowFilterModel(ListModel, this);
    PropertyView->setModel(ListFilter);
    PropertyView->setRootIsDecorated(false);
    PropertyView->setItemsExpandable(false);
    PropertyView->setUniformRowHeights(true);
    PropertyView->setAllColumnsShowFocus(true);
    PropertyView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows for Delete, Duplicate and the moves; the rest work on the current row.
    PropertyView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PropertyView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PropertyView->header()->setSectionsClickable(false);
    PropertyView->header()->setSectionsMovable(false);
    PropertyView->header()->setStretchLastSection(true);
    PropertyView->header()->resizeSection(0, 125);
    // A text cut at its column's edge shows whole in a tooltip.
    PropertyView->setItemDelegate(new TCutTextTip(PropertyView));
    PropertyView->installEventFilter(this);
    PropertyView->viewport()->installEventFilter(this);
    connect(PropertyView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                // The row that lost the selection is reported before the one that got it.
                for (const QModelIndex &index : deselected.indexes())
                    if (index.column() == 0)
                        PropertyViewSelectItem(ListFilter->mapToSource(index).row(), false);
                for (const QModelIndex &index : selected.indexes())
                    if (index.column() == 0)
                        PropertyViewSelectItem(ListFilter->mapToSource(index).row(), true);
            });
    // A click on the selected row shows it again, though its selection does
    // not change: the panel may have been emptied by leaving the list.
    connect(PropertyView, &QAbstractItemView::pressed, this, [this](const QModelIndex &index) {
        if (PropertyView->selectionModel()->isRowSelected(index.row()))
            PropertyViewSelectItem(ListFilter->mapToSource(index).row(), true);
    });

    Splitter = new QSplitter(Qt::Horizontal);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(5);
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(BlockTree);
    // The filter line sits above the list, in the list's pane.
    auto *listPane = new QWidget;
    auto *listColumn = new QVBoxLayout(listPane);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    FilterBar = new TFilterBar(ListFilter, PropertyView);
    connect(FilterBar, &TFilterBar::RowActivated, this, &MainWindow::PropertyViewDoubleClick);
    listColumn->addWidget(FilterBar);
    listColumn->addWidget(PropertyView, 1);
    Splitter->addWidget(listPane);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({StartTreeWidth, 811 - StartTreeWidth - 5 - 288});
    // Once the user has set the tree's width, an open keeps it.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { TreePaneSet = true; });

    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(CreateImageWarning());
    column->addWidget(CreateDiskWatch());
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Splitter, 1);
    row->addWidget(CreatePanel());
    column->addLayout(row, 1);
    FindBar = new TFindBar(this);
    column->addWidget(FindBar);
    setCentralWidget(central);
    // The views take the focus first, the warning's close button after them,
    // so that the window opens with the tree in hand as without the warning.
    QWidget::setTabOrder(PropertyView, ImageWarningClose);
    CompareDock = new TCompareDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, CompareDock);
    CompareDock->hide();
    // Every edit, undo and redo (and an import) changes the comparison.
    connect(UndoStack, &QUndoStack::indexChanged, CompareDock, &TCompareDock::Update);
    MergeDock = new TMergeDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, MergeDock);
    MergeDock->hide();
    connect(UndoStack, &QUndoStack::indexChanged, MergeDock, &TMergeDock::Update);
    // Whatever a step of the stack changed (a value of the dialog, a paste, a
    // merge, an import, their undo and redo), the list and the panel show the
    // values as they are now, whether or not the step shows them itself.
    connect(UndoStack, &QUndoStack::indexChanged, ListModel, [this] {
        ListModel->ValuesChanged();
        if (PropertyNameCaption->isEnabled())
            PropertyViewSelectItem(SelectedRow(), true);
    });
}

QWidget *MainWindow::CreateDiskWatch()
{
    DiskChangeBar = new TDiskChangeBar;
    DiskWatch = new TDiskWatch(this);
    connect(DiskWatch, &TDiskWatch::Changed, this,
            [this](bool removed) { DiskChangeBar->ShowChange(QFileInfo(DiskWatch->Path()).fileName(), removed); });
    connect(DiskChangeBar, &TDiskChangeBar::ReloadClicked, this, &MainWindow::ReloadTriggered);
    // A file dropped from a file manager opens as one chosen in File > Open;
    // JSON is imported as with File > Import from JSON, once a file is open.
    setAcceptDrops(true);
    auto *drop = new TFileDrop(this);
    drop->Takes = [this](const QString &path) { return !IsJsonFileName(path) || ImportJsonAction->isEnabled(); };
    installEventFilter(drop);
    connect(drop, &TFileDrop::Dropped, this, &MainWindow::FileDropped);
    return DiskChangeBar;
}

QWidget *MainWindow::CreateImageWarning()
{
    ImageWarning = new QFrame;
    ImageWarning->setObjectName(QStringLiteral("ImageWarning"));
    ImageWarning->setFrameShape(QFrame::StyledPanel);
    ImageWarning->setAutoFillBackground(true);
    ImageWarning->setBackgroundRole(QPalette::ToolTipBase);
    ImageWarning->setForegroundRole(QPalette::ToolTipText);
    auto *icon = new QLabel(ImageWarning);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    ImageWarningText = new QLabel(ImageWarning);
    ImageWarningText->setObjectName(QStringLiteral("ImageWarningText"));
    ImageWarningText->setTextFormat(Qt::PlainText);
    ImageWarningText->setWordWrap(true);
    ImageWarningClose = new QToolButton(ImageWarning);
    ImageWarningClose->setObjectName(QStringLiteral("ImageWarningClose"));
    ImageWarningClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    ImageWarningClose->setAutoRaise(true);
    ImageWarningClose->setToolTip(QStringLiteral("Close"));
    ImageWarningClose->setAccessibleName(QStringLiteral("Close"));
    connect(ImageWarningClose, &QToolButton::clicked, ImageWarning, &QWidget::hide);
    auto *row = new QHBoxLayout(ImageWarning);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    row->addWidget(icon);
    row->addWidget(ImageWarningText, 1);
    row->addWidget(ImageWarningClose, 0, Qt::AlignTop);
    ImageWarning->hide();
    return ImageWarning;
}

QWidget *MainWindow::CreatePanel()
{
    InfoPanel = new QWidget;
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFixedWidth(288);

    BlockInfoGroup = new QGroupBox(QStringLiteral("Block Information"), InfoPanel);
    BlockInfoGroup->setObjectName(QStringLiteral("BlockInfoGroup"));
    BlockInfoGroup->setFixedHeight(161);
    BlockNameCaption = CaptionLabel(QStringLiteral("Name:"), BlockInfoGroup, "BlockNameCaption");
    BlockNameText = NameLabel(BlockInfoGroup, "BlockNameText");
    ObjectTypeCaption = CaptionLabel(QStringLiteral("Object type:"), BlockInfoGroup, "ObjectTypeCaption");
    ObjectTypeText = NameLabel(BlockInfoGroup, "ObjectTypeText");
    BlockHelpText = HelpLabel(BlockInfoGroup, "BlockHelpText", 73);
    LayOutGroup(BlockInfoGroup, BlockNameCaption, BlockNameText, ObjectTypeCaption, ObjectTypeText, BlockHelpText);

    PropertyInfoGroup = new QGroupBox(QStringLiteral("Property Information"), InfoPanel);
    PropertyInfoGroup->setObjectName(QStringLiteral("PropertyInfoGroup"));
    PropertyInfoGroup->setFixedHeight(177);
    PropertyNameCaption = CaptionLabel(QStringLiteral("Name:"), PropertyInfoGroup, "PropertyNameCaption");
    PropertyNameText = NameLabel(PropertyInfoGroup, "PropertyNameText");
    PropertyTypeCaption = CaptionLabel(QStringLiteral("Type:"), PropertyInfoGroup, "PropertyTypeCaption");
    PropertyTypeText = NameLabel(PropertyInfoGroup, "PropertyTypeText");
    PropertyHelpText = HelpLabel(PropertyInfoGroup, "PropertyHelpText", 89);
    LayOutGroup(PropertyInfoGroup, PropertyNameCaption, PropertyNameText, PropertyTypeCaption, PropertyTypeText,
                PropertyHelpText);

    auto *column = new QVBoxLayout(InfoPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    column->addWidget(BlockInfoGroup);
    column->addWidget(PropertyInfoGroup);
    column->addStretch(1);
    return InfoPanel;
}

// ---- Document commands ----

void MainWindow::FormCreate()
{
    setWindowTitle(windowTitle() + CaptionVersion());
    Document.SetModified(false);
    SaveAction->setEnabled(false);
    SaveAsAction->setEnabled(false);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!Shown) {
        Shown = true;
        // After the window is on screen, so the splash shows over it.
        QMetaObject::invokeMethod(this, &MainWindow::FormShow, Qt::QueuedConnection);
    }
}

void MainWindow::FormShow()
{
    if (ShowsSplash)
        Splash->ShowModal();
    else
        Splash->Timer->stop();
    if (Arguments.isEmpty())
        return;
    OpenArgument(Arguments.first());
    // Each further file opens in a window of its own.
    OpenFilesInWindows(Arguments.mid(1), this);
}

void MainWindow::OpenArgument(const QString &argument)
{
    if (RaiseWindowWithFile(argument, this))
        return;
    Document.SetPath(AbsolutePath(argument));
    if (!ReadCurrentFile())
        return OpenFailed();
    BuildBlockTree(BlockTree, Document.Tree());
    SaveAction->setEnabled(true);
    SaveAsAction->setEnabled(true);
    BlockNameCaption->setEnabled(true);
    UpdateCaption();
    if (!TreePaneSet)
        FitTreePane(Splitter, BlockTree, StartTreeWidth);
}

int MainWindow::AskSaveChanges()
{
    MessageBeep(TBeep::Warning);
    return MessageDlg(QStringLiteral("Save changes to ") + QFileInfo(Document.Path()).fileName() + u'?',
                      TMsgDlgType::mtWarning, mbYes | mbNo | mbCancel);
}

void MainWindow::OpenTriggered()
{
    if (!Platform().OpenDialog(OpenDialog))
        return;
    OpenFile(AbsolutePath(OpenDialog.FileName));
}

bool MainWindow::MayReplaceEdits()
{
    if (!Document.Modified())
        return true;
    const int answer = AskSaveChanges();
    if (answer != mrYes)
        return answer == mrNo;
    if (!SaveDocument())
        return false;
    Document.SetModified(false);
    return true;
}

void MainWindow::ReloadTriggered()
{
    if (!SaveAction->isEnabled() || !MayReplaceEdits())
        return;
    const TKeptSelection kept = KeepSelection(*this, Document.Tree());
    // Noted before the read: a change while it runs is a change since.
    std::optional<TFileRead> tree = ReadTree(Document.Path());
    if (!tree) {
        // The document in memory may be the only good copy left.
        const QFileInfo file(Document.Path());
        DiskChangeBar->ShowReadFailed(file.fileName(), !file.exists());
        return;
    }
    TakeTree(std::move(*tree));
    BuildBlockTree(BlockTree, Document.Tree());
    FinishOpen();
    RestoreSelection(*this, kept);
}

void MainWindow::FileDropped(const QString &dropped)
{
    const QString path = AbsolutePath(dropped);
    if (IsJsonFileName(path))
        return ImportJsonFile(*this, path);
    if (RaiseWindowWithFile(path, this))
        return;
    // Read before anything is asked: a file that does not load changes nothing.
    std::optional<TFileRead> tree = ReadTree(path);
    if (!tree)
        return;
    const bool editsOfThisFile = Document.Modified() && SameFile(path, Document.Path());
    if (!MayReplaceEdits())
        return;
    // The edits were saved over the dropped file itself: the document is what
    // the file holds now, and what was read before the save is out of date.
    if (editsOfThisFile && !Document.Modified())
        return;
    Document.SetPath(path);
    TakeTree(std::move(*tree));
    BuildBlockTree(BlockTree, Document.Tree());
    FinishOpen();
}

void MainWindow::OpenFile(const QString &chosen)
{
    // A file open in another window is not opened twice: that window comes up.
    if (RaiseWindowWithFile(chosen, this))
        return;
    if (!Document.Modified()) {
        Document.SetPath(chosen);
        ResetPanels();
        // Nothing shows the old tree any more: its memory goes before the
        // new one is read.
        Document.TakeTree(TKIVArr());
        if (!ReadCurrentFile())
            return OpenFailed();
        BuildBlockTree(BlockTree, Document.Tree());
        return FinishOpen();
    }
    const int answer = AskSaveChanges();
    if (answer != mrYes && answer != mrNo)
        return;
    if (answer == mrYes && !SaveDocument())
        return;
    // The old tree stays in view while the file is read and while a failure
    // is reported.
    Document.SetPath(chosen);
    if (!ReadCurrentFile())
        return OpenFailed();
    BuildBlockTree(BlockTree, Document.Tree());
    FinishOpen();
}

bool MainWindow::ReadCurrentFile()
{
    // The comparison may point into a tree the open has emptied already.
    CompareDock->Suspend();
    // Noted before the read: a change while it runs is a change since.
    std::optional<TFileRead> tree = ReadTree(Document.Path());
    if (!tree)
        return false;
    TakeTree(std::move(*tree));
    return true;
}

void MainWindow::TakeTree(TFileRead &&read)
{
    // The commands and the comparison point into the tree being replaced.
    CompareDock->Suspend();
    MergeDock->End();
    UndoStack->clear();
    DiskChangeBar->hide();
    DiskWatch->Track(Document.Path(), read.AsRead);
    LoadedFile = read.State;
    {
        // The views point into the tree they show: it goes once they are empty.
        TKIVArr shown;
        shown.swap(Document.Tree());
        Document.Tree().swap(read.Tree);
        ResetPanels();
    }
    LossyFile.clear();
    ChangingFile.clear();
    ChangingAddresses.clear();
    ReadOnly = !MayWriteFile(QFile::encodeName(Document.Path()));
    CheckSavedImage();
}

void MainWindow::CheckSavedImage()
{
    const std::optional<TImageDifference> difference = CompareSavedImage(Document.Path(), Document.Tree());
    if (!difference || difference->ChangedBytes == 0)
        return;
    QString text = QStringLiteral("Saving will change this file: %1 of its %2 bytes are not kept as they are.")
                       .arg(difference->ChangedBytes)
                       .arg(difference->FileSize);
    const std::optional<QStringList> changed = AddressesChangedBySave(Document.Tree());
    if (changed && changed->isEmpty()) {
        // Only bytes the editor could not read go.
        LossyFile = Document.Path();
    } else {
        ChangingFile = Document.Path();
        ChangingAddresses = changed.value_or(QStringList());
        text += changed ? QStringLiteral(" Values read from it would change: %1.").arg(FirstAddresses(*changed))
                        : QStringLiteral(" Values read from it could change.");
        text += QStringLiteral(" It can be saved only under another name.");
    }
    ImageWarningText->setText(text);
    ImageWarning->show();
}

void MainWindow::FinishOpen()
{
    Document.SetModified(false);
    SaveAction->setEnabled(true);
    SaveAsAction->setEnabled(true);
    BlockNameCaption->setEnabled(true);
    UpdateCaption();
    CompareDock->Resume();
    // The tree takes the width its names need and no more: the list's values
    // get the rest.
    if (!TreePaneSet)
        FitTreePane(Splitter, BlockTree, StartTreeWidth);
}

// After a failed open the document goes: back to the state without a
// document, so that neither Save nor the question at closing can write a
// tree over the file that failed to load.
void MainWindow::OpenFailed()
{
    CompareDock->End();
    MergeDock->End();
    UndoStack->clear();
    DiskChangeBar->hide();
    DiskWatch->Stop();
    ResetPanels();
    Document.TakeTree(TKIVArr());
    LossyFile.clear();
    ChangingFile.clear();
    ChangingAddresses.clear();
    ReadOnly = false;
    Document.SetModified(false);
    SaveAction->setEnabled(false);
    SaveAsAction->setEnabled(false);
    setWindowTitle(InitialCaption() + CaptionVersion());
}

bool MainWindow::MayRewrite(const QString &path)
{
    if (!ChangingFile.isEmpty() && SameFile(path, ChangingFile)) {
        MessageBeep(TBeep::Warning);
        const QString what = ChangingAddresses.isEmpty()
            ? QStringLiteral(" could change values the editor read from it.")
            : QStringLiteral(" would change values the editor read from it: %1.")
                  .arg(FirstAddresses(ChangingAddresses));
        MessageDlg(QStringLiteral("Saving over ") + QFileInfo(path).fileName() + what
                       + QStringLiteral(" Use Save As to write the repaired file under another name."),
                   TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    if (LossyFile.isEmpty() || !SameFile(path, LossyFile))
        return true;
    MessageBeep(TBeep::Warning);
    const int answer = MessageDlg(QStringLiteral("Saving will rewrite ") + QFileInfo(path).fileName()
                                      + QStringLiteral(" and drop what the editor could not read. Save anyway?"),
                                  TMsgDlgType::mtWarning, mbYes | mbNo | mbDefaultNo);
    if (answer != mrYes)
        return false;
    LossyFile.clear();
    return true;
}

bool MainWindow::MayOverwriteDiskChange(const QString &path)
{
    // A file removed meanwhile is simply written again; what is no longer a
    // file is not written over, and the save reports that.
    if (!SameFile(path, DiskWatch->Path()) || !DiskWatch->ChangedOnDisk() || !QFileInfo(path).isFile())
        return true;
    MessageBeep(TBeep::Warning);
    return MessageDlg(QFileInfo(path).fileName()
                          + QStringLiteral(" has been changed on the disk since it was read. Save over it anyway?"),
                      TMsgDlgType::mtWarning, mbYes | mbNo | mbDefaultNo)
        == mrYes;
}

bool MainWindow::SaveDocument()
{
    return ReadOnly ? SaveDocumentAs() : SaveDocumentTo(Document.Path());
}

bool MainWindow::SaveDocumentTo(const QString &path)
{
    if (!MayRewrite(path) || !MayOverwriteDiskChange(path))
        return false;
    // The save replaces the file: the watch is not to take that for another
    // program's change, and follows the new file afterwards.
    DiskWatch->Pause();
    // A change the user agreed to save over, or a file removed meanwhile:
    // what is there now is replaced, but never through a link. Another name
    // is saved by its name.
    const bool overRead = LoadedFile && path == Document.Path();
    if (overRead && DiskWatch->ChangedOnDisk())
        TakeStateAgain(*LoadedFile);
    if (const TSaveResult saved = Document.Save(path, overRead ? &*LoadedFile : nullptr); saved.Report.Failed()) {
        ShowFileReport(saved.Report);
        DiskWatch->Resume();
        return false;
    }
    // The file saved is the one the next save replaces.
    TReadState saved;
    if (overRead)
        TakeStateAgain(*LoadedFile);
    else
        LoadedFile = StateOf(path, saved) ? std::optional(saved) : std::nullopt;
    DiskWatch->Track(path);
    DiskChangeBar->hide();
    // The file saved is the tree's own image now.
    ImageWarning->hide();
    UndoStack->setClean();
    return true;
}

int MainWindow::AskSaveOverOtherWindow(const MainWindow &other, const QString &path)
{
    MessageBeep(TBeep::Warning);
    const QString edits =
        other.Document.Modified() ? QStringLiteral(", with unsaved edits that would be lost") : QString();
    return MessageDlg(QStringLiteral("%1 is open in another window, \"%2\"%3. Save over it?\n"
                                     "Yes closes that window; No shows the saved file there and closes this one.")
                          .arg(QFileInfo(path).fileName(), other.windowTitle(), edits),
                      TMsgDlgType::mtWarning, mbYes | mbNo | mbCancel);
}

bool MainWindow::SaveDocumentAs()
{
    SaveDialog.FileName = Document.Path();
    if (!Platform().SaveDialog(SaveDialog))
        return false;
    const QString target = AbsolutePath(SaveDialog.FileName);
    // Two windows never edit one file: the other window with the file open
    // goes once the save succeeds, or shows the file saved in place of this one.
    QPointer<MainWindow> other = WindowWithFile(target, this);
    const int answer = other ? AskSaveOverOtherWindow(*other, target) : mrNone;
    if (other && answer != mrYes && answer != mrNo)
        return false;
    if (!SaveDocumentTo(target))
        return false;
    Document.SetPath(target);
    // Just written, so writable.
    ReadOnly = false;
    UpdateCaption();
    // Saved under its new name, the document no longer stands for the file
    // it was read from.
    LossyFile.clear();
    if (other) {
        // Its edits were given up in the answer.
        other->Document.SetModified(false);
        if (answer == mrYes) {
            other->close();
        } else {
            other->ReloadTriggered();
            RaiseMainWindow(other);
            // After the command that saved has finished (a close or an open
            // may be waiting for its answer), and only while this window
            // still holds the file.
            QTimer::singleShot(0, this, [this, target] {
                if (isVisible() && SameFile(Document.Path(), target))
                    close();
            });
        }
    }
    return true;
}

void MainWindow::SaveTriggered()
{
    if (SaveDocument())
        Document.SetModified(false);
}

void MainWindow::SaveAsTriggered()
{
    if (SaveDocumentAs())
        Document.SetModified(false);
}

void MainWindow::ExitTriggered()
{
    CloseAllMainWindows(this);
}

bool MainWindow::HasFile() const
{
    return SaveAction->isEnabled();
}

void MainWindow::AboutTriggered()
{
    About->exec();
}

void MainWindow::CopyTriggered()
{
    CopySelection(*this, FocusedClipView(*this));
}

bool MainWindow::FormClose()
{
    if (!Document.Modified())
        return true;
    switch (AskSaveChanges()) {
    case mrYes:
        return SaveDocument();
    case mrNo:
        return true;
    default:
        return false;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void MainWindow::ResetPanels()
{
    ObjectTypeCaption->setEnabled(false);
    ObjectTypeText->hide();
    BlockNameCaption->setEnabled(false);
    BlockNameText->clear();
    BlockHelpText->clear();
    PropertyNameCaption->setEnabled(false);
    PropertyTypeCaption->setEnabled(false);
    PropertyNameText->clear();
    PropertyTypeText->clear();
    PropertyHelpText->clear();
    ListModel->Clear();
    BlockTree->clear();
    ImageWarning->hide();
}

void MainWindow::UpdateCaption()
{
    // Qt reads "[*]" in a caption as the modified marker; "[*][*]" shows it.
    QString name = QFileInfo(Document.Path()).fileName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    if (ReadOnly)
        name += QStringLiteral(" [read-only]");
    setWindowTitle(name + QStringLiteral(" - Orv: KIV Entities Editor") + CaptionVersion());
}

// ---- Views ----

TKIVRec *MainWindow::ShownRecord(TKIVRec *nodeRecord)
{
    if (nodeRecord && nodeRecord->Children && !nodeRecord->Children->empty()
        && IsBlockRecord(nodeRecord->Children->front()))
        return &nodeRecord->Children->front();
    return nodeRecord;
}

void MainWindow::BlockTreeChange(QTreeWidgetItem *node)
{
    if (!node)
        return;
    ListModel->Clear();
    PropertyNameText->clear();
    PropertyTypeText->clear();
    PropertyNameCaption->setEnabled(false);
    PropertyTypeCaption->setEnabled(false);
    PropertyHelpText->clear();

    const QByteArray text = NodeText(node);
    ShowBytes(BlockNameText, text);
    BlockHelpText->setText(FromWin1252(FindHelpText(text)));

    TKIVRec *shown = ShownRecord(NodeRecord(node));
    if (shown && shown->Name == EntityName2()) {
        ShowBytes(ObjectTypeText, shown->Value);
        ObjectTypeCaption->setEnabled(true);
        ObjectTypeText->show();
    } else {
        ObjectTypeCaption->setEnabled(false);
        ObjectTypeText->hide();
    }

    static const QByteArray esbin("esbin");
    std::vector<TKIVRec *> rows;
    if (shown && shown->Children) {
        rows.reserve(shown->Children->size());
        for (TKIVRec &rec : *shown->Children) {
            if (!rec.Name.isEmpty() && !rec.Children && rec.Name != esbin)
                rows.push_back(&rec);
        }
    }
    ListModel->SetRecords(std::move(rows));
}

void MainWindow::PropertyViewSelectItem(int row, bool)
{
    const TKIVRec *rec = ListModel->RecordAt(row);
    if (!rec)
        return;
    ShowBytes(PropertyNameText, rec->Name);
    PropertyNameCaption->setEnabled(true);
    const std::optional<QString> type = TypeName(rec->ValueType);
    PropertyTypeText->setText(type ? *type : QStringLiteral("Unknown (code %1)").arg(rec->ValueType));
    PropertyTypeCaption->setEnabled(true);
    PropertyHelpText->setText(FromWin1252(FindHelpText(rec->Name)));
}

int MainWindow::SelectedRow() const
{
    // Of several selected rows, the current one.
    const QItemSelectionModel *selection = PropertyView->selectionModel();
    const QModelIndex current = PropertyView->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row()))
        return ListFilter->mapToSource(current.siblingAtColumn(0)).row();
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : ListFilter->mapToSource(rows.first()).row();
}

void MainWindow::PropertyViewDoubleClick()
{
    const int row = SelectedRow();
    TKIVRec *rec = ListModel->RecordAt(row);
    if (!rec)
        return;
    Editor->PrepareEditor(rec, VisibleText(rec->Name));
    connect(Editor, &PropertyDialog::Committed, this, &MainWindow::RecordCommit, Qt::UniqueConnection);
    PlaceOver(Editor, this);
    Editor->exec();
    ListModel->SetValueText(row, FormatValue(*rec));
}

bool MainWindow::PropertyViewKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    PropertyViewDoubleClick();
    return true;
}

void MainWindow::RecordCommit(TKIVRec *rec, const QByteArray &before)
{
    // OK marks the document modified even when the value stayed the same.
    Document.SetModified(true);
    UndoStack->push(new TSetValueCommand(
        Document.Tree(), *rec, before, [this](TKIVRec &changed) { ShowEditedRecord(changed); },
        ListModel->RowOf(rec) + 1));
}

void MainWindow::ShowEditedRecord(TKIVRec &rec)
{
    // The change is shown where it happened: its block's node and its row,
    // as a find shows a match (a filter that hides the row is emptied). A row
    // listed already shows its new value first.
    if (const int row = ListModel->RowOf(&rec); row >= 0)
        ListModel->SetValueText(row, FormatValue(rec));
    ShowRecord(*this, &rec);
}

void MainWindow::PropertyViewExit()
{
    PropertyNameCaption->setEnabled(false);
    PropertyTypeCaption->setEnabled(false);
    PropertyNameText->clear();
    PropertyTypeText->clear();
    PropertyHelpText->clear();
}

bool MainWindow::SelectCurrentItem(QAbstractItemView *view, bool orFirst)
{
    QItemSelectionModel *selection = view->selectionModel();
    if (selection->hasSelection())
        return false;
    QModelIndex current = view->currentIndex();
    if (!current.isValid() && orFirst)
        current = view->model()->index(0, 0);
    if (!current.isValid())
        return false;
    selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PropertyView->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        PropertyViewDoubleClick();
        return true;
    }
    const bool inView = watched == BlockTree || watched == PropertyView;
    if (inView && event->type() == QEvent::KeyPress) {
        // A current item that is not selected leaves the keyboard stuck in a
        // view of one item: Up and Down do not move, Enter finds no row. The
        // first such key selects it.
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool moves = key == Qt::Key_Up || key == Qt::Key_Down;
        if ((moves || key == Qt::Key_Return || key == Qt::Key_Enter)
            && SelectCurrentItem(static_cast<QAbstractItemView *>(watched), false) && moves)
            return true;
    }
    if (watched == PropertyView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Up from the first row goes back to the filter line it came from.
        if (key->key() == Qt::Key_Up && !(key->modifiers() & ~Qt::KeypadModifier) && FilterBar->isVisible()
            && PropertyView->currentIndex().row() <= 0) {
            FilterBar->Edit->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Space on the selected row shows it again, as a click on it does.
        const int current = PropertyView->currentIndex().row();
        if (key->key() == Qt::Key_Space && !(key->modifiers() & Qt::ControlModifier)
            && PropertyView->selectionModel()->isRowSelected(current))
            PropertyViewSelectItem(ListFilter->SourceRow(current), true);
        return PropertyViewKeyDown(key->key());
    }
    if (inView && event->type() == QEvent::FocusIn) {
        // Tabbing into a view selects its current (or first) item. Focus that
        // comes back with the window, a menu or a dialog selects nothing, so
        // the window shows what it showed before.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            SelectCurrentItem(static_cast<QAbstractItemView *>(watched), true);
        // Leaving the list emptied the panel: coming back shows the row again.
        const int current = PropertyView->currentIndex().row();
        if (watched == PropertyView && PropertyView->selectionModel()->isRowSelected(current))
            PropertyViewSelectItem(ListFilter->SourceRow(current), true);
    }
    if (watched == PropertyView && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window leaves the list; a
        // dialog, a menu, the menu bar or another program taking the focus
        // does not.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *next = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason
            && next && next != PropertyView && next != MenuBar && next->window() == this)
            PropertyViewExit();
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kivee
