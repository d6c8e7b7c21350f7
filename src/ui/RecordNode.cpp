#include "RecordNode.h"

#include "MainWindow.h"
#include "TreeBuild.h"

#include <QTreeWidgetItemIterator>

#include <functional>

namespace kivee {

QTreeWidgetItem *NodeListing(QTreeWidget *tree, const TKIVRec &rec)
{
    // A level is one array: the record is in it when its address lies
    // within the array's storage.
    const std::less<const TKIVRec *> before;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const TKIVRec *shown = MainWindow::ShownRecord(NodeRecord(*it));
        if (!shown || !shown->Children || shown->Children->empty())
            continue;
        const TKIVRec *first = shown->Children->data();
        if (!before(&rec, first) && before(&rec, first + shown->Children->size()))
            return *it;
    }
    return nullptr;
}

}  // namespace kivee
