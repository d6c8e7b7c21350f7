// The rows of the property list that hold a text in their name or value, as
// the list shows them; every row while the text is empty.
#pragma once

#include "operations/Find.h"

#include <QAbstractProxyModel>
#include <QString>

#include <optional>
#include <vector>

namespace kivee {

class TPropertyListModel;

// A new text lists its rows afresh (a model reset): one pass over the
// property list, however many rows come and go, so a block of a million
// rows narrows or widens at once. The views' selection does not survive the
// reset; TFilterBar puts it back.
class TRowFilterModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TRowFilterModel(TPropertyListModel *rows, QObject *parent = nullptr);

    void SetText(const QString &text);
    const QString &Text() const { return FilterText; }
    // The property list's row behind a row of this model, or -1; and the
    // row of this model that shows a property list row, or -1 when hidden.
    int SourceRow(int row) const;
    int RowOfSource(int sourceRow) const;
    // The first row listed at or after a property list row, or -1.
    int RowAtOrAfterSource(int sourceRow) const;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;

private:
    // Lists the rows that hold the text; the caller resets the model around it.
    void Refilter();
    bool Accepts(int sourceRow) const;
    // An edit shows in its row; a row that stops matching stays listed until
    // the text changes, so the row being worked on does not vanish.
    void ForwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    TPropertyListModel *Rows;
    QString FilterText;
    std::optional<TTextMatcher> Matcher;  // none while the text is empty: every row listed
    std::vector<int> Listed;  // with a text: the rows holding it, ascending
    mutable QByteArray Buffer;  // one value text at a time
};

}  // namespace kivee
