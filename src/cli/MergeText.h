// What merge and conflicts print of a merge plan, and the merged tree made.
#pragma once

#include "operations/Merge.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kivee::cli {

// "ADDRESS [TYPE]: base X; MOD1: Y; MOD2: Z", with "; taken: MOD" once a
// preference decided it. A side of another type than the base's shows it.
QString ConflictLine(const TMergeAddress &a, const QStringList &mods);
// "ADDRESS [TYPE]: X -> Y (MOD, ...)": a change without a conflict.
QString ChangeLine(const TMergeAddress &a, const QStringList &mods);
// One line per refusal: "MOD: ADDRESS: WHAT; shape changes are not merged yet".
QString RefusalLines(const TMergePlan &plan, const QStringList &mods);

// The preference --prefer names: "first", "last" or N, a mod's place (from 1)
// among `count` mods; none, with `problem` set, for anything else.
std::optional<TMergePreference> PreferenceFromText(const QString &text, int count, QString &problem);

// Stores the plan's edits in `base`; empty when done, otherwise
// "ADDRESS: why" of the first edit that could not be made.
QString MakeMerge(TKIVArr &base, const TMergePlan &plan);

}  // namespace kivee::cli
