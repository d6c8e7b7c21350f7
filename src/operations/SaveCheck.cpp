#include "SaveCheck.h"

#include "Diff.h"

#include "entity/ReadFile.h"
#include "entity/WriteFile.h"

#include <QSet>

#include <algorithm>

namespace kivee {

namespace {

// Whether a difference of the diff touches a value a row or node shows. A
// changed block is one only where the property holding it changed; its other
// details (headers, unnamed records) no address names.
bool ChangesAddressedValue(const TDiffEntry &e)
{
    if (e.Address.isEmpty())
        return false;
    if (e.Kind != TDiffKind::BlockChanged)
        return true;
    return e.A && e.B && (e.A->ValueType != e.B->ValueType || e.A->Value != e.B->Value);
}

bool SameTree(const TKIVArr &a, const TKIVArr &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameRecord);
}

}  // namespace

std::optional<QStringList> AddressesChangedBySave(const TKIVArr &tree)
{
    try {
        TKIVArr again;
        if (!ParseEntityImage(SerialiseArray(tree), again))
            again = TKIVArr();  // nothing of it comes back
        // Mostly the tree comes back as it was (only unread bytes go): that
        // is told without building an address for every record.
        if (SameTree(tree, again))
            return QStringList();
        QStringList addresses;
        QSet<QString> named;
        for (const TDiffEntry &e : DiffTrees(tree, again).Entries)
            if (ChangesAddressedValue(e) && !named.contains(e.Address)) {
                named.insert(e.Address);
                addresses.append(e.Address);
            }
        return addresses;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

}  // namespace kivee
