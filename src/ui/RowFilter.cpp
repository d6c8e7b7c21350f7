#include "RowFilter.h"

#include "PropertyList.h"
#include "presentation/ValueDisplay.h"

namespace kivee {

TRowFilterModel::TRowFilterModel(TPropertyListModel *rows, QObject *parent) : QSortFilterProxyModel(parent), Rows(rows)
{
    // An edit that makes a row stop matching leaves it in view until the
    // text changes: the row being worked on does not vanish under the user.
    setDynamicSortFilter(false);
    setSourceModel(rows);
}

void TRowFilterModel::SetText(const QString &text)
{
    if (text == FilterText)
        return;
    FilterText = text;
    if (text.isEmpty())
        Matcher.reset();
    else
        Matcher.emplace(text, Qt::CaseInsensitive);
    invalidateRowsFilter();
}

int TRowFilterModel::SourceRow(int row) const
{
    return mapToSource(index(row, 0)).row();
}

int TRowFilterModel::RowOfSource(int sourceRow) const
{
    return mapFromSource(Rows->index(sourceRow, 0)).row();
}

bool TRowFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // Without a text no row is formatted: a large block stays lazy. With
    // one, the bytes are compared as shown, without a string per row.
    if (!Matcher)
        return true;
    const TKIVRec *rec = Rows->RecordAt(sourceRow);
    return rec && (Matcher->In(rec->Name) || Matcher->In(FormatValueInto(*rec, Buffer)));
}

} // namespace kivee
