#include "Find.h"

#include "Address.h"
#include "presentation/ValueDisplay.h"
#include "presentation/Win1252.h"

namespace kivee {

TFindResult FindProperties(const TKIVArr &root, const QString &text, Qt::CaseSensitivity cs, const TKIVRec *anchor)
{
    TFindResult result;
    if (text.isEmpty())
        return result;
    QByteArray buffer;  // one value text at a time, its room reused
    ForEachAddress(root, [&](const QString &address, const TKIVRec &rec) {
        const bool isAnchor = &rec == anchor;
        if (isAnchor) {
            result.AnchorMet = true;
            result.BeforeAnchor = int(result.Matches.size());
        }
        // The texts the list shows: names and values with control bytes as
        // visible symbols, so what the user reads is what is found.
        if (!VisibleText(rec.Name).contains(text, cs) && !VisibleText(FormatValueInto(rec, buffer)).contains(text, cs))
            return;
        result.Matches.push_back({&rec, address});
        if (isAnchor)
            result.AnchorMatches = true;
    });
    if (!result.AnchorMet)
        result.BeforeAnchor = 0;
    return result;
}

int StepMatch(const TFindResult &result, TFindStep step)
{
    const int count = int(result.Matches.size());
    if (count == 0)
        return -1;
    int index = result.BeforeAnchor;
    switch (step) {
    case TFindStep::Here:
        break;
    case TFindStep::Next:
        if (result.AnchorMatches)
            ++index;
        break;
    case TFindStep::Previous:
        index = result.AnchorMet ? index - 1 : count - 1;
        break;
    }
    return (index % count + count) % count;
}

} // namespace kivee
