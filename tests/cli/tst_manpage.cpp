// The manual page as man shows it: every command of the table with its
// synopsis and description, word for word, and roff that formats cleanly.
#include "cli/Commands.h"
#include "cli/ManPage.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kivee::cli;

namespace {

// Runs of white space as one blank: the page fills and breaks lines as it likes.
QString Words(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

}  // namespace

class TestManPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyCommandAsTheHelpSaysIt();

private:
    QString m_groff;
};

void TestManPage::initTestCase()
{
    m_groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (m_groff.isEmpty())
        QSKIP("groff is not installed");
}

void TestManPage::everyCommandAsTheHelpSaysIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath(QStringLiteral("kivee-ent.1"));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(ManPage(QStringLiteral("9.8.7"))) > 0);
    file.close();

    // Warnings on: a bad escape or request shows here. Lines long enough
    // that nothing is broken or hyphenated.
    QProcess groff;
    groff.start(
        m_groff,
        {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"), QStringLiteral("-rLL=2000n"), page});
    QVERIFY(groff.waitForFinished(60000));
    QCOMPARE(groff.exitCode(), 0);
    QCOMPARE(groff.readAllStandardError(), QByteArray());
    // Bold and underline are made by overstriking.
    const QString shown =
        Words(QString::fromUtf8(groff.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral(".\\x08"))));

    QVERIFY2(shown.contains(QLatin1String("kivee-ent 9.8.7")), qPrintable(shown));
    QVERIFY(!CommandTable().empty());
    for (const Command &cmd : CommandTable()) {
        const QString heading = Words(QString::fromUtf8(cmd.Name) + u' ' + QString::fromUtf8(cmd.Synopsis));
        QVERIFY2(shown.contains(heading), qPrintable(heading));
        const QString description = Words(QString::fromUtf8(cmd.Description));
        QVERIFY2(shown.contains(heading + u' ' + description), qPrintable(description));
    }
}

QTEST_GUILESS_MAIN(TestManPage)
#include "tst_manpage.moc"
