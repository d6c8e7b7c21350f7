// The block tree built from loaded files: which records become nodes, where
// they go, and what is expanded.
#include "UiFixture.h"

#include "entity/ReadFile.h"
#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "ui/TreeBuild.h"

#include <QtTest>

using namespace kivee;
using namespace kivee::test;

class TstBlockTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shape_data();
    void shape();
    void nodesKeepTheirRecords();
};

void TstBlockTree::shape_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    QTest::newRow("worked example: lone root") << ExampleFile() << QStringLiteral("abc+");

    // A: ordinary value; B: nested esh with B1 (plain) and B2 (nested esh);
    // C: attribs; D: actor with nothing after it.
    const QByteArray b = EshBlock(2, IntProp("B1", 1) + NestedProp("B2", EshBlock(1, IntProp("X", 1))));
    QTest::newRow("mixed properties") << EntityBlock("abc")
            + EshBlock(4,
                       IntProp("A", 1) + NestedProp("B", b) + NestedProp("C", AttribsBlock({}))
                           + NestedProp("D", ActorBlock({})))
                                      << QStringLiteral("abc+[B[B2],C]");

    QTest::newRow("empty nested esh") << EntityBlock("abc") + EshBlock(1, NestedProp("E", EshBlock(0, {})))
                                      << QStringLiteral("abc+[E]");

    QTest::newRow("nested entity") << EntityBlock("abc")
            + EshBlock(1, NestedProp("N", EntityBlock("inner") + EshBlock(1, IntProp("Q", 1))))
                                   << QStringLiteral("abc+[N]");

    // B1 gets no node; B2 still goes under B, not under the root.
    const QByteArray placement =
        EshBlock(2, NestedProp("B1", ActorBlock({})) + NestedProp("B2", EshBlock(1, IntProp("X", 1))));
    QTest::newRow("placement after a walk without node")
        << EntityBlock("abc") + EshBlock(1, NestedProp("B", placement)) << QStringLiteral("abc+[B[B2]]");

    QTest::newRow("deeper nodes stay collapsed") << EntityBlock("abc")
            + EshBlock(1, NestedProp("B", EshBlock(1, NestedProp("C", EshBlock(1, NestedProp("D", EshBlock(0, {})))))))
                                                 << QStringLiteral("abc+[B[C[D]]]");

    // A first record that is a property: it stands at the top level, and the
    // first block record below it becomes a second top-level node.
    QTest::newRow("file beginning with esh")
        << EshBlock(1, NestedProp("P", EntityBlock("x") + EshBlock(1, NestedProp("Q", EshBlock(0, {})))))
        << QStringLiteral("P+ x[Q]");

    QTest::newRow("control bytes shown visibly")
        << EntityBlock(QByteArray("a\0b", 3)) + EshBlock(1, NestedProp(QByteArray("n\x01", 2), EshBlock(0, {})))
        << QStringLiteral("a\u2400b+[n\u2401]");
}

void TstBlockTree::shape()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    EditorFixture f;
    f.Window = std::make_unique<MainWindow>();
    QVERIFY(ParseEntityImage(file, f.Window->Document.Tree()));
    BuildBlockTree(f.Window->BlockTree, f.Window->Document.Tree());
    QCOMPARE(TreeShape(f.Window->BlockTree), expected);
    QVERIFY(f.Window->BlockTree->selectedItems().isEmpty());
    QCOMPARE(f.Window->PropertyView->model()->rowCount(), 0);
}

void TstBlockTree::nodesKeepTheirRecords()
{
    EditorFixture f;
    f.Window = std::make_unique<MainWindow>();
    QVERIFY(ParseEntityImage(EntityBlock("abc") + EshBlock(1, NestedProp("N", EntityBlock("in") + EshBlock(0, {}))),
                             f.Window->Document.Tree()));
    BuildBlockTree(f.Window->BlockTree, f.Window->Document.Tree());
    QTreeWidgetItem *root = f.Window->BlockTree->topLevelItem(0);
    QCOMPARE(NodeRecord(root), &f.Window->Document.Tree().front());
    QCOMPARE(NodeText(root), QByteArray("abc"));
    QTreeWidgetItem *n = root->child(0);
    QCOMPARE(NodeRecord(n), &f.Window->Document.Tree().front().Children->front());
    QCOMPARE(NodeText(n), QByteArray("N"));

    // An empty tree gives no node; nothing to expand.
    f.Window->BlockTree->clear();
    f.Window->Document.TakeTree(TKIVArr());
    BuildBlockTree(f.Window->BlockTree, f.Window->Document.Tree());
    QCOMPARE(f.Window->BlockTree->topLevelItemCount(), 0);
}

KIVEE_GUI_TEST_MAIN(TstBlockTree)
#include "tst_blocktree.moc"
