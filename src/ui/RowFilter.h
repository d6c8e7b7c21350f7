// The rows of the property list that hold a text in their name or value, as
// the list shows them; every row while the text is empty.
#pragma once

#include "editing/Find.h"

#include <QSortFilterProxyModel>
#include <QString>

#include <optional>

namespace kivee {

class TPropertyListModel;

class TRowFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TRowFilterModel(TPropertyListModel *rows, QObject *parent = nullptr);

    void SetText(const QString &text);
    const QString &Text() const { return FilterText; }
    // The property list's row behind a row of this model, or -1; and the
    // row of this model that shows a property list row, or -1 when hidden.
    int SourceRow(int row) const;
    int RowOfSource(int sourceRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    TPropertyListModel *Rows;
    QString FilterText;
    std::optional<TTextMatcher> Matcher;  // none while the text is empty
    mutable QByteArray Buffer;            // one value text at a time
};

} // namespace kivee
