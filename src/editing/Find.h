// Finding properties across the whole tree: every record the editor lists as
// a row whose name or value, as the list shows them, holds a text.
#pragma once

#include "document/common.h"

#include <QString>

#include <vector>

namespace kivee {

struct TFindMatch {
    const TKIVRec *Record = nullptr;
    QString Address;
};

struct TFindResult {
    // In file order, across blocks and into nested ones.
    std::vector<TFindMatch> Matches;
    // Where the anchor record stands among the matches: how many come before
    // it, and whether it is one itself. Without an anchor met on the walk,
    // everything counts as after it.
    int BeforeAnchor = 0;
    bool AnchorMatches = false;
    bool AnchorMet = false;
};

// Searches the rows of `root` (the walk of ForEachAddress). Empty text finds
// nothing. `anchor`, when given, is the row a step is taken from.
TFindResult FindProperties(const TKIVArr &root, const QString &text, Qt::CaseSensitivity cs,
                           const TKIVRec *anchor = nullptr);

enum class TFindStep {
    Here,     // the anchor when it matches, else the next match after it
    Next,     // the first match after the anchor
    Previous  // the last match before the anchor
};

// The index in Matches a step lands on, going round at either end; -1 when
// nothing matched.
int StepMatch(const TFindResult &result, TFindStep step);

} // namespace kivee
