// The rows of the main window's property list: one per record, pointing
// into the document's tree, with the record's name and the display text of
// its value (a colour with a swatch before it, an image rectangle with its
// picture in the tooltip). A text longer than a view can lay out quickly is
// shown by its first characters and "…", its tooltip naming its length.
#pragma once

#include "entity/EntityTree.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace kivee {

class TRowMarks;

class TPropertyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRecords(std::vector<TKIVRec *> records);
    void Clear();
    TKIVRec *RecordAt(int row) const;
    // The row that shows `rec`, or -1.
    int RowOf(const TKIVRec *rec) const;
    // The texts of a row's two columns, as drawn: bounded (LongText.h).
    QString NameText(int row) const;
    const QString &ValueText(int row) const;
    // Sets the text of the row's "Value" column.
    void SetValueText(int row, const QByteArray &text);
    // After values changed: every row's value is formatted again when it is
    // next drawn, and the views are told.
    void ValuesChanged();
    // Asks `marks` (null: none) which rows to mark; to be set again when
    // its answers change. The caller keeps it alive while it is set.
    void SetMarks(const TRowMarks *marks);

    // The side of the colour swatch a colour value shows before its text.
    static constexpr int SwatchSide = 14;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The font and tooltip of a row the marks name.
    QVariant MarkData(const QModelIndex &index, int role) const;
    // The swatch of a colour value and the tooltip picture of an image
    // rectangle, in the Value column.
    QVariant PictureData(const QModelIndex &index, int role) const;
    // The tooltip of a name or value too long to show whole.
    QVariant LongTextTipData(const QModelIndex &index) const;

    struct TRow {
        TKIVRec *Rec = nullptr;
        // The value text is made when the row is first drawn: a block of
        // 100,000 properties lists without formatting every value.
        mutable QString ValueText;
        mutable qsizetype ValueLength = 0;  // of the whole text
        mutable bool HasValueText = false;
    };
    std::vector<TRow> Rows;
    const TRowMarks *Marks = nullptr;
};

}  // namespace kivee
