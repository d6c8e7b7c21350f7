// The reporting a command installs: its messages go to standard error under
// the file at hand, and whatever was installed before comes back however the
// command ends.
#include "cli/CommandReporting.h"
#include "support/RecordingPlatformUi.h"

#include <QTest>

#include <new>

using namespace kivee;
using namespace kivee::test;

class TestCommandReporting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void installsAndRestores_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("returns") << false;
        QTest::newRow("bad_alloc") << true;
    }
    void installsAndRestores()
    {
        QFETCH(bool, throws);
        RecordingPlatformUi before;
        try {
            cli::CommandReporting reporting;
            reporting.SetFile(QStringLiteral("a.ent"));
            auto *ui = dynamic_cast<StderrPlatformUi *>(&Platform());
            QVERIFY(ui);
            QCOMPARE(ui->Prefix, QStringLiteral("a.ent"));
            reporting.SetFile(QStringLiteral("b.ent"));
            QCOMPARE(ui->Prefix, QStringLiteral("b.ent"));
            if (throws)
                throw std::bad_alloc();
        } catch (const std::bad_alloc &) {
        }
        QCOMPARE(&Platform(), static_cast<PlatformUi *>(&before));
        MessageDlg(QStringLiteral("after"), TMsgDlgType::mtError, mbOK);
        QCOMPARE(before.Log, QStringList{QStringLiteral("message:after")});
    }
};

QTEST_GUILESS_MAIN(TestCommandReporting)
#include "tst_commandreporting.moc"
