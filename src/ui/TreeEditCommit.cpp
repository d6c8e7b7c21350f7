#include "TreeEditCommit.h"

#include "MainWindow.h"
#include "ReplaceTreeCommand.h"
#include "TreeBuild.h"
#include "operations/TreeEdit.h"
#include "platform/Dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QUndoStack>

#include <memory>

namespace kivee {

bool CommitTreeEdit(MainWindow &form, const TKIVArr &edited, const QString &text, const TKeptSelection &after)
{
    TSettledTree settled = SettleTree(edited);
    if (!settled.Tree) {
        MessageBeep(TBeep::Error);
        MessageDlg(QStringLiteral("Cannot %1: %2.").arg(text, settled.Refusal), TMsgDlgType::mtError, mbOK);
        return false;
    }
    const TKeptSelection before = KeepSelection(form, form.Document.Tree());
    // The command's first swap is its redo, as it is pushed.
    auto applied = std::make_shared<bool>(false);
    QString name = text;
    name.replace(u'&', QStringLiteral("&&"));  // the menu reads "&" as the mark of a key
    form.UndoStack->push(new TReplaceTreeCommand(form.Document.Tree(), std::move(*settled.Tree), name,
                                                 [&form, applied, before, after](const TKIVArr &) {
                                                     *applied = !*applied;
                                                     ShowReplacedTree(form, *applied ? after : before);
                                                 }));
    return true;
}

void ShowReplacedTree(MainWindow &form, const TKeptSelection &select)
{
    const bool warned = !form.ImageWarning->isHidden();
    form.ResetPanels();
    BuildBlockTree(form.BlockTree, form.Document.Tree());
    form.BlockNameCaption->setEnabled(true);
    form.ImageWarning->setVisible(warned);
    RestoreSelection(form, select);
}

}  // namespace kivee
