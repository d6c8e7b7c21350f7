/*
 * A proxy over the property list that shows only the rows whose name or formatted value contains
 * the filter text, ignoring case. With no text there is no matcher and rows map one to one. With a
 * text, Listed holds the accepted source rows in ascending order, and each mapping is a lookup or
 * a binary search in it. A change of text and a source reset both rebuild Listed between
 * beginResetModel and endResetModel, so views hold no stale indices while it changes.
 */
#include "RowFilter.h"

#include "PropertyList.h"
#include "values/ValueDisplay.h"

#include <algorithm>

namespace kivee {

TRowFilterModel::TRowFilterModel(TPropertyListModel *rows, QObject *parent) : QAbstractProxyModel(parent), Rows(rows)
{
    setSourceModel(rows);
    // The property list changes its rows only by a reset (another node).
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The rebuild runs between the source's two reset signals, so rowCount never answers from a
    // Listed built for the old rows.
    connect(rows, &QAbstractItemModel::modelReset, this, [this] {
        Refilter();
        endResetModel();
    });
    connect(rows, &QAbstractItemModel::dataChanged, this, &TRowFilterModel::ForwardDataChanged);
    connect(rows, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

void TRowFilterModel::SetText(const QString &text)
{
    // An unchanged text returns before the reset, which would otherwise drop the views' selection
    // for nothing.
    if (text == FilterText)
        return;
    beginResetModel();
    FilterText = text;
    if (text.isEmpty())
        Matcher.reset();
    else
        Matcher.emplace(text, Qt::CaseInsensitive);
    Refilter();
    endResetModel();
}

void TRowFilterModel::Refilter()
{
    Listed.clear();
    if (!Matcher) {
        // Without a matcher Listed goes unused, so the memory it held (up to one int per row) is
        // released.
        Listed.shrink_to_fit();
        return;
    }
    const int count = Rows->rowCount();
    for (int row = 0; row < count; ++row)
        if (Accepts(row))
            Listed.push_back(row);
}

bool TRowFilterModel::Accepts(int sourceRow) const
{
    // The bytes are compared as shown, without a string per row: a large
    // block stays unformatted in the list.
    const TKIVRec *rec = Rows->RecordAt(sourceRow);
    // A row without a record is rejected. The value is formatted into the shared Buffer only when
    // the name does not match.
    return rec && (Matcher->In(rec->Name) || Matcher->In(FormatValueInto(*rec, Buffer)));
}

int TRowFilterModel::SourceRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    // The bounds check uses rowCount, so an index past Listed is never read.
    return Matcher ? Listed[size_t(row)] : row;
}

int TRowFilterModel::RowOfSource(int sourceRow) const
{
    const int row = RowAtOrAfterSource(sourceRow);
    // A hidden row fails the round trip. With Listed {2,5,9}, source row 5 gives row 1, which maps
    // back to 5; source row 4 also gives row 1, which maps to 5, not 4, so the result is -1.
    return row >= 0 && SourceRow(row) == sourceRow ? row : -1;
}

int TRowFilterModel::RowAtOrAfterSource(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= Rows->rowCount())
        return -1;
    if (!Matcher)
        return sourceRow;
    // lower_bound needs Listed in ascending order, which Refilter's forward pass gives it.
    const auto at = std::lower_bound(Listed.begin(), Listed.end(), sourceRow);
    return at == Listed.end() ? -1 : int(at - Listed.begin());
}

QModelIndex TRowFilterModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    // A row SourceRow rejects becomes -1, and the source's index() turns that into an invalid
    // index.
    return Rows->index(SourceRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex TRowFilterModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != Rows)
        return QModelIndex();
    return index(RowOfSource(sourceIndex.row()), sourceIndex.column());
}

QModelIndex TRowFilterModel::index(int row, int column, const QModelIndex &parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex TRowFilterModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int TRowFilterModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return Matcher ? int(Listed.size()) : Rows->rowCount();
}

int TRowFilterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Rows->columnCount();
}

void TRowFilterModel::ForwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QList<int> &roles)
{
    // The listed rows in the changed range follow one another here too.
    const int first = RowAtOrAfterSource(topLeft.row());
    // With Listed {2,5,9} and source rows 3..6 changed, first is row 1 and after is row 2, so last
    // is row 1. Past the final listed row, after is -1 and last becomes the last row. For source
    // rows 6..8, first is 2 and last is 1, so nothing is emitted.
    const int after = RowAtOrAfterSource(bottomRight.row() + 1);
    const int last = (after < 0 ? rowCount() : after) - 1;
    if (first < 0 || last < first)
        return;
    Q_EMIT dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
}

}  // namespace kivee
