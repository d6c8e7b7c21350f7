// Finding across the whole tree: every record the editor lists as a row whose
// name or value, as the list shows them, holds a text, and every record the
// block tree shows as a node whose name, as the tree shows it, holds it.
#pragma once

#include "entity/EntityTree.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <vector>

namespace kivee {

// Whether bytes of a name or a value hold a text, compared as the list shows
// the bytes (VisibleText): the same answer as VisibleText(bytes).contains(text,
// cs), without decoding every row into a string of its own.
class TTextMatcher {
public:
    TTextMatcher(const QString &text, Qt::CaseSensitivity cs);
    bool In(QByteArrayView bytes) const;

private:
    std::array<char16_t, 256> Shown{};  // each byte's character, case-folded unless case counts
    std::vector<char16_t> Text;  // the same for the text sought
    std::array<bool, 256> Starts{};  // the bytes that can begin a match
};

struct TFindResult {
    // In file order, across blocks and into nested ones; a node comes before
    // the records below it. Rows pass IsAddressRow; the others are nodes.
    std::vector<const TKIVRec *> Matches;
    // Where the anchor record stands among the matches: how many come before
    // it, and whether it is one itself. Without an anchor met on the walk,
    // everything counts as after it.
    int BeforeAnchor = 0;
    bool AnchorMatches = false;
    bool AnchorMet = false;
};

// Searches the rows and nodes of `root`, walked as addresses are (Address.h),
// the root node (the first block record, shown by its value) first. Empty
// text finds nothing. `anchor`, when given, is the row or node a step is
// taken from.
TFindResult FindProperties(const TKIVArr &root, const QString &text, Qt::CaseSensitivity cs,
                           const TKIVRec *anchor = nullptr);

// The address (Address.h) of a row of `root`, the same the walk there gives
// it, made from the levels on its way alone: the row shown by a find gets
// its address without every level of the tree being numbered. Empty when
// `row` is not a row of `root`.
QString RowAddress(const TKIVArr &root, const TKIVRec &row);

enum class TFindStep {
    Here,  // the anchor when it matches, else the next match after it
    Next,  // the first match after the anchor
    Previous  // the last match before the anchor
};

// The index in Matches a step lands on, going round at either end; -1 when
// nothing matched.
int StepMatch(const TFindResult &result, TFindStep step);

}  // namespace kivee
