#include "RowCopyText.h"

#include "exchange/DumpText.h"
#include "operations/Address.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace kivee {

QString RowCopyText(const TKIVArr &root, const TKIVRec &rec)
{
    return RowsCopyText(root, {&rec});
}

QString RowsCopyText(const TKIVArr &root, const std::vector<const TKIVRec *> &rows)
{
    // One walk names them all: a walk per row would cost the whole tree each.
    // Duplicate names take their number from their place among the whole
    // level, so the addresses come from the walk that numbers them.
    const QSet<const TKIVRec *> wanted(rows.begin(), rows.end());
    QHash<const TKIVRec *, QString> addresses;
    ForEachAddress(
        root, [&](const TKIVRec &rec) { return wanted.contains(&rec); },
        [&](const QString &at, const TKIVRec &rec) { addresses.insert(&rec, at); });
    PathLines lines;
    QByteArray text;
    for (const TKIVRec *rec : rows)
        if (const auto at = addresses.constFind(rec); at != addresses.cend()) {
            if (!text.isEmpty())
                text += '\n';
            lines.Append(text, *at, *rec);
        }
    return QString::fromUtf8(text);
}

}  // namespace kivee
