// The byte helpers and the value classes of the entity tree.
#include "entity/EntityTree.h"
#include "support/EntBuilder.h"

#include <QtTest>

using namespace kivee;
using namespace kivee::test;

// Checks the byte-order helpers, the value classes of the type codes, block record names and the
// release of a very deep tree.
class BytesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reverseBytes_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("one byte") << Bytes({7}) << Bytes({7});
        QTest::newRow("five bytes") << Bytes({1, 2, 3, 4, 5}) << Bytes({5, 4, 3, 2, 1});
        // Zero bytes are moved like any other byte and do not end the data.
        QTest::newRow("zero bytes are data") << Bytes({0, 0, 0xFF}) << Bytes({0xFF, 0, 0});
    }
    void reverseBytes()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(ReverseBytes(in), out);
    }

    void wordFromBytes_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<qint32>("word");
        // The first byte is the most significant: 0x2A in the last place gives 42.
        QTest::newRow("42") << Bytes({0, 0, 0, 0x2A}) << 42;
        QTest::newRow("most significant first") << Bytes({0x12, 0x34, 0x56, 0x78}) << 0x12345678;
        // Written as -2147483647 - 1 because 2147483648 does not fit an int, so negating that
        // literal would not give an int.
        QTest::newRow("sign bit") << Bytes({0x80, 0, 0, 0}) << qint32(-2147483647 - 1);
        QTest::newRow("all ones") << Bytes({0xFF, 0xFF, 0xFF, 0xFF}) << -1;
        // Only the first four bytes are read: 0, 0, 1, 2 gives 1 * 256 + 2 = 258, and the 5 is
        // ignored.
        QTest::newRow("fifth byte ignored") << Bytes({0, 0, 1, 2, 5}) << 258;
        // Fewer than four bytes: read as the number they spell.
        QTest::newRow("two bytes") << Bytes({1, 2}) << 258;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void wordFromBytes()
    {
        QFETCH(QByteArray, in);
        QFETCH(qint32, word);
        QCOMPARE(WordFromBytes(in), word);
    }

    void bytesFromWord_data()
    {
        QTest::addColumn<qint32>("word");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("258") << 258 << Bytes({0, 0, 1, 2});
        QTest::newRow("0") << 0 << Bytes({0, 0, 0, 0});
        QTest::newRow("-2") << -2 << Bytes({0xFF, 0xFF, 0xFF, 0xFE});
        QTest::newRow("-1") << -1 << Bytes({0xFF, 0xFF, 0xFF, 0xFF});
        QTest::newRow("min") << qint32(-2147483647 - 1) << Bytes({0x80, 0, 0, 0});
        QTest::newRow("max") << 2147483647 << Bytes({0x7F, 0xFF, 0xFF, 0xFF});
    }
    void bytesFromWord()
    {
        QFETCH(qint32, word);
        QFETCH(QByteArray, out);
        QCOMPARE(BytesFromWord(word), out);
        // The word comes back from its four bytes, so the two helpers are inverses on every row.
        QCOMPARE(WordFromBytes(out), word);
        // Reversed, it is the int32 field of the file.
        QCOMPARE(ReverseBytes(BytesFromWord(word)), I32(word));
    }

    // Maps type codes to a value class and a fixed value size; fixedSize is 0 where the class has
    // no fixed size.
    void valueClasses_data()
    {
        QTest::addColumn<qint32>("type");
        QTest::addColumn<int>("cls");
        QTest::addColumn<int>("fixedSize");
        const int none = int(ValueClass::None), one = int(ValueClass::OneByte), packed = int(ValueClass::Packed),
                  counted = int(ValueClass::CountedString);
        QTest::newRow("1") << 1 << one << 1;
        // Types 2 and 3 share a class and a size but are separate codes.
        QTest::newRow("2") << 2 << packed << 4;
        QTest::newRow("3") << 3 << packed << 4;
        QTest::newRow("5") << 5 << packed << 12;
        QTest::newRow("6") << 6 << packed << 20;
        QTest::newRow("13") << 13 << packed << 48;
        QTest::newRow("14") << 14 << packed << 16;
        // addRow builds each row name from the format, so every code gets its own named row.
        for (int t : {4, 8, 9, 11, 26})
            QTest::addRow("%d", t) << t << counted << 0;
        // Gaps between the known codes, codes past them, and negative codes are all None.
        for (int t : {0, 7, 10, 12, 15, 25, 27, -1, -3})
            QTest::addRow("%d", t) << t << none << 0;
    }
    void valueClasses()
    {
        QFETCH(qint32, type);
        QFETCH(int, cls);
        QFETCH(int, fixedSize);
        QCOMPARE(int(ClassOf(type)), cls);
        QCOMPARE(FixedValueSize(type), fixedSize);
    }

    void blockRecordTest()
    {
        // A default record has no block name.
        TKIVRec rec;
        QVERIFY(!IsBlockRecord(rec));
        // BlockName appends the zero bytes itself: 9 tag bytes + 3 = 12.
        rec.Name = BlockName("<attribs>", '3');
        QCOMPARE(rec.Name,
                 QByteArray("<attribs>\0"
                            "3\0",
                            12));
        QVERIFY(IsBlockRecord(rec));
        // Overwriting the name with an ordinary one makes it a plain record again.
        rec.Name = "a<b";
        QVERIFY(!IsBlockRecord(rec));
    }

    // Releasing a tree of any depth does not recurse once per level.
    void deepTreeIsReleased()
    {
        auto tree = std::make_unique<TKIVArr>();
        TKIVArr *level = tree.get();
        // Each level holds one record whose Children array is the next level, so the chain is
        // 300000 arrays deep.
        for (int i = 0; i < 300000; ++i) {
            // emplace_back returns a reference to the new record, which is filled in place.
            TKIVRec &rec = level->emplace_back();
            rec.Name = "P";
            rec.ValueType = 4;
            rec.Children = std::make_unique<TKIVArr>();
            level = rec.Children.get();
        }
        // Destroying the root frees the whole chain; run with one stack frame per level, 300000
        // levels could overflow the stack.
        tree.reset();
        QVERIFY(!tree);
    }
};

QTEST_GUILESS_MAIN(BytesTest)
#include "tst_bytes.moc"
