#include "RowCopyText.h"

#include "operations/Address.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace kivee {

QString RowCopyText(const TKIVArr &root, const TKIVRec &rec)
{
    // Duplicate names take their number from their place among the whole
    // level, so the address comes from the one walk that numbers them.
    QString address;
    ForEachAddress(root, [&](const QString &at, const TKIVRec &visited) {
        if (&visited == &rec)
            address = at;
    });
    if (address.isEmpty())
        return address;
    return address + QStringLiteral(" = ") + VisibleText(FormatValue(rec));
}

QString RowsCopyText(const TKIVArr &root, const std::vector<const TKIVRec *> &rows)
{
    // One walk names them all: a walk per row would cost the whole tree each.
    const QSet<const TKIVRec *> wanted(rows.begin(), rows.end());
    QHash<const TKIVRec *, QString> addresses;
    ForEachAddress(
        root, [&](const TKIVRec &rec) { return wanted.contains(&rec); },
        [&](const QString &at, const TKIVRec &rec) { addresses.insert(&rec, at); });
    QStringList lines;
    for (const TKIVRec *rec : rows)
        if (const auto at = addresses.constFind(rec); at != addresses.cend())
            lines.append(*at + QStringLiteral(" = ") + VisibleText(FormatValue(*rec)));
    return lines.join(u'\n');
}

}  // namespace kivee
