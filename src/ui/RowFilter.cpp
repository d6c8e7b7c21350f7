#include "RowFilter.h"

#include "PropertyList.h"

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
    // Without a text no row is formatted: a large block stays lazy.
    if (FilterText.isEmpty())
        return true;
    return Rows->NameText(sourceRow).contains(FilterText, Qt::CaseInsensitive)
        || Rows->ValueText(sourceRow).contains(FilterText, Qt::CaseInsensitive);
}

} // namespace kivee
