#include "ChangeLine.h"

namespace kivee {

std::optional<TChangeLine> SplitChangeLine(const QString &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\')
            ++i;
        else if (line[i] == u'=')
            return TChangeLine{line.left(i), line.mid(i + 1)};
    }
    return std::nullopt;
}

std::optional<TChangeLine> SplitCopiedLine(const QString &line)
{
    std::optional<TChangeLine> split = SplitChangeLine(line);
    if (split && split->Address.endsWith(u' ') && split->Text.startsWith(u' ')) {
        split->Address.chop(1);
        split->Text.remove(0, 1);
    }
    return split;
}

}  // namespace kivee
