#include "ManPage.h"

#include "Commands.h"

#include <QRegularExpression>

namespace kivee::cli {

namespace {

// Text as roff prints it as it is: a backslash, hyphens (roff's "-" may
// become a typographic hyphen, which cannot be pasted back to a shell),
// quotes, and a control character that would begin a line.
QString Roff(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\e");
            break;
        case u'-':
            out += QLatin1String("\\-");
            break;
        case u'\'':
            out += QLatin1String("\\(aq");
            break;
        case u'`':
            out += QLatin1String("\\(ga");
            break;
        default:
            out += c;
        }
    }
    if (out.startsWith(u'.'))
        out.prepend(QLatin1String("\\&"));
    return out;
}

// Whether a line of a description begins a line of its own on the page: one
// about an option ("--raw: ...") or a subcommand ("make: ..."), or a sentence
// begun on a line of its own. The other breaks were made only to fit a
// terminal; the page fills those lines as it is set.
bool BeginsLine(const QString &previous, const QString &line)
{
    static const QRegularExpression head(QStringLiteral("^(-\\S|\\S+: )"));
    return previous.endsWith(u'.') || head.match(line).hasMatch();
}

QString Description(const char *text)
{
    QString out;
    QString previous;
    for (const QString &line : QString::fromUtf8(text).split(u'\n')) {
        if (!out.isEmpty() && BeginsLine(previous, line))
            out += QLatin1String(".br\n");
        out += Roff(line) + u'\n';
        previous = line;
    }
    return out;
}

}  // namespace

QByteArray ManPage(const QString &version)
{
    QString page = QStringLiteral(".TH KIVEE\\-ENT 1 \"\" \"kivee\\-ent %1\" \"User Commands\"\n").arg(Roff(version));
    // Options and names are not to be hyphenated.
    page += QLatin1String(".nh\n");
    page += QStringLiteral(".SH NAME\n"
                           "kivee\\-ent \\- check, dump, search and change entity files (.ent) from the command line\n"
                           ".SH SYNOPSIS\n"
                           "\\fBkivee\\-ent\\fR \\fICOMMAND\\fR [\\fIARGS\\fR...]\n"
                           ".br\n"
                           "\\fBkivee\\-ent\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR\n"
                           ".br\n"
                           "\\fBkivee\\-ent\\fR \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n"
                           ".SH DESCRIPTION\n"
                           "kivee\\-ent reads and writes the entity files the KivEE editor opens, by the same rules:\n"
                           "a value read from text is read as the editor's edit dialog reads it.\n"
                           "A file that is not a valid entity file is named on standard error.\n"
                           ".SH COMMANDS\n");
    for (const Command &cmd : CommandTable()) {
        page += QStringLiteral(".TP\n\\fB%1\\fR %2\n")
                    .arg(Roff(QString::fromUtf8(cmd.Name)), Roff(QString::fromUtf8(cmd.Synopsis)));
        page += Description(cmd.Description);
    }
    page += QStringLiteral(
        ".SH ADDRESSES\n"
        "A property is named by the names on the way from the top block to it, joined by \"/\",\n"
        "as \\fBdump \\-\\-paths\\fR prints them: \\fIMode[0]/Ammo Usage\\fR, \\fIAttributes/strength\\fR.\n"
        "A name that more than one property of the same level carries takes \\fB#\\fIN\\fR (from 1, in file order).\n"
        "\"/\", \"#\", \"\\e\" and \"=\" inside a name are written with a \"\\e\" before them,\n"
        "bytes without a visible character as \\fB\\e\\fRx\\fIHH\\fR.\n"
        "Names are Windows\\-1252 text and match case\\-sensitively.\n"
        ".SH EXIT STATUS\n"
        "0 when the command did its work, 1 when a file failed, 2 for a usage error,\n"
        "unless the command's text above says otherwise.\n");
    return page.toUtf8();
}

}  // namespace kivee::cli
