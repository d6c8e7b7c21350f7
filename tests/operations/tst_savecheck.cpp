// Which values read from a file a save of the unchanged tree would not give
// back, by address.
#include "entity/ReadFile.h"
#include "operations/SaveCheck.h"
#include "support/EntBuilder.h"

#include <QtTest>

using namespace kivee;
using namespace kivee::test;

class TstSaveCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changedAddresses_data();
    void changedAddresses();
};

void TstSaveCheck::changedAddresses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("changed");
    const QByteArray e = EntityBlock("Item");
    // Ends with a plain property: a block right after a nested one would be
    // read as following the nested list.
    const QByteArray list = StrProp("Display Name", "Plasma Rifle")
        + NestedProp("Mode[0]", EshBlock(1, IntProp("Spread", 2))) + IntProp("Magazine capacity", 10);

    QTest::newRow("regular file") << e + EshBlock(3, list) << QStringList();
    // Bytes the reader never took into the tree: only they are lost.
    QTest::newRow("unknown block after the list")
        << e + EshBlock(3, list) + QByteArray("<junk>\0trailing", 15) << QStringList();
    QTest::newRow("bytes after an unknown top-level tag")
        << e + EshBlock(3, list) + QByteArray("junk\0more", 9) << QStringList();
    // Not written, and listed nowhere.
    QTest::newRow("unnamed property") << e + EshBlock(4, list + IntProp("", 7)) << QStringList();
    QTest::newRow("header bytes normalised") << e + EshBlock(3, list, '7') << QStringList();

    // A known block after the list hangs below its first property. A text
    // property holds it as its nested block and loses its own value.
    QTest::newRow("block after a list beginning with a text")
        << e + EshBlock(3, list) + EshBlock(1, IntProp("Hidden", 3)) << QStringList{QStringLiteral("Display Name")};
    // A packed value holds no block: the rows below it go.
    QTest::newRow("block after a list beginning with a number") << e + EshBlock(2, IntProp("A", 1) + StrProp("B", "b"))
            + EshBlock(1, IntProp("c", 3)) << QStringList{QStringLiteral("A")};
    QTest::newRow("block after a nested list") << e
            + EshBlock(2,
                       NestedProp("Mode[0]",
                                  EshBlock(2, IntProp("Spread", 2) + IntProp("Cost", 5)) + EshBlock(1, IntProp("c", 3)))
                           + IntProp("Z", 1)) << QStringList{QStringLiteral("Mode[0]/Spread")};
}

void TstSaveCheck::changedAddresses()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, changed);
    TKIVArr tree;
    QVERIFY(ParseEntityImage(file, tree));
    const std::optional<QStringList> found = AddressesChangedBySave(tree);
    QVERIFY(found);
    QCOMPARE(*found, changed);
}

QTEST_GUILESS_MAIN(TstSaveCheck)
#include "tst_savecheck.moc"
