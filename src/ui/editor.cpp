#include "editor.h"

#include "CompareDock.h"
#include "CutTextTip.h"
#include "DiskChangeBar.h"
#include "DiskWatch.h"
#include "FileDrop.h"
#include "FilterBar.h"
#include "FindBar.h"
#include "JsonExchange.h"
#include "KeptSelection.h"
#include "PropertyList.h"
#include "RecordNavigation.h"
#include "RowCopyText.h"
#include "RowFilter.h"
#include "SetValueCommand.h"
#include "TreeBuild.h"
#include "WindowPlacement.h"
#include "about.h"
#include "document/ImageCheck.h"
#include "document/ReadFile.h"
#include "document/WriteFile.h"
#include "editing/SaveCheck.h"
#include "editwin.h"
#include "presentation/HelpTable.h"
#include "presentation/ValueDisplay.h"
#include "presentation/Win1252.h"
#include "splash.h"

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
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <optional>

namespace kivee {

TForm1 *Form1 = nullptr;
QStringList CommandLineArgs;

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

// Reads `path` into a tree of its own; none after a failure, which the loader
// has reported. The open document stays as it is, and in view while the
// report is up. What identifies the file is noted before the read: a change
// while it runs is a change since.
std::optional<TFileRead> ReadTree(const QString &path)
{
    TFileRead read;
    read.AsRead = TDiskWatch::StampOf(path);
    TReadState state;
    if (StateOf(path, state))
        read.State = state;
    TKIVArr open;
    open.swap(EntityData);
    // A file that may not be written is still shown; Save then asks for
    // another name.
    LoadEntityFile(path, TEmptyTree::Refuse, TOpenFor::Reading);
    read.Tree.swap(EntityData);
    EntityData.swap(open);
    if (IOFailed)
        return std::nullopt;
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

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(InitialCaption());
    OpenDialog1.Title = QStringLiteral("Open Entity");
    OpenDialog1.Filter = QStringLiteral("Entity files (*.ent) |*.ENT");
    OpenDialog1.DefaultExt = QStringLiteral("ent");
    SaveDialog1.Filter = QStringLiteral("Entity files|*.ENT");
    SaveDialog1.DefaultExt = QStringLiteral("ent");
    SaveDialog1.OverwritePrompt = true;
    CreateMenu();
    CreateViews();
    resize(811, 537);
    setMinimumSize(671, 393);
    CenterOnScreen(this);
    FormCreate();
}

void TForm1::CreateMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Open1 = File1->addAction(QStringLiteral("&Open..."), this, &TForm1::Open1Click);
    Save1 = File1->addAction(QStringLiteral("&Save"), this, &TForm1::Save1Click);
    SaveAs1 = File1->addAction(QStringLiteral("Save &As..."), this, &TForm1::SaveAs1Click);
    N2 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("E&xit"), this, &TForm1::Exit1Click);
    File1->addSeparator();
    Reload1 = File1->addAction(QStringLiteral("&Reload"), this, &TForm1::Reload1Click);
    Reload1->setObjectName(QStringLiteral("Reload1"));
    Reload1->setShortcut(QKeySequence::Refresh);
    // There is something to read again while there is something to save.
    Reload1->setEnabled(false);
    connect(Save1, &QAction::enabledChanged, Reload1, &QAction::setEnabled);
    File1->addSeparator();
    Compare1 = File1->addAction(QStringLiteral("&Compare With..."), this, [this] { CompareDock1->Choose(); });
    ExportJson1 = File1->addAction(QStringLiteral("&Export as JSON..."), this, [this] { ExportJson(*this); });
    ImportJson1 = File1->addAction(QStringLiteral("&Import from JSON..."), this, [this] { ImportJson(*this); });
    Compare1->setObjectName(QStringLiteral("Compare1"));
    ExportJson1->setObjectName(QStringLiteral("ExportJson1"));
    ImportJson1->setObjectName(QStringLiteral("ImportJson1"));
    for (QAction *action : {Compare1, ExportJson1, ImportJson1}) {
        action->setEnabled(false);
        connect(Save1, &QAction::enabledChanged, action, &QAction::setEnabled);
    }
    CreateEditMenu();
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    About1 = Help1->addAction(QStringLiteral("&About..."), this, &TForm1::About1Click);
    const std::pair<QAction *, const char *> names[] = {
        {Open1, "Open1"}, {Save1, "Save1"},   {SaveAs1, "SaveAs1"}, {N2, "N2"},     {Exit1, "Exit1"},
        {Undo1, "Undo1"}, {Redo1, "Redo1"}, {Copy1, "Copy1"},     {About1, "About1"}};
    for (const auto &[action, name] : names)
        action->setObjectName(QLatin1String(name));
}

