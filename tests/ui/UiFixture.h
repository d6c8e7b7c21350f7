// Helpers of the editor tests: files in a temporary folder, a start of the
// program as main() does it (with the splash closed by its click handler as
// soon as it is up), and a readable form of the block tree.
#pragma once

#include "entity/EntityTree.h"
#include "support/RecordingPlatformUi.h"
#include "support/TestFiles.h"
#include "ui/MainWindow.h"
#include "ui/PropertyList.h"
#include "ui/SplashScreen.h"
#include "values/ValueDisplay.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

namespace kivee::test {

// The platform fake, which can also look at the window when a message comes.
class ProbingPlatformUi : public RecordingPlatformUi {
public:
    std::function<void()> OnMessage;
    int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const TMessageDetail &detail) override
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
inline QTreeWidgetItem *NodeAt(MainWindow &w, const QString &path)
{
    for (QTreeWidgetItemIterator it(w.BlockTree); *it; ++it)
        if (NodePath(*it) == path)
            return *it;
    return nullptr;
}

// The list's rows as "name=value" pairs, in order.
inline QStringList ListRows(MainWindow &w)
{
    QStringList out;
    const auto *model = w.PropertyView->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out.append(model->index(r, 0).data().toString() + u'=' + model->index(r, 1).data().toString());
    return out;
}

// What is selected: "Gun/Mode: Speed=4" (the node's path, then the row), the
// node alone, or "(none)".
inline QString SelectionShown(MainWindow &w)
{
    const QList<QTreeWidgetItem *> nodes = w.BlockTree->selectedItems();
    QString out = nodes.isEmpty() ? QStringLiteral("(none)") : NodePath(nodes.first());
    const QModelIndexList rows = w.PropertyView->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        out += QStringLiteral(": ") + rows.first().data().toString() + u'='
            + rows.first().siblingAtColumn(1).data().toString();
    return out;
}

struct EditorFixture {
    QTemporaryDir Dir;
    ProbingPlatformUi Ui;
    // The window under test, made by Start.
    std::unique_ptr<MainWindow> Window;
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
        Window = std::make_unique<MainWindow>(args);
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (Window->Splash->isVisible() && !SplashSeen) {
                SplashSeen = true;
                Ui.Log.append(QStringLiteral("splash"));
                Window->Splash->PictureClicked();
            }
        });
        poll.start();
        Window->show();
        // FormShow runs queued after the show and returns after the splash.
        QTRY_VERIFY_WITH_TIMEOUT(SplashSeen && !Window->Splash->isVisible(), 2500);
        QCoreApplication::processEvents();
        // The offscreen platform activates a window it shows later, from its
        // event queue: the splash, closed at once, can become the active
        // window after the main window did, and focus events then never reach
        // the main window. A request queued behind the splash's settles it.
        // (qWaitForWindowActive cannot tell: it counts the main window active
        // while its child window, the splash, has the focus.)
        Window->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == Window.get(), 2500);
    }

    // The document state after a successful open of the file.
    void Open(const QString &path)
    {
        Ui.OpenAnswers.push_back(path);
        Window->OpenTriggered();
    }

    ~EditorFixture()
    {
        if (Window)
            Window->Document.SetModified(false);  // the window may close without a question
        Window.reset();
    }
};

// Selects a node or a row as a user's click does.
inline void SelectNode(MainWindow &w, QTreeWidgetItem *node)
{
    w.BlockTree->setCurrentItem(node);
}

inline void SelectRow(MainWindow &w, int row)
{
    w.PropertyView->setCurrentIndex(w.PropertyView->model()->index(row, 0));
}

}  // namespace kivee::test
