// Helpers of the editor tests: files in a temporary folder, a start of the
// program as main() does it (with the splash closed by its click handler as
// soon as it is up), and a readable form of the block tree.
#pragma once

#include "document/common.h"
#include "presentation/ValueDisplay.h"
#include "support/RecordingPlatformUi.h"
#include "support/TestFiles.h"
#include "ui/PropertyList.h"
#include "ui/StartUp.h"
#include "ui/MainWindow.h"
#include "ui/SplashScreen.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace kivee::test {

// The platform fake, which can also look at the window when a message comes.
class ProbingPlatformUi : public RecordingPlatformUi {
public:
    std::function<void()> OnMessage;
    int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons,
                   const TMessageDetail &detail) override
    {
        if (OnMessage)
            OnMessage();
        return RecordingPlatformUi::MessageDlg(msg, type, buttons, detail);
    }
};

// "root[child[grandchild],child2]"; a "+" after a node text marks it expanded.
inline QString TreeShape(const QTreeWidgetItem *node)
{
    QString out = node->text(0);
    if (node->isExpanded())
        out += u'+';
    if (node->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children.append(TreeShape(node->child(i)));
        out += u'[' + children.join(u',') + u']';
    }
    return out;
}

inline QString TreeShape(const QTreeWidget *tree)
{
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top.append(TreeShape(tree->topLevelItem(i)));
    return top.join(u' ');
}

// A node's texts from the top, joined by "/": "Obj/Mode[0]/Inner".
inline QString NodePath(const QTreeWidgetItem *node)
{
    QStringList path;
    for (; node; node = node->parent())
        path.prepend(node->text(0));
    return path.join(u'/');
}

// The node of the main window's block tree at such a path, or none.
inline QTreeWidgetItem *NodeAt(const QString &path)
{
    for (QTreeWidgetItemIterator it(Form1->BlockTree); *it; ++it)
        if (NodePath(*it) == path)
            return *it;
    return nullptr;
}

// The list's rows as "name=value" pairs, in order.
inline QStringList ListRows()
{
    QStringList out;
    const auto *model = Form1->PropertyView->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out.append(model->index(r, 0).data().toString() + u'=' + model->index(r, 1).data().toString());
    return out;
}

// What is selected: "Gun/Mode: Speed=4" (the node's path, then the row), the
// node alone, or "(none)".
inline QString SelectionShown()
{
    const QList<QTreeWidgetItem *> nodes = Form1->BlockTree->selectedItems();
    QString out = nodes.isEmpty() ? QStringLiteral("(none)") : NodePath(nodes.first());
    const QModelIndexList rows = Form1->PropertyView->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        out += QStringLiteral(": ") + rows.first().data().toString() + u'='
            + rows.first().siblingAtColumn(1).data().toString();
    return out;
}

struct EditorFixture {
    QTemporaryDir Dir;
    ProbingPlatformUi Ui;
    bool SplashSeen = false;

    QString Path(const QString &name) const { return Dir.filePath(name); }
    QString Write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = Path(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    // Starts as main() does. Returns once FormShow has finished; the splash
    // is closed by its click handler when it is up, and "splash" goes into
    // the log at that moment.
    void Start(const QStringList &args = {})
    {
        CommandLineArgs = args;
        Modified = false;
        CurrentFileName.clear();
        ClearEntityData();
        CreateForms();
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (Form3->isVisible() && !SplashSeen) {
                SplashSeen = true;
                Ui.Log.append(QStringLiteral("splash"));
                Form3->PictureClicked();
            }
        });
        poll.start();
        Form1->show();
        // FormShow runs queued after the show and returns after the splash.
        QTRY_VERIFY_WITH_TIMEOUT(SplashSeen && !Form3->isVisible(), 2500);
        QCoreApplication::processEvents();
        // The offscreen platform activates a window it shows later, from its
        // event queue: the splash, closed at once, can become the active
        // window after the main window did, and focus events then never reach
        // the main window. A request queued behind the splash's settles it.
        // (qWaitForWindowActive cannot tell: it counts the main window active
        // while its child window, the splash, has the focus.)
        Form1->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == Form1, 2500);
    }

    // The document state after a successful open of the file.
    void Open(const QString &path)
    {
        Ui.OpenAnswers.push_back(path);
        Form1->OpenTriggered();
    }

    ~EditorFixture()
    {
        Modified = false;  // the window may close without a question
        DestroyForms();
        ClearEntityData();
        CurrentFileName.clear();
        CommandLineArgs.clear();
    }
};

// Selects a node or a row as a user's click does.
inline void SelectNode(QTreeWidgetItem *node)
{
    Form1->BlockTree->setCurrentItem(node);
}

inline void SelectRow(int row)
{
    Form1->PropertyView->setCurrentIndex(Form1->PropertyView->model()->index(row, 0));
}

} // namespace kivee::test
