#include "RowCopyText.h"

#include "operations/Address.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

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

}  // namespace kivee
