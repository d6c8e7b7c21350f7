// What a command reports about its files: one line on standard error,
// "FILE: message (reason)", printed by the command itself; the installed
// platform layer hears nothing of it.
#include "cli/CommandReporting.h"
#include "support/RecordingPlatformUi.h"

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace kivee;
using namespace kivee::test;
using namespace Qt::StringLiterals;

namespace {

// Standard error, sent to a file while it lives; Text() reads what came.
class CapturedStderr {
public:
    // If the temporary file cannot be opened, nothing is redirected and m_saved stays -1, so
    // Restore does nothing and Text reads an empty file instead of the real standard error.
    CapturedStderr()
    {
        if (!m_file.open())
            return;
        // Flushing before the swap keeps text already buffered for standard error out of the
        // capture.
        std::fflush(stderr);
        // The duplicate keeps the real standard error open so Restore can put it back after dup2
        // points descriptor 2 at the temporary file.
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedStderr() { Restore(); }
    // Restoring before reading flushes what is still buffered into the file; a second call finds
    // m_saved at -1, skips the restore and reads the whole file again from the start.
    QString Text()
    {
        Restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    // The -1 guard lets both Text and the destructor call this without restoring twice or closing
    // the saved descriptor twice.
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

}  // namespace

class TestCommandReporting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsOneLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("line");
        QTest::newRow("message alone") << u"a.ent"_s << u"Not a valid entity file!"_s << QString() << false
                                       << u"a.ent: Not a valid entity file!\n"_s;
        QTest::newRow("with the system's reason")
            << u"b.ent"_s << u"Could not write file!"_s << u"No space left on device"_s << false
            << u"b.ent: Could not write file! (No space left on device)\n"_s;
        // With unreadable set, only the reason is printed and the message text is dropped.
        QTest::newRow("unreadable: the reason says it all")
            << u"c.ent"_s << u"Not a valid entity file!"_s << u"Permission denied"_s << true
            << u"c.ent: Permission denied\n"_s;
        // The newline in the file name is written as a backslash and an n, so the report stays on
        // one line.
        QTest::newRow("a name with a line break is escaped")
            << u"d\n.ent"_s << u"Not a valid entity file!"_s << QString() << false
            << u"d\\n.ent: Not a valid entity file!\n"_s;
    }
    void printsOneLine()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QFETCH(bool, unreadable);
        QFETCH(QString, line);
        // The recording layer exists before Print runs, so any call into the platform layer would
        // land in its Log.
        RecordingPlatformUi ui;
        CapturedStderr err;
        const TFileReport report{text, {file, reason, unreadable}, TBeep::Error};
        cli::CommandReporting().Print(file, report);
        QCOMPARE(err.Text(), line);
        QVERIFY(ui.Log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandReporting)
#include "tst_commandreporting.moc"