void TForm1::CreateEditMenu()
{
    UndoStack = new QUndoStack(this);
    UndoStack->setObjectName(QStringLiteral("UndoStack"));
    // Undoing back to the saved state leaves nothing to save.
    connect(UndoStack, &QUndoStack::cleanChanged, this, [](bool clean) { Modified = !clean; });
    Edit1 = MainMenu1->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The stack names the change: "Undo Magazine capacity = 25".
    Undo1 = UndoStack->createUndoAction(this, QStringLiteral("&Undo"));
    Undo1->setShortcut(QKeySequence::Undo);
    Redo1 = UndoStack->createRedoAction(this, QStringLiteral("&Redo"));
    Redo1->setShortcut(QKeySequence::Redo);
    Edit1->addAction(Undo1);
    Edit1->addAction(Redo1);
    Edit1->addSeparator();
    Copy1 = Edit1->addAction(QStringLiteral("&Copy"), this, &TForm1::Copy1Click);
    Copy1->setShortcut(QKeySequence::Copy);
    Edit1->addSeparator();
    Find1 = Edit1->addAction(QStringLiteral("&Find..."), this, [this] { FindBar1->Open(); });
    Find1->setShortcut(QKeySequence::Find);
    FindNext1 = Edit1->addAction(QStringLiteral("Find &Next"), this, [this] { FindBar1->FindNext(); });
    FindNext1->setShortcut(QKeySequence::FindNext);
    FindPrevious1 = Edit1->addAction(QStringLiteral("Find Pre&vious"), this, [this] { FindBar1->FindPrevious(); });
    FindPrevious1->setShortcut(QKeySequence::FindPrevious);
    FilterRows1 = Edit1->addAction(QStringLiteral("F&ilter Rows"), this, [this] { FilterBar1->Open(); });
    FilterRows1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    for (QAction *action : {Find1, FindNext1, FindPrevious1, FilterRows1})
        action->setShortcutContext(Qt::WindowShortcut);
    Find1->setObjectName(QStringLiteral("Find1"));
    FindNext1->setObjectName(QStringLiteral("FindNext1"));
    FindPrevious1->setObjectName(QStringLiteral("FindPrevious1"));
    FilterRows1->setObjectName(QStringLiteral("FilterRows1"));
}

