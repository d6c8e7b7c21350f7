#include "SetValue.h"

#include "entity/TypeCodes.h"

namespace kivee {

namespace {

// The size the record can hold, or -1 for any size.
qsizetype SizeFor(const TKIVRec &record)
{
    // The writer puts a derived record back into its "<attribs>" payload
    // only when it holds exactly one group, so any other size would be
    // dropped silently on save.
    if (record.Kind == TRecordKind::DerivedAttribute)
        return 4;
    switch (FactsOf(record.ValueType).Class) {
    case ValueClass::OneByte:
    case ValueClass::Packed:
        return FactsOf(record.ValueType).FixedSize;
    case ValueClass::None:
        return 0;  // nothing of the value field is read back
    case ValueClass::CountedString:
        break;
    }
    return -1;
}

}  // namespace

SetValueResult SetValue(TKIVRec &record, const QByteArray &bytes)
{
    if (bytes == record.Value)
        return SetValueResult::Unchanged;
    // The "<attribs>" block record keeps the payload as it was read: the
    // writer rebuilds the payload from it and the eight derived records
    // below, so the derived records are where its values change, and the
    // bytes between and after them stay as the file had them.
    // A property named like a block record counts as one, as in the dialog.
    if (IsBlockRecord(record) || record.Kind == TRecordKind::Block)
        return SetValueResult::BlockRecord;
    if (record.Children)
        return SetValueResult::HoldsNestedBlock;
    const qsizetype size = SizeFor(record);
    if (size >= 0 && bytes.size() != size)
        return SetValueResult::WrongSize;
    if (size < 0 && bytes.startsWith('<'))
        return SetValueResult::BeginsWithBlock;
    record.Value = bytes;
    return SetValueResult::Changed;
}

QString RefusalText(SetValueResult r)
{
    switch (r) {
    case SetValueResult::Changed:
    case SetValueResult::Unchanged:
        break;
    case SetValueResult::BlockRecord:
        return QStringLiteral("A block record holds no property value.");
    case SetValueResult::HoldsNestedBlock:
        return QStringLiteral("The value is a nested block.");
    case SetValueResult::WrongSize:
        return QStringLiteral("The value does not have the size of its type.");
    case SetValueResult::BeginsWithBlock:
        return QStringLiteral("A text value cannot begin with \"<\": the file would take it for a nested block.");
    }
    return QString();
}

}  // namespace kivee
