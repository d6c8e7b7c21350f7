/*
 * Searches a tree for rows and nodes whose name or value, as the list shows it, holds a text, and
 * builds a row's address from the levels on its way. TTextMatcher works out once how each of the
 * 256 bytes is shown, so In compares raw bytes without decoding them. TWalk goes through the
 * levels depth first in file order, collecting matches and noting where the anchor stands among
 * them. StepMatch then turns that position into an index, going round at either end.
 */
#include "Find.h"

#include "Address.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <functional>

namespace kivee {

namespace {

char16_t Compared(QChar c, Qt::CaseSensitivity cs)
{
    return cs == Qt::CaseSensitive ? c.unicode() : c.toCaseFolded().unicode();
}

struct TWalk {
    const TTextMatcher &Matcher;
    const TKIVRec *Anchor;
    TFindResult &Result;
    // FormatValueInto writes each row's value text into this one buffer, so its room is reused
    // from row to row.
    QByteArray Buffer;  // one value text at a time, its room reused

    void Level(const TKIVArr &level)
    {
        for (const TKIVRec &rec : level) {
            if (IsAddressRow(rec)) {
                // A row matches on its name or its formatted value; a node matches only on its
                // name, and it is visited before its level so it comes before the records below
                // it.
                Visit(rec, Matcher.In(rec.Name) || Matcher.In(FormatValueInto(rec, Buffer)));
            } else if (IsAddressNode(rec)) {
                Visit(rec, Matcher.In(rec.Name));
                if (const TKIVArr *below = AddressLevel(rec))
                    Level(*below);
            }
        }
    }

    // Notes where the anchor stands, and `rec` when it matches.
    void Visit(const TKIVRec &rec, bool matches)
    {
        const bool isAnchor = &rec == Anchor;
        if (isAnchor) {
            Result.AnchorMet = true;
            // The count of matches pushed so far; when the anchor itself matches, it is pushed
            // next and so lands exactly at this index.
            Result.BeforeAnchor = int(Result.Matches.size());
        }
        if (!matches)
            return;
        Result.Matches.push_back(&rec);
        if (isAnchor)
            Result.AnchorMatches = true;
    }
};

bool Holds(const TKIVArr &level, const TKIVRec *rec)
{
    // std::less gives a total order even over pointers into different arrays, where a plain < is
    // unspecified; the record is held when data() <= rec < data() + size().
    const std::less<const TKIVRec *> before;
    return !level.empty() && !before(rec, level.data()) && before(rec, level.data() + level.size());
}

// The records on the way from `level` down to `row`: the nodes, then `row`.
bool PathTo(const TKIVArr &level, const TKIVRec *row, std::vector<const TKIVRec *> &path)
{
    if (Holds(level, row)) {
        path.push_back(row);
        return true;
    }
    for (const TKIVRec &rec : level) {
        const TKIVArr *below = AddressLevel(rec);
        if (!below)
            continue;
        path.push_back(&rec);
        if (PathTo(*below, row, path))
            return true;
        // Backtracks: this node's level did not hold the row, so the node leaves the path before
        // the next node is tried.
        path.pop_back();
    }
    return false;
}

// A record's step: its name, and its #N when others of its level share it.
QString Step(const TKIVArr &level, const TKIVRec *rec)
{
    int index = 0;
    int count = 0;
    for (const TKIVRec &other : level) {
        if (other.Name != rec->Name || !(IsAddressRow(other) || IsAddressNode(other)))
            continue;
        ++count;
        if (&other == rec)
            index = count;
    }
    QString step = EscapeAddressStep(rec->Name);
    if (count > 1)
        step += QLatin1Char('#') + QString::number(index);
    return step;
}

}  // namespace

QString RowAddress(const TKIVArr &root, const TKIVRec &row)
{
    const TKIVArr *level = TopAddressLevel(root);
    std::vector<const TKIVRec *> path;
    if (!level || !IsAddressRow(row) || !PathTo(*level, &row, path))
        return QString();
    QString address;
    for (const TKIVRec *rec : path) {
        if (rec != path.front())
            address += QLatin1Char('/');
        address += Step(*level, rec);
        // Each step is numbered within the level its record stands in; the level then moves down
        // to that node's children for the next step.
        level = AddressLevel(*rec);
    }
    return address;
}

TTextMatcher::TTextMatcher(const QString &text, Qt::CaseSensitivity cs)
{
    // VisibleText gives every byte one character of its own.
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString shown = VisibleText(all);
    // Shown[b] is the character byte b shows as, put through the same case folding as the text.
    for (int b = 0; b < 256; ++b)
        Shown[size_t(b)] = Compared(shown.at(b), cs);
    Text.reserve(size_t(text.size()));
    for (QChar c : text)
        Text.push_back(Compared(c, cs));
    // Starts marks the bytes whose shown character equals the first of the text, so In only tries
    // positions that can begin a match.
    if (!Text.empty())
        for (int b = 0; b < 256; ++b)
            Starts[size_t(b)] = Shown[size_t(b)] == Text.front();
}

bool TTextMatcher::In(QByteArrayView bytes) const
{
    const qsizetype n = bytes.size();
    const qsizetype m = qsizetype(Text.size());
    if (m == 0)
        return true;
    const auto *p = reinterpret_cast<const quint8 *>(bytes.data());
    // With text "ab" and bytes "xab", i = 0 is skipped by Starts, and at i = 1 k reaches 2 == m,
    // so the bytes hold the text.
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (!Starts[p[i]])
            continue;
        qsizetype k = 1;
        while (k < m && Shown[p[i + k]] == Text[size_t(k)])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

TFindResult FindProperties(const TKIVArr &root, const QString &text, Qt::CaseSensitivity cs, const TKIVRec *anchor)
{
    TFindResult result;
    if (text.isEmpty())
        return result;
    const TTextMatcher matcher(text, cs);
    TWalk walk{matcher, anchor, result, {}};
    // The root node shows its block record's value as its name.
    if (!root.empty() && IsBlockRecord(root.front()))
        walk.Visit(root.front(), matcher.In(root.front().Value));
    if (const TKIVArr *top = TopAddressLevel(root))
        walk.Level(*top);
    // With no anchor met, every match counts as after it, so Here and Next land on the first
    // match.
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
    // Folds a negative or too-large index back into range: with 3 matches, -1 becomes 2 and 3
    // becomes 0.
    return (index % count + count) % count;
}

}  // namespace kivee