void TForm1::CreateViews()
{
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->installEventFilter(this);
    connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> selected = TreeView1->selectedItems();
        TreeView1Change(selected.value(0));
    });

    ListModel = new TPropertyListModel(this);
    ListView1 = new QTreeView;
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListFilter = new TRowFilterModel(ListModel, this);
    ListView1->setModel(ListFilter);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->header()->setStretchLastSection(true);
    ListView1->header()->resizeSection(0, 125);
    // A text cut at its column's edge shows whole in a tooltip.
    ListView1->setItemDelegate(new TCutTextTip(ListView1));
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                // The row that lost the selection is reported before the one that got it.
                for (const QModelIndex &index : deselected.indexes())
                    if (index.column() == 0)
                        ListView1SelectItem(ListFilter->mapToSource(index).row(), false);
                for (const QModelIndex &index : selected.indexes())
                    if (index.column() == 0)
                        ListView1SelectItem(ListFilter->mapToSource(index).row(), true);
            });
    // A click on the selected row shows it again, though its selection does
    // not change: the panel may have been emptied by leaving the list.
    connect(ListView1, &QAbstractItemView::pressed, this, [this](const QModelIndex &index) {
        if (ListView1->selectionModel()->isRowSelected(index.row()))
            ListView1SelectItem(ListFilter->mapToSource(index).row(), true);
    });

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(TreeView1);
    // The filter line sits above the list, in the list's pane.
    auto *listPane = new QWidget;
    auto *listColumn = new QVBoxLayout(listPane);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    FilterBar1 = new TFilterBar(ListFilter, ListView1);
    listColumn->addWidget(FilterBar1);
    listColumn->addWidget(ListView1, 1);
    Splitter1->addWidget(listPane);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({241, 811 - 241 - 5 - 288});

    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(CreateImageWarning());
    column->addWidget(CreateDiskWatch());
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Splitter1, 1);
    row->addWidget(CreatePanel());
    column->addLayout(row, 1);
    FindBar1 = new TFindBar(this);
    column->addWidget(FindBar1);
    setCentralWidget(central);
    // The views take the focus first, the warning's close button after them,
    // so that the window opens with the tree in hand as without the warning.
    QWidget::setTabOrder(ListView1, ImageWarningClose);
    CompareDock1 = new TCompareDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, CompareDock1);
    CompareDock1->hide();
    // Every edit, undo and redo (and an import) changes the comparison.
    connect(UndoStack, &QUndoStack::indexChanged, CompareDock1, &TCompareDock::Update);
}

QWidget *TForm1::CreateDiskWatch()
{
    DiskChangeBar1 = new TDiskChangeBar;
    DiskWatch1 = new TDiskWatch(this);
    connect(DiskWatch1, &TDiskWatch::Changed, this, [this](bool removed) {
        DiskChangeBar1->ShowChange(QFileInfo(DiskWatch1->Path()).fileName(), removed);
    });
    connect(DiskChangeBar1, &TDiskChangeBar::ReloadClicked, this, &TForm1::Reload1Click);
    // A file dropped from a file manager opens as one chosen in File > Open;
    // JSON is imported as with File > Import from JSON, once a file is open.
    setAcceptDrops(true);
    auto *drop = new TFileDrop(this);
    drop->Takes = [this](const QString &path) { return !IsJsonFileName(path) || ImportJson1->isEnabled(); };
    installEventFilter(drop);
    connect(drop, &TFileDrop::Dropped, this, &TForm1::FileDropped);
    return DiskChangeBar1;
}

QWidget *TForm1::CreateImageWarning()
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

