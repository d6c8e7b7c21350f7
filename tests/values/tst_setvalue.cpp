// SetValue, the one way a value changes: which bytes fit which record, that
// equal bytes are no change, and that an "<attribs>" block saves its edits.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "support/EntBuilder.h"
#include "support/ValueBytes.h"
#include "values/SetValue.h"

#include <QTest>

using namespace kivee;
using namespace kivee::test;

namespace {

// The name is the tag, a zero, the version character and a zero. For "<attribs>" with '3' that
// gives 12 bytes, the same 12 searched for in attribsSaveTheirEdits.
QByteArray BlockRecordName(const char *tag, char version)
{
    return QByteArray(tag) + '\0' + version + '\0';
}

}  // namespace

// Both enums are registered so they can serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(kivee::SetValueResult)
Q_DECLARE_METATYPE(kivee::TRecordKind)

class TestSetValue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the record's type code, kind, name, whether it has children, its starting
    // value, the bytes offered and the expected result. The row helper always builds a childless
    // Property named "p".
    void fits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<TRecordKind>("kind");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<SetValueResult>("result");

        const auto row = [](const char *tag, int type, const QByteArray &value, const QByteArray &bytes,
                            SetValueResult result) {
            QTest::newRow(tag) << type << TRecordKind::Property << QByteArray("p") << false << value << bytes << result;
        };
        using R = SetValueResult;
        // Fixed-size types in these rows: 1 takes one byte, 2 and 3 take four, 5 takes twelve, 6
        // twenty, 13 forty-eight and 14 sixteen. Any other length is WrongSize and leaves the
        // value as it was.
        row("1 one byte", 1, Hex("01"), Hex("00"), R::Changed);
        row("1 any byte", 1, Hex("01"), Hex("02"), R::Changed);
        row("1 two bytes", 1, Hex("01"), Hex("0000"), R::WrongSize);
        row("1 empty", 1, Hex("01"), QByteArray(), R::WrongSize);
        row("2 four", 2, Hex("00000000"), Hex("0A1B2C3D"), R::Changed);
        row("2 three", 2, Hex("00000000"), Hex("0A1B2C"), R::WrongSize);
        row("3 five", 3, Hex("00000000"), Hex("0000000001"), R::WrongSize);
        row("5 twelve", 5, QByteArray(12, 0), QByteArray(12, 1), R::Changed);
        row("5 eleven", 5, QByteArray(12, 0), QByteArray(11, 1), R::WrongSize);
        row("6 twenty", 6, QByteArray(20, 0), QByteArray(20, 1), R::Changed);
        row("6 four", 6, QByteArray(20, 0), QByteArray(4, 1), R::WrongSize);
        row("13 forty-eight", 13, QByteArray(48, 0), QByteArray(48, 1), R::Changed);
        row("13 twenty", 13, QByteArray(48, 0), QByteArray(20, 1), R::WrongSize);
        row("14 sixteen", 14, QByteArray(16, 0), QByteArray(16, 1), R::Changed);
        row("14 seventeen", 14, QByteArray(16, 0), QByteArray(17, 1), R::WrongSize);
        // Types 4, 8 and 11 accept any length here, from an empty array up to 40000 bytes, and
        // zero bytes included.
        row("4 longer", 4, QByteArray("ab"), QByteArray(40000, 'x'), R::Changed);
        row("4 emptied", 4, QByteArray("ab"), QByteArray(""), R::Changed);
        row("8 zero bytes", 8, QByteArray("ab"), QByteArray("\0\0", 2), R::Changed);
        // Type 9 refuses bytes whose first character is '<', but a '<' later in the text is
        // accepted.
        row("9 begins with <", 9, QByteArray("ab"), QByteArray("<esh>"), R::BeginsWithBlock);
        row("9 < later", 9, QByteArray("ab"), QByteArray("a<"), R::Changed);
        // Bytes equal to the current value give Unchanged even when they begin with '<'.
        row("26 equal, begins with <", 26, QByteArray("<odd"), QByteArray("<odd"), R::Unchanged);
        row("11 esbin", 11, QByteArray("ab"), QByteArray("\x01\x02\x03"), R::Changed);
        // Types 7, -1 and 30 carry no value. Only empty bytes are accepted, as Unchanged, and any
        // other bytes are WrongSize.
        row("7 no value stays empty", 7, QByteArray(), QByteArray("x"), R::WrongSize);
        row("7 empty is no change", 7, QByteArray(), QByteArray(), R::Unchanged);
        row("-1 no value", -1, QByteArray(), Hex("00000001"), R::WrongSize);
        row("30 no value", 30, QByteArray(), Hex("00"), R::WrongSize);
        row("3 equal", 3, Hex("0000002A"), Hex("0000002A"), R::Unchanged);

        // Derived attributes start as the four bytes 00000005 and must stay four bytes even when
        // their type is 4: "abcd" is accepted, "abcde" is refused.
        const auto derived = [](const char *tag, int type, const QByteArray &bytes, SetValueResult result) {
            QTest::newRow(tag) << type << TRecordKind::DerivedAttribute << QByteArray("Age") << false << Hex("00000005")
                               << bytes << result;
        };
        derived("derived four", 3, Hex("0000001E"), R::Changed);
        derived("derived two", 3, Hex("001E"), R::WrongSize);
        derived("derived of a string type, five", 4, QByteArray("abcde"), R::WrongSize);
        derived("derived of a string type, four", 4, QByteArray("abcd"), R::Changed);

        // Block records are refused as BlockRecord whether recognised by Block kind or by a name
        // built like a block record. Offering bytes equal to the current value still counts as
        // Unchanged.
        const QByteArray attribs = BlockRecordName("<attribs>", '3');
        QTest::newRow("block record") << 0 << TRecordKind::Block << attribs << true << QByteArray(788, 0)
                                      << QByteArray(788, 1) << R::BlockRecord;
        QTest::newRow("block record, equal bytes")
            << 0 << TRecordKind::Block << attribs << true << QByteArray(788, 0) << QByteArray(788, 0) << R::Unchanged;
        QTest::newRow("property named like a block") << 4 << TRecordKind::Property << BlockRecordName("<entity>", '2')
                                                     << false << QByteArray("a") << QByteArray("b") << R::BlockRecord;
        QTest::newRow("block kind, plain name")
            << 0 << TRecordKind::Block << QByteArray("x") << false << QByteArray() << QByteArray("b") << R::BlockRecord;
        // A Property with children is refused as HoldsNestedBlock, even for type 4, which
        // otherwise takes any length, or type 3 given four bytes.
        QTest::newRow("holding a nested block") << 4 << TRecordKind::Property << QByteArray("n") << true << QByteArray()
                                                << QByteArray("b") << R::HoldsNestedBlock;
        QTest::newRow("packed with a block after it") << 3 << TRecordKind::Property << QByteArray("n") << true
                                                      << Hex("00000001") << Hex("00000002") << R::HoldsNestedBlock;
    }
    void fits()
    {
        QFETCH(int, type);
        QFETCH(TRecordKind, kind);
        QFETCH(QByteArray, name);
        QFETCH(bool, nested);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, bytes);
        QFETCH(SetValueResult, result);

        // The record is built field by field, so each case controls exactly the inputs SetValue
        // reads.
        TKIVRec rec;
        rec.Name = name;
        rec.ValueType = type;
        rec.Kind = kind;
        rec.Value = value;
        if (nested)
            rec.Children = std::make_unique<TKIVArr>(1);

        QCOMPARE(SetValue(rec, bytes), result);
        // Only Changed replaces Value. The children, type code and kind are checked to be
        // untouched in every case.
        QCOMPARE(rec.Value, result == SetValueResult::Changed ? bytes : value);
        QCOMPARE(rec.Children != nullptr, nested);
        QCOMPARE(rec.ValueType, type);
        QCOMPARE(rec.Kind, kind);
        // For each result here, RefusalText is empty exactly when ValueStored reports the bytes as
        // stored.
        QCOMPARE(RefusalText(result).isEmpty(), ValueStored(result));
    }

    // Through SetValue, an "<attribs>" block saves its derived records'
    // values in their payload slots; what SetValue refuses never reaches the
    // file, and the payload around the slots stays as read.
    void attribsSaveTheirEdits()
    {
        // Byte i is i * 7 wrapped to a char, for example byte 56 = 392 - 256 = 136. Untouched
        // parts of the payload can then be told apart from zeros or shifted data.
        QByteArray payload(788, 0);
        for (int i = 0; i < 788; ++i)
            payload[i] = char(i * 7);
        const QByteArray file = EntityBlock("Dude") + EshBlock(1, NestedProp("Attributes", AttribsBlock(payload)));
        TKIVArr tree;
        QVERIFY(ParseEntityImage(file, tree));
        // Before any edit, parsing and serialising must reproduce the file exactly. Any later
        // difference then comes from the edits.
        QCOMPARE(SerialiseArray(tree), file);
        // The "<attribs>" block is reached through the first child at each of two nesting levels
        // below the first top-level record.
        TKIVRec &block = tree.at(0).Children->at(0).Children->at(0);
        QCOMPARE(block.Kind, TRecordKind::Block);
        TKIVRec &strength = block.Children->at(0);
        TKIVRec &age = block.Children->at(7);

        // A four-byte word fits the derived record and is stored. The two calls after it are
        // refused for wrong size and leave strength unchanged.
        QCOMPARE(SetValue(age, BytesFromWord(30)), SetValueResult::Changed);
        QCOMPARE(SetValue(strength, QByteArray("\0\0\0\0\x01", 5)), SetValueResult::WrongSize);
        QCOMPARE(SetValue(strength, QByteArray()), SetValueResult::WrongSize);
        // The block itself refuses new bytes, and its payload stays exactly as read.
        QCOMPARE(SetValue(block, QByteArray(788, 'z')), SetValueResult::BlockRecord);
        QCOMPARE(block.Value, payload);

        QByteArray expected = file;
        // at is the offset just past the 12-byte block record name, where the 788-byte payload
        // begins.
        const qsizetype at = file.indexOf(QByteArray("<attribs>\0"
                                                     "3\0",
                                                     12))
            + 12;
        // The only expected change is the four bytes 56 bytes into the payload, rewritten as 30.
        // Every other payload byte must serialise as read.
        expected.replace(at + 56, 4, I32(30));
        QCOMPARE(SerialiseArray(tree), expected);
    }
};

// The test needs no application object, so none is created.
QTEST_APPLESS_MAIN(TestSetValue)
#include "tst_setvalue.moc"
