// Records picked from a tree as JSON and read back: the same JSON the tree
// JSON writes for them, and the records it reads back with bytes of their own.
#include "entity/ReadFile.h"
#include "exchange/TreeJson.h"
#include "operations/TreeEdit.h"
#include "support/EntBuilder.h"

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

using namespace kivee;
using namespace kivee::test;

namespace {

// Root "Gun": two rows and a nested block holding one row.
QByteArray GunFile()
{
    const QByteArray inner = EntityBlock("Scope") + EshBlock(1, IntProp("Zoom", 4));
    return EntityBlock("Gun")
        + EshBlock(3, IntProp("Ammo", 30) + StrProp("Label", "a \"b\"") + NestedProp("Sight", inner));
}

TKIVArr Load(const QByteArray &file)
{
    TKIVArr tree;
    if (!ParseEntityImage(file, tree))
        qFatal("fixture does not load");
    return tree;
}

// The records of the root's property list.
const TKIVArr &RootRows(const TKIVArr &tree)
{
    return *tree[0].Children;
}

QByteArray TreeJsonOf(const TKIVArr &tree)
{
    FILE *file = std::tmpfile();
    if (!file || !WriteTreeJson(file, tree))
        qFatal("cannot write the tree JSON");
    const long size = std::ftell(file);
    std::rewind(file);
    QByteArray json(size, '\0');
    const size_t read = std::fread(json.data(), 1, size_t(size), file);
    std::fclose(file);
    json.truncate(qsizetype(read));
    return json;
}

bool SameRecords(const TKIVArr &a, const TKIVArr &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Name != b[i].Name || a[i].Value != b[i].Value || a[i].ValueType != b[i].ValueType
            || a[i].Kind != b[i].Kind || bool(a[i].Children) != bool(b[i].Children))
            return false;
        if (a[i].Children && !SameRecords(*a[i].Children, *b[i].Children))
            return false;
    }
    return true;
}

}  // namespace

class TstRecordsJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesAsTheTreeJson();
    void readsBack();
    void refusals_data();
    void refusals();
};

void TstRecordsJson::writesAsTheTreeJson()
{
    const TKIVArr tree = Load(GunFile());
    // The whole tree picked as its one top record is the tree JSON itself.
    QCOMPARE(RecordsJson({&tree[0]}), TreeJsonOf(tree));
    const TKIVArr &rows = RootRows(tree);
    QCOMPARE(RecordsJson({&rows[0], &rows[1]}),
             QByteArray(R"([{"name":"Ammo","type":3,"value":"0000001e","text":"30"},)"
                        R"({"name":"Label","type":4,"value":"6120226222","text":"a \"b\""}])"
                        "\n"));
    QCOMPARE(RecordsJson({}), QByteArray("[]\n"));
}

void TstRecordsJson::readsBack()
{
    const TKIVArr tree = Load(GunFile());
    const TKIVArr &rows = RootRows(tree);
    TJsonImport read;
    {
        // The records outlive the JSON they were read from.
        const QByteArray json = RecordsJson({&rows[2], &rows[0]});
        read = ImportRecordsJson(json);
    }
    QVERIFY2(read.Ok, qPrintable(read.Error));
    TKIVArr expected;
    expected.push_back(DetachedCopy(rows[2]));
    expected.push_back(DetachedCopy(rows[0]));
    QVERIFY(SameRecords(read.Tree, expected));
}

void TstRecordsJson::refusals_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("not an array") << QByteArray(R"({"name":"A"})")
                                  << QStringLiteral("1:1: expected \"[\": the JSON of a tree is an array of records");
    QTest::newRow("unknown key") << QByteArray(R"([{"name":"A","type":3,"value":"01000000","colour":1}])")
                                 << QStringLiteral("1:42: A: unknown key \"colour\"");
}

void TstRecordsJson::refusals()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const TJsonImport read = ImportRecordsJson(json);
    QVERIFY(!read.Ok);
    QVERIFY(read.Tree.empty());
    QCOMPARE(read.Error, error);
}

QTEST_GUILESS_MAIN(TstRecordsJson)
#include "tst_recordsjson.moc"