QWidget *TForm1::CreatePanel()
{
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(288);

    GroupBox1 = new QGroupBox(QStringLiteral("Block Information"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedHeight(161);
    Label4 = CaptionLabel(QStringLiteral("Name:"), GroupBox1, "Label4");
    Label3 = DataLabel(GroupBox1, "Label3");
    Label1 = CaptionLabel(QStringLiteral("Object type:"), GroupBox1, "Label1");
    Label5 = DataLabel(GroupBox1, "Label5");
    Label6 = HelpLabel(GroupBox1, "Label6", 73);
    LayOutGroup(GroupBox1, Label4, Label3, Label1, Label5, Label6);

    GroupBox2 = new QGroupBox(QStringLiteral("Property Information"), Panel1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setFixedHeight(177);
    Label7 = CaptionLabel(QStringLiteral("Name:"), GroupBox2, "Label7");
    Label10 = DataLabel(GroupBox2, "Label10");
    Label8 = CaptionLabel(QStringLiteral("Type:"), GroupBox2, "Label8");
    Label11 = DataLabel(GroupBox2, "Label11");
    Label12 = HelpLabel(GroupBox2, "Label12", 89);
    LayOutGroup(GroupBox2, Label7, Label10, Label8, Label11, Label12);

    auto *column = new QVBoxLayout(Panel1);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    column->addWidget(GroupBox1);
    column->addWidget(GroupBox2);
    column->addStretch(1);
    return Panel1;
}

// ---- Document commands ----

void TForm1::FormCreate()
{
    setWindowTitle(windowTitle() + CaptionVersion());
    Modified = false;
    Save1->setEnabled(false);
    SaveAs1->setEnabled(false);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!Shown) {
        Shown = true;
        // After the window is on screen, so the splash shows over it.
        QMetaObject::invokeMethod(this, &TForm1::FormShow, Qt::QueuedConnection);
    }
}

void TForm1::FormShow()
{
    Form3->ShowModal();
    if (CommandLineArgs.isEmpty())
        return;
    CurrentFileName = AbsolutePath(CommandLineArgs.first());
    if (!ReadCurrentFile())
        return OpenFailed();
    BuildBlockTree();
    Save1->setEnabled(true);
    SaveAs1->setEnabled(true);
    Label4->setEnabled(true);
    UpdateCaption();
}

int TForm1::AskSaveChanges()
{
    MessageBeep(TBeep::Warning);
    return MessageDlg(QStringLiteral("Save changes to ") + QFileInfo(CurrentFileName).fileName() + u'?',
                      TMsgDlgType::mtWarning, mbYes | mbNo | mbCancel);
}

void TForm1::Open1Click()
{
    if (!Platform().OpenDialog(OpenDialog1))
        return;
    OpenFile(AbsolutePath(OpenDialog1.FileName));
}

bool TForm1::MayReplaceEdits()
{
    if (!Modified)
        return true;
    const int answer = AskSaveChanges();
    if (answer != mrYes)
        return answer == mrNo;
    if (!SaveDocument())
        return false;
    Modified = false;
    return true;
}

void TForm1::Reload1Click()
{
    if (!Save1->isEnabled() || !MayReplaceEdits())
        return;
    const TKeptSelection kept = KeepSelection(*this, EntityData);
    // Noted before the read: a change while it runs is a change since.
    std::optional<TFileRead> tree = ReadTree(CurrentFileName);
    if (!tree) {
        // The document in memory may be the only good copy left.
        const QFileInfo file(CurrentFileName);
        DiskChangeBar1->ShowReadFailed(file.fileName(), !file.exists());
        return;
    }
    TakeTree(std::move(*tree));
    BuildBlockTree();
    FinishOpen();
    RestoreSelection(*this, kept);
}

void TForm1::FileDropped(const QString &dropped)
{
    const QString path = AbsolutePath(dropped);
    if (IsJsonFileName(path))
        return ImportJsonFile(*this, path);
    // Read before anything is asked: a file that does not load changes nothing.
    std::optional<TFileRead> tree = ReadTree(path);
    if (!tree)
        return;
    const bool editsOfThisFile = Modified && SameFile(path, CurrentFileName);
    if (!MayReplaceEdits())
        return;
    // The edits were saved over the dropped file itself: the document is what
    // the file holds now, and what was read before the save is out of date.
    if (editsOfThisFile && !Modified)
        return;
    CurrentFileName = path;
    TakeTree(std::move(*tree));
    BuildBlockTree();
    FinishOpen();
}

void TForm1::OpenFile(const QString &chosen)
{
    if (!Modified) {
        CurrentFileName = chosen;
        ResetPanels();
        // Nothing shows the old tree any more: its memory goes before the
        // new one is read.
        ClearEntityData();
        if (!ReadCurrentFile())
            return OpenFailed();
        BuildBlockTree();
        return FinishOpen();
    }
    const int answer = AskSaveChanges();
    if (answer != mrYes && answer != mrNo)
        return;
    if (answer == mrYes && !SaveDocument())
        return;
    // The old tree stays in view while the file is read and while a failure
    // is reported.
    CurrentFileName = chosen;
    if (!ReadCurrentFile())
        return OpenFailed();
    BuildBlockTree();
    FinishOpen();
}

bool TForm1::ReadCurrentFile()
{
    // The comparison may point into a tree the open has emptied already.
    CompareDock1->Suspend();
    // Noted before the read: a change while it runs is a change since.
    std::optional<TFileRead> tree = ReadTree(CurrentFileName);
    if (!tree)
        return false;
    TakeTree(std::move(*tree));
    return true;
}

void TForm1::TakeTree(TFileRead &&read)
{
    // The commands and the comparison point into the tree being replaced.
    CompareDock1->Suspend();
    UndoStack->clear();
    DiskChangeBar1->hide();
    DiskWatch1->Track(CurrentFileName, read.AsRead);
    LoadedFile = read.State;
    {
        // The views point into the tree they show: it goes once they are empty.
        TKIVArr shown;
        shown.swap(EntityData);
        EntityData.swap(read.Tree);
        ResetPanels();
    }
    LossyFile.clear();
    ChangingFile.clear();
    ChangingAddresses.clear();
    ReadOnly = !MayWriteFile(QFile::encodeName(CurrentFileName));
    CheckSavedImage();
}

void TForm1::CheckSavedImage()
{
    const std::optional<TImageDifference> difference = CompareSavedImage(CurrentFileName, EntityData);
    if (!difference || difference->ChangedBytes == 0)
        return;
    QString text = QStringLiteral("Saving will change this file: %1 of its %2 bytes are not kept as they are.")
                       .arg(difference->ChangedBytes)
                       .arg(difference->FileSize);
    const std::optional<QStringList> changed = AddressesChangedBySave(EntityData);
    if (changed && changed->isEmpty()) {
        // Only bytes the editor could not read go.
        LossyFile = CurrentFileName;
    } else {
        ChangingFile = CurrentFileName;
        ChangingAddresses = changed.value_or(QStringList());
        text += changed ? QStringLiteral(" Values read from it would change: %1.").arg(FirstAddresses(*changed))
                        : QStringLiteral(" Values read from it could change.");
        text += QStringLiteral(" It can be saved only under another name.");
    }
    ImageWarningText->setText(text);
    ImageWarning->show();
}

void TForm1::FinishOpen()
{
    Modified = false;
    Save1->setEnabled(true);
    SaveAs1->setEnabled(true);
    Label4->setEnabled(true);
    UpdateCaption();
    CompareDock1->Resume();
}

// After a failed open the document goes: back to the state without a
// document, so that neither Save nor the question at closing can write a
// tree over the file that failed to load.
void TForm1::OpenFailed()
{
    CompareDock1->End();
    UndoStack->clear();
    DiskChangeBar1->hide();
    DiskWatch1->Stop();
    ResetPanels();
    ClearEntityData();
    LossyFile.clear();
    ChangingFile.clear();
    ChangingAddresses.clear();
    ReadOnly = false;
    Modified = false;
    Save1->setEnabled(false);
    SaveAs1->setEnabled(false);
    setWindowTitle(InitialCaption() + CaptionVersion());
}

bool TForm1::MayRewrite(const QString &path)
{
    if (!ChangingFile.isEmpty() && SameFile(path, ChangingFile)) {
        MessageBeep(TBeep::Warning);
        const QString what = ChangingAddresses.isEmpty()
            ? QStringLiteral(" could change values the editor read from it.")
            : QStringLiteral(" would change values the editor read from it: %1.").arg(FirstAddresses(ChangingAddresses));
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

bool TForm1::MayOverwriteDiskChange(const QString &path)
{
    // A file removed meanwhile is simply written again; what is no longer a
    // file is not written over, and the save reports that.
    if (!SameFile(path, DiskWatch1->Path()) || !DiskWatch1->ChangedOnDisk() || !QFileInfo(path).isFile())
        return true;
    MessageBeep(TBeep::Warning);
    return MessageDlg(QFileInfo(path).fileName()
                          + QStringLiteral(" has been changed on the disk since it was read. Save over it anyway?"),
                      TMsgDlgType::mtWarning, mbYes | mbNo | mbDefaultNo)
        == mrYes;
}

bool TForm1::SaveDocument()
{
    return ReadOnly ? SaveDocumentAs() : SaveDocumentTo(CurrentFileName);
}

bool TForm1::SaveDocumentTo(const QString &path)
{
    if (!MayRewrite(path) || !MayOverwriteDiskChange(path))
        return false;
    // The save replaces the file: the watch is not to take that for another
    // program's change, and follows the new file afterwards.
    DiskWatch1->Pause();
    // A change the user agreed to save over, or a file removed meanwhile:
    // what is there now is replaced, but never through a link. Another name
    // is saved by its name.
    const bool overRead = LoadedFile && path == CurrentFileName;
    if (overRead && DiskWatch1->ChangedOnDisk())
        TakeStateAgain(*LoadedFile);
    SaveEntityFile(path, overRead ? &*LoadedFile : nullptr);
    if (IOFailed) {
        DiskWatch1->Resume();
        return false;
    }
    // The file saved is the one the next save replaces.
    TReadState saved;
    if (overRead)
        TakeStateAgain(*LoadedFile);
    else
        LoadedFile = StateOf(path, saved) ? std::optional(saved) : std::nullopt;
    DiskWatch1->Track(path);
    DiskChangeBar1->hide();
    // The file saved is the tree's own image now.
    ImageWarning->hide();
    UndoStack->setClean();
    return true;
}

bool TForm1::SaveDocumentAs()
{
    SaveDialog1.FileName = CurrentFileName;
    if (!Platform().SaveDialog(SaveDialog1))
        return false;
    const QString target = AbsolutePath(SaveDialog1.FileName);
    if (!SaveDocumentTo(target))
        return false;
    CurrentFileName = target;
    // Just written, so writable.
    ReadOnly = false;
    UpdateCaption();
    // Saved under its new name, the document no longer stands for the file
    // it was read from.
    LossyFile.clear();
    return true;
}

void TForm1::Save1Click()
{
    if (SaveDocument())
        Modified = false;
}

void TForm1::SaveAs1Click()
{
    if (SaveDocumentAs())
        Modified = false;
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::About1Click()
{
    AboutBox->exec();
}

void TForm1::Copy1Click()
{
    const TKIVRec *rec = ListModel->RecordAt(SelectedRow());
    if (!rec)
        return;
    const QString text = RowCopyText(EntityData, *rec);
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

bool TForm1::FormClose()
{
    if (!Modified)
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

void TForm1::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TForm1::ResetPanels()
{
    Label1->setEnabled(false);
    Label5->hide();
    Label4->setEnabled(false);
    Label3->clear();
    Label6->clear();
    Label7->setEnabled(false);
    Label8->setEnabled(false);
    Label10->clear();
    Label11->clear();
    Label12->clear();
    ListModel->Clear();
    TreeView1->clear();
    ImageWarning->hide();
}

void TForm1::UpdateCaption()
{
    // Qt reads "[*]" in a caption as the modified marker; "[*][*]" shows it.
    QString name = QFileInfo(CurrentFileName).fileName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    if (ReadOnly)
        name += QStringLiteral(" [read-only]");
    setWindowTitle(name + QStringLiteral(" - Orv: KIV Entities Editor") + CaptionVersion());
}

// ---- Views ----

TKIVRec *TForm1::ShownRecord(TKIVRec *nodeRecord)
{
    if (nodeRecord && nodeRecord->Children && !nodeRecord->Children->empty()
        && IsBlockRecord(nodeRecord->Children->front()))
        return &nodeRecord->Children->front();
    return nodeRecord;
}

void TForm1::TreeView1Change(QTreeWidgetItem *node)
{
    if (!node)
        return;
    ListModel->Clear();
    Label10->clear();
    Label11->clear();
    Label7->setEnabled(false);
    Label8->setEnabled(false);
    Label12->clear();

    const QByteArray text = NodeText(node);
    Label3->setText(VisibleText(text));
    Label6->setText(FromWin1252(FindHelpText(text)));

    TKIVRec *shown = ShownRecord(NodeRecord(node));
    if (shown && shown->Name == EntityName2()) {
        Label5->setText(VisibleText(shown->Value));
        Label1->setEnabled(true);
        Label5->show();
    } else {
        Label1->setEnabled(false);
        Label5->hide();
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

void TForm1::ListView1SelectItem(int row, bool)
{
    const TKIVRec *rec = ListModel->RecordAt(row);
    if (!rec)
        return;
    Label10->setText(VisibleText(rec->Name));
    Label7->setEnabled(true);
    const std::optional<QString> type = TypeName(rec->ValueType);
    Label11->setText(type ? *type : QStringLiteral("Unknown (code %1)").arg(rec->ValueType));
    Label8->setEnabled(true);
    Label12->setText(FromWin1252(FindHelpText(rec->Name)));
}

int TForm1::SelectedRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : ListFilter->mapToSource(rows.first()).row();
}

void TForm1::ListView1DblClick()
{
    const int row = SelectedRow();
    TKIVRec *rec = ListModel->RecordAt(row);
    if (!rec)
        return;
    Form2->PrepareEditor(rec, VisibleText(rec->Name));
    connect(Form2, &TForm2::Committed, this, &TForm1::RecordCommit, Qt::UniqueConnection);
    Form2->exec();
    ListModel->SetValueText(row, FormatValue(*rec));
}

bool TForm1::ListView1KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    ListView1DblClick();
    return true;
}

void TForm1::RecordCommit(TKIVRec *rec, const QByteArray &before)
{
    UndoStack->push(new TSetValueCommand(*rec, before, [this](TKIVRec &changed) { ShowEditedRecord(changed); }));
}

void TForm1::ShowEditedRecord(TKIVRec &rec)
{
    // The change is shown where it happened: its block's node and its row,
    // as a find shows a match (a filter that hides the row is emptied). A row
    // listed already shows its new value first.
    if (const int row = ListModel->RowOf(&rec); row >= 0)
        ListModel->SetValueText(row, FormatValue(rec));
    ShowRecord(*this, &rec);
}

void TForm1::ListView1Exit()
{
    Label7->setEnabled(false);
    Label8->setEnabled(false);
    Label10->clear();
    Label11->clear();
    Label12->clear();
}

bool TForm1::SelectCurrentItem(QAbstractItemView *view, bool orFirst)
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

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListView1DblClick();
        return true;
    }
    const bool inView = watched == TreeView1 || watched == ListView1;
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
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Space on the selected row shows it again, as a click on it does.
        const int current = ListView1->currentIndex().row();
        if (key->key() == Qt::Key_Space && !(key->modifiers() & Qt::ControlModifier)
            && ListView1->selectionModel()->isRowSelected(current))
            ListView1SelectItem(ListFilter->SourceRow(current), true);
        return ListView1KeyDown(key->key());
    }
    if (inView && event->type() == QEvent::FocusIn) {
        // Tabbing into a view selects its current (or first) item. Focus that
        // comes back with the window, a menu or a dialog selects nothing, so
        // the window shows what it showed before.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            SelectCurrentItem(static_cast<QAbstractItemView *>(watched), true);
    }
    if (watched == ListView1 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window leaves the list; a
        // dialog, a menu, the menu bar or another program taking the focus
        // does not.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *next = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && reason != Qt::MenuBarFocusReason && next && next != ListView1 && next != MainMenu1
            && next->window() == this)
            ListView1Exit();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kivee
