// The result of a merge as JSON, for kivee-ent merge --json:
// {"format": "kivee-merge", "version": 1, "base", "mods", "out", "written",
//  "changes", "conflicts", "refused"}.
#pragma once

#include "operations/Merge.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kivee {

struct TMergeReport {
    QString Base;
    QStringList Mods;
    QString Out;  // empty: none named (a dry run)
    bool Written = false;
    QString Problem;  // why nothing was written, when it was not
};

// Changes without a conflict list the mods that make them; each conflict
// lists every side and, once a preference decided it, the winning mod.
QByteArray MergeJson(const TMergeReport &report, const TMergePlan &plan);

}  // namespace kivee
