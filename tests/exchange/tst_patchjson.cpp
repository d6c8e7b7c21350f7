// The patch JSON: a change written as patch make writes it reads back as the
// same change, and a patch that cannot be applied is refused with the reason.
#include "entity/BlockDepth.h"
#include "exchange/PatchJson.h"
#include "exchange/TreeJson.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace kivee;

namespace {

// A patch of the given change objects, as patch make lays it out.
QByteArray Patch(const std::vector<QByteArray> &changes)
{
    JsonObject patch;
    patch.Add("format", QStringLiteral("kivee-patch"));
    patch.Add("version", qint64(1));
    patch.AddRaw("changes", JsonArray(changes, 1));
    return patch.Render(0) + '\n';
}

}  // namespace

class TestPatchJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every field of a written change comes back, text with characters that
    // JSON escapes included.
    void writtenChangeReadsBack()
    {
        TDiffEntry entry;
        entry.Address = QStringLiteral("Weapon/Name#2");
        entry.TypeA = 4;
        entry.TextA = QStringLiteral("a \"quoted\"\\ line\n\u00e9");
        entry.TextB = QStringLiteral("\t\u20ac");
        entry.ValueA = QByteArray("a \"quoted\"\\ line\n\xE9");
        entry.ValueB = QByteArray("\t\x80");
        JsonObject change;
        AddValueChange(change, entry);
        const PatchRead read = ReadPatchJson(Patch({change.Render(1)}));
        QVERIFY2(read.Changes, qPrintable(read.Problem));
        QCOMPARE(read.Changes->size(), size_t(1));
        const ValueChange &c = read.Changes->front();
        QCOMPARE(c.Address, entry.Address);
        QCOMPARE(c.Type, std::optional<qint32>(4));
        QCOMPARE(c.OldText, std::optional<QString>(entry.TextA));
        QCOMPARE(c.NewText, entry.TextB);
        QCOMPARE(c.OldValue, std::optional<QByteArray>(entry.ValueA));
        QCOMPARE(c.NewValue, std::optional<QByteArray>(entry.ValueB));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("problem");
        const auto change = [](const QByteArray &fields) { return Patch({"{" + fields + "}"}); };
        QTest::newRow("not JSON") << QByteArray("{\"format\":") << QStringLiteral("not JSON");
        QTest::newRow("another format") << QByteArray("{\"format\":\"other\",\"version\":1,\"changes\":[]}")
                                        << QStringLiteral("not a kivee patch");
        QTest::newRow("another version") << QByteArray("{\"format\":\"kivee-patch\",\"version\":3,\"changes\":[]}")
                                         << QStringLiteral("patch version 3 is not known");
        QTest::newRow("changes no list") << QByteArray("{\"format\":\"kivee-patch\",\"version\":1,\"changes\":{}}")
                                         << QStringLiteral("\"changes\" is not a list");
        QTest::newRow("no address") << change("\"new\":\"1\"") << QStringLiteral("change 1: no \"address\"");
        QTest::newRow("type no code") << change("\"address\":\"A\",\"type\":1.5,\"new\":\"1\"")
                                      << QStringLiteral("change 1: \"type\" is not a type code");
        QTest::newRow("nothing new") << change("\"address\":\"A\",\"old\":\"1\"")
                                     << QStringLiteral("change 1: neither \"newValue\" nor \"new\"");
        QTest::newRow("odd hex") << change("\"address\":\"A\",\"newValue\":\"123\"")
                                 << QStringLiteral("change 1: \"newValue\" is not a hex string");
        QTest::newRow("not hex") << change("\"address\":\"A\",\"oldValue\":\"zz\",\"new\":\"1\"")
                                 << QStringLiteral("change 1: \"oldValue\" is not a hex string");
    }
    // A record of a patch is read as build reads a tree, by its depth rule:
    // one nested deeper than an entity file may be is refused for that, with
    // the tree reader's words, though the patch's JSON nests deeper still.
    void recordTooDeep()
    {
        TKIVArr tree;
        TKIVRec *rec = &tree.emplace_back();
        for (int level = 0; level < MaxBlockDepth + 5; ++level) {
            rec->Name = "n";
            rec->ValueType = 4;
            rec->Children = std::make_unique<TKIVArr>();
            rec = &rec->Children->emplace_back();
        }
        rec->Name = "x";
        rec->ValueType = 3;
        rec->Value = BytesFromWord(1);
        char *data = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&data, &size);
        QVERIFY(out);
        const bool written = WriteTreeJson(out, tree);
        std::fclose(out);
        const QByteArray json(data, qsizetype(size));
        std::free(data);
        QVERIFY(written);
        const QByteArray patch = R"({"format":"kivee-patch","version":2,"changes":[{"kind":"added","address":"n",)"
                                 R"("in":"","after":null,"before":null,"record":)"
            + json.trimmed().mid(1).chopped(1) + "}]}";
        const PatchRead read = ReadPatchJson(patch);
        QVERIFY(!read.Changes);
        QVERIFY2(read.Problem.startsWith(QStringLiteral("change 1: \"record\": "))
                     && read.Problem.contains(QStringLiteral("nested too deeply")),
                 qPrintable(read.Problem));
    }

    void refused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, problem);
        const PatchRead read = ReadPatchJson(json);
        QVERIFY(!read.Changes);
        QVERIFY2(read.Problem.startsWith(problem), qPrintable(read.Problem));
    }
};

QTEST_APPLESS_MAIN(TestPatchJson)
#include "tst_patchjson.moc"
