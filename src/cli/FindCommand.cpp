// kivee-ent find: the properties of many files whose name, value or type
// match, one "FILE: ADDRESS [TYPE] = TEXT" line each; exit codes as grep's.
#include "CommandReporting.h"
#include "Commands.h"
#include "Inputs.h"
#include "Options.h"
#include "Output.h"
#include "Progress.h"

#include "entity/ReadFile.h"
#include "exchange/DumpText.h"
#include "operations/Address.h"
#include "platform/FileNames.h"
#include "values/ValueDisplay.h"
#include "values/Win1252.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace kivee::cli {

namespace {

// A pattern for one text: a shell glob matching the whole text, or a regular
// expression found anywhere in it, as grep finds one.
class TextPattern {
public:
    // None, with `error` set, for a regular expression that does not compile.
    static std::optional<TextPattern> Make(const QString &pattern, bool regex, bool ignoreCase, QString &error)
    {
        TextPattern p;
        p.m_glob = !regex;
        const QString source = regex ? pattern : QRegularExpression::wildcardToRegularExpression(ForGlob(pattern));
        p.m_re = QRegularExpression(
            source, ignoreCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
        if (!p.m_re.isValid()) {
            error = QStringLiteral("bad regular expression '%1': %2").arg(pattern, p.m_re.errorString());
            return std::nullopt;
        }
        p.m_re.optimize();
        // An expression without special characters is a literal, as it stands.
        const QString literal = !regex                       ? LongestLiteral(pattern)
            : QRegularExpression::escape(pattern) == pattern ? pattern
                                                             : QString();
        if (!ignoreCase)
            p.m_needle = ToWin1252(literal).value_or(QByteArray());
        return p;
    }

    // `text` is Windows-1252, as names and display texts are.
    bool Matches(const QByteArray &text) const
    {
        // Most texts do not hold the pattern's literal part, and are told so
        // without being decoded and run through the expression.
        if (!m_needle.isEmpty() && !text.contains(m_needle))
            return false;
        const QString decoded = FromWin1252(text);
        return m_re.match(m_glob && decoded.contains(u'/') ? ForGlob(decoded) : decoded).hasMatch();
    }

    // The same, for a text that comes back in every file, as names do: its
    // result is kept. (Values are mostly different; keeping them cost more
    // than it saved.)
    bool MatchesKept(const QByteArray &text)
    {
        if (const auto known = m_known.constFind(text); known != m_known.cend())
            return *known;
        const bool matches = Matches(text);
        if (m_known.size() >= MostKnown)
            m_known.clear();
        // A copy of its own: the text may share the buffer of a file's image.
        m_known.insert(QByteArray(text.constData(), text.size()), matches);
        return matches;
    }

private:
    // The conversion takes a glob for a file path, where "*" and "?" stop at
    // "/". Names and values are no paths: "/" is swapped, in the pattern and
    // in the text alike, for a character no Windows-1252 text holds.
    static QString ForGlob(QString text) { return text.replace(u'/', QChar(0xFFFF)); }

    // The longest run of a glob's characters that stand for themselves, all
    // of which a matching text holds. Only the part before any "[" is taken:
    // where a bracket expression ends is the conversion's to decide.
    static QString LongestLiteral(const QString &glob)
    {
        QString longest;
        for (const QString &run : glob.left(glob.indexOf(u'[')).split(QRegularExpression(QStringLiteral("[*?]"))))
            if (run.size() > longest.size())
                longest = run;
        return longest;
    }

    static constexpr qsizetype MostKnown = 1 << 16;

    QRegularExpression m_re;
    QByteArray m_needle;  // empty: no test before the expression
    bool m_glob = true;
    QHash<QByteArray, bool> m_known;  // texts already matched, with the result
};

struct Filter {
    std::optional<TextPattern> Name;
    std::optional<TextPattern> Value;
    std::optional<qint32> Type;
};

class Search {
public:
    explicit Search(Filter filter) : m_filter(std::move(filter)) { }

