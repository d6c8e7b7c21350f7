#include "CompareJump.h"

#include "MainWindow.h"
#include "RecordNavigation.h"
#include "TreeBuild.h"
#include "operations/Address.h"

#include <QTreeWidget>

namespace kivee {

namespace {

// The node of the open file that an address in it names, walking up to the
// nearest level that has a node.
QTreeWidgetItem *NodeAt(QTreeWidget *tree, const TKIVArr &open, QString address)
{
    while (!address.isEmpty()) {
        if (QTreeWidgetItem *node = NodeOf(tree, ResolveAddress(open, address).Record))
            return node;
        address = LevelAddress(address);
    }
    return tree->topLevelItem(0);
}

}  // namespace

QString LevelAddress(const QString &address)
{
    qsizetype cut = 0;
    for (qsizetype i = 0; i < address.size(); ++i) {
        if (address.at(i) == u'\\')
            ++i;  // the escaped character, a "/" among them
        else if (address.at(i) == u'/')
            cut = i;
    }
    return address.left(cut);
}

bool ShowDifference(MainWindow &form, const TDiffEntry &difference)
{
    const TDiffEntry &e = difference;
    if (e.B && IsAddressRow(*e.B))
        return ShowRecord(form, e.B);
    QTreeWidgetItem *node = NodeOf(form.BlockTree, e.B);
    if (!node) {
        // The address in the open file: B's own where it differs from A's.
        const QString here = e.OtherAddress.isEmpty() ? e.Address : e.OtherAddress;
        const bool onlyThere = e.Kind == TDiffKind::OnlyInA || e.Kind == TDiffKind::BlockOnlyInA;
        node = NodeAt(form.BlockTree, form.Document.Tree(), onlyThere ? LevelAddress(here) : here);
    }
    if (!node)
        return false;
    form.BlockTree->setCurrentItem(node);
    form.BlockTree->scrollToItem(node);
    return true;
}

}  // namespace kivee
