/*
 * Serves the main window's property list as a two-column table model: each row holds a pointer to
 * a record, column 0 shows its name and column 1 its value. Value texts are formatted when first
 * asked for and cached in the row's mutable fields; SetValueText sets a cache directly, and
 * ValuesChanged drops every cache so the next draw formats again. data answers by role: display
 * texts, bold font and tooltip from the optional marks, a colour swatch, and a tooltip chosen from
 * mark, long-text length or image picture, in that order.
 */
#include "PropertyList.h"

#include "LongText.h"
#include "RowMarks.h"
#include "ValuePictures.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QFont>

namespace kivee {

void TPropertyListModel::SetRecords(std::vector<TKIVRec *> records)
{
    // The reset brackets the change so views drop their old indexes; every new row starts with no
    // cached value text, so nothing is formatted here.
    beginResetModel();
    Rows.clear();
    Rows.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        Rows[i].Rec = records[i];
    endResetModel();
}

void TPropertyListModel::Clear()
{
    // With no rows there is nothing for views to drop, so the reset is skipped.
    if (Rows.empty())
        return;
    beginResetModel();
    Rows.clear();
    endResetModel();
}

TKIVRec *TPropertyListModel::RecordAt(int row) const
{
    // An out-of-range row, such as -1 when nothing is selected, gives null.
    return row >= 0 && size_t(row) < Rows.size() ? Rows[size_t(row)].Rec : nullptr;
}

int TPropertyListModel::RowOf(const TKIVRec *rec) const
{
    // Compares pointers in order, so a record held by two rows gives the first.
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Rec == rec)
            return int(i);
    return -1;
}

QString TPropertyListModel::NameText(int row) const
{
    return BoundedVisibleText(Rows[size_t(row)].Rec->Name);
}

const QString &TPropertyListModel::ValueText(int row) const
{
    const TRow &r = Rows[size_t(row)];
    // ValueLength keeps the length of the whole text, because the cached text may be cut short;
    // LongTextTipData compares that length with ShownTextLength.
    if (!r.HasValueText) {
        QByteArray buffer;
        const QByteArray &text = FormatValueInto(*r.Rec, buffer);
        r.ValueText = BoundedVisibleText(text);
        r.ValueLength = text.size();
        r.HasValueText = true;
    }
    return r.ValueText;
}

void TPropertyListModel::SetValueText(int row, const QByteArray &text)
{
    // A row outside the model is ignored.
    if (row < 0 || size_t(row) >= Rows.size())
        return;
    Rows[size_t(row)].ValueText = BoundedVisibleText(text);
    Rows[size_t(row)].ValueLength = text.size();
    Rows[size_t(row)].HasValueText = true;
    const QModelIndex cell = index(row, 1);
    // Only the value cell changes, and the swatch and tooltips follow the value, so those roles
    // are reported too.
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole});
}

void TPropertyListModel::ValuesChanged()
{
    if (Rows.empty())
        return;
    for (TRow &r : Rows) {
        r.HasValueText = false;
        // The string is released, not only flagged, so a long list does not keep every formatted
        // value.
        r.ValueText = QString();
    }
    // One notice covers column 1 of every row: with 3 rows, index(0,1) to index(2,1).
    Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, 1), {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole});
}

int TPropertyListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Rows.size());
}

int TPropertyListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

void TPropertyListModel::SetMarks(const TRowMarks *marks)
{
    Marks = marks;
    // Both columns are reported because the tooltip comes from the marks in either column.
    if (!Rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 1), {Qt::FontRole, Qt::ToolTipRole});
}

QVariant TPropertyListModel::MarkData(const QModelIndex &index, int role) const
{
    // The bold font goes to the Value column only; the mark's tooltip goes to both.
    if (!Marks || (role == Qt::FontRole && index.column() != 1))
        return QVariant();
    // The marks are asked on every call, nothing is cached, which is why SetMarks must be called
    // again when their answers change.
    const std::optional<QString> mark = Marks->Mark(*Rows[size_t(index.row())].Rec);
    if (!mark)
        return QVariant();
    if (role == Qt::ToolTipRole)
        return *mark;
    QFont bold;
    bold.setBold(true);
    return bold;
}

QVariant TPropertyListModel::PictureData(const QModelIndex &index, int role) const
{
    if (index.column() != 1)
        return QVariant();
    const TKIVRec &rec = *Rows[size_t(index.row())].Rec;
    if (role == Qt::DecorationRole) {
        // A null pixmap means the value has no swatch, so no decoration is drawn.
        const QPixmap swatch = ColourSwatch(rec, SwatchSide);
        return swatch.isNull() ? QVariant() : QVariant(swatch);
    }
    // An empty tip gives an invalid variant, so data shows no tooltip.
    const QString tip = ImageRectTip(rec);
    return tip.isEmpty() ? QVariant() : QVariant(tip);
}

QVariant TPropertyListModel::LongTextTipData(const QModelIndex &index) const
{
    const int row = index.row();
    if (index.column() == 0) {
        const QByteArray &name = Rows[size_t(row)].Rec->Name;
        return name.size() > ShownTextLength ? QVariant(LongTextTip(NameText(row), name.size())) : QVariant();
    }
    // ValueText runs first because it fills ValueLength when the row was not formatted yet.
    const QString &shown = ValueText(row);
    const qsizetype length = Rows[size_t(row)].ValueLength;
    return length > ShownTextLength ? QVariant(LongTextTip(shown, length)) : QVariant();
}

QVariant TPropertyListModel::data(const QModelIndex &index, int role) const
{
    // A negative row becomes a huge size_t and is refused here as well.
    if (!index.isValid() || size_t(index.row()) >= Rows.size())
        return QVariant();
    if (role == Qt::DecorationRole)
        return PictureData(index, role);
    if (role == Qt::ToolTipRole) {
        // A comparison's note goes before the length of a long text, and
        // that before the picture of the value.
        if (QVariant mark = MarkData(index, role); mark.isValid())
            return mark;
        if (QVariant tip = LongTextTipData(index); tip.isValid())
            return tip;
        return PictureData(index, role);
    }
    if (role == Qt::FontRole)
        return MarkData(index, role);
    if (role != Qt::DisplayRole)
        return QVariant();
    return index.column() == 0 ? NameText(index.row()) : ValueText(index.row());
}

QVariant TPropertyListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // Any section other than 0 is labelled "Value".
    return section == 0 ? QStringLiteral("Name") : QStringLiteral("Value");
}

}  // namespace kivee