    // Appends the matching lines of `tree` to `out`, each after `prefix`.
    void Run(const TKIVArr &tree, const QByteArray &prefix, QByteArray &out)
    {
        const auto wanted = [this](const TKIVRec &rec) { return Matches(rec); };
        ForEachAddress(tree, wanted, [&](const QString &address, const TKIVRec &rec) {
            out += prefix;
            m_lines.Append(out, address, rec);
            out += '\n';
        });
    }

private:
    // The cheap tests first.
    bool Matches(const TKIVRec &rec)
    {
        if (m_filter.Type && rec.ValueType != *m_filter.Type)
            return false;
        if (m_filter.Name && !m_filter.Name->MatchesKept(rec.Name))
            return false;
        return !m_filter.Value || m_filter.Value->Matches(FormatValueInto(rec, m_text));
    }

    Filter m_filter;
    QByteArray m_text;
    PathLines m_lines;
};

}  // namespace

int RunFind(const QStringList &args)
{
    const Command &cmd = FindCommand("find");
    QCommandLineParser parser;
    const QCommandLineOption nameOption(QStringLiteral("name"), QString(), QStringLiteral("PATTERN"));
    const QCommandLineOption valueOption(QStringLiteral("value"), QString(), QStringLiteral("PATTERN"));
    const QCommandLineOption typeOption(QStringLiteral("type"), QString(), QStringLiteral("CODE"));
    const QCommandLineOption regexOption(QStringLiteral("regex"));
    const QCommandLineOption caseOption(QStringList{QStringLiteral("i"), QStringLiteral("ignore-case")});
    parser.addOptions({nameOption, valueOption, typeOption, regexOption, caseOption});
    if (const std::optional<int> bad = ParseOptions(cmd, parser, args))
        return *bad;
    const QStringList inputs = parser.positionalArguments();
    if (inputs.isEmpty())
        return UsageError(cmd, QStringLiteral("no file or folder given"));

    const bool regex = parser.isSet(regexOption);
    const bool ignoreCase = parser.isSet(caseOption);
    Filter filter;
    for (const auto &[option, pattern] : {std::pair{&nameOption, &filter.Name}, {&valueOption, &filter.Value}}) {
        const QStringList given = parser.values(*option);
        if (given.size() > 1)
            return UsageError(cmd, QStringLiteral("--%1 given more than once").arg(option->names().front()));
        if (given.isEmpty())
            continue;
        QString error;
        *pattern = TextPattern::Make(given.front(), regex, ignoreCase, error);
        if (!*pattern)
            return UsageError(cmd, error);
    }
    if (parser.isSet(typeOption)) {
        bool ok = false;
        filter.Type = parser.value(typeOption).toInt(&ok);
        if (!ok)
            return UsageError(cmd,
                              QStringLiteral("--type takes a type's number, not '%1'").arg(parser.value(typeOption)));
    }

    const EntityFiles files = ExpandInputs(inputs);
    bool failed = files.Failed > 0;
    bool matched = false;
    Search search(std::move(filter));
    ProgressLine progress(QStringLiteral("Searching"), files.Files.size());
    const CommandReporting reporting(&progress);
    QByteArray out;
    for (qsizetype i = 0; i < files.Files.size(); ++i) {
        const QString &file = files.Files.at(i);
        progress.Step();
        // Read through the descriptor opened for it, as set reads it.
        InputFile input(file, files.Regular.at(i));
        const std::optional<TKIVArr> tree = input.Load(reporting);
        if (!tree) {
            failed = true;
            continue;
        }
        out.clear();
        search.Run(*tree, EscapedFileName(file).toUtf8() + ": ", out);
        if (out.isEmpty())
            continue;
        matched = true;
        progress.Clear();
        if (PrintToStdout(out) != 0)
            return 2;
    }
    return failed ? 2 : matched ? 0 : 1;
}

}  // namespace kivee::cli
