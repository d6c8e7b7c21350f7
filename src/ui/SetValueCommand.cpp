#include "SetValueCommand.h"

#include "values/HelpTable.h"
#include "values/SetValue.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

namespace kivee {

namespace {

// A menu item stays readable: long values (hex words, texts) are cut.
constexpr qsizetype ShownValueLength = 40;

}  // namespace

TSetValueCommand::TSetValueCommand(TKIVArr &root, TKIVRec &record, QByteArray before, TShow show, int row)
    : Place(PlaceOf(root, record)), Before(std::move(before)), After(record.Value), Show(std::move(show))
{
    const QString change = ChangeText(record, row);
    // Before the newline: the action's text, where "&" would mark a key.
    QString action = change;
    action.replace(u'&', QStringLiteral("&&"));
    setText(action + u'\n' + change);
}

QString TSetValueCommand::ChangeText(const TKIVRec &record, int row)
{
    const QString name = VisibleText(record.Name);
    if (name.trimmed().isEmpty() && row > 0) {
        // "Undo   = 5" would name nothing: the row is named by its type and place.
        const QString type =
            TypeName(record.ValueType).value_or(QStringLiteral("Unknown (code %1)").arg(record.ValueType));
        return QStringLiteral("edit of %1 row %2").arg(type).arg(row);
    }
    QString value = VisibleText(FormatValue(record));
    if (value.size() > ShownValueLength)
        value = value.left(ShownValueLength - 1) + QChar(0x2026);
    return name + QStringLiteral(" = ") + value;
}

void TSetValueCommand::Put(const QByteArray &bytes)
{
    // Both values have been held by this record: read from the file (whose
    // reader keeps the same sizes) or stored by SetValue.
    TKIVRec &record = *Place.Record();
    [[maybe_unused]] const SetValueResult set = SetValue(record, bytes);
    Q_ASSERT(ValueStored(set));
    if (Show)
        Show(record);
}

void TSetValueCommand::undo()
{
    Put(Before);
}

void TSetValueCommand::redo()
{
    if (!Pushed) {
        Pushed = true;
        return;
    }
    Put(After);
}

}  // namespace kivee
