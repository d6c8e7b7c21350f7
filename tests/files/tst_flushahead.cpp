// The flush that runs beside a large save: a failure in it must fail the
// save, since the save's own flush is not told of it again.
#include "files/FlushAhead.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace kivee;

class FlushAheadTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void toldHowTheFlushesWent_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("fine");
        // Pieces of half a step each. A pipe cannot be flushed, so a flush
        // of one fails; below one step none is tried.
        QTest::newRow("file, many steps") << false << 9 << true;
        QTest::newRow("pipe, below one step") << true << 1 << true;
        QTest::newRow("pipe, past a step") << true << 3 << false;
    }
    void toldHowTheFlushesWent()
    {
        QFETCH(bool, pipe);
        QFETCH(int, pieces);
        QFETCH(bool, fine);
        constexpr qint64 step = 64 << 10;
        int fds[2] = {-1, -1};
        if (pipe)
            QCOMPARE(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        else
            fds[1] = ::open(QFile::encodeName(dir.filePath(QStringLiteral("f"))).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY(fds[1] >= 0);
        const QByteArray piece(step / 2, 'x');
        {
            TFlushAhead flush(fds[1], step);
            for (int i = 1; i <= pieces; ++i) {
                if (!pipe)
                    QCOMPARE(::write(fds[1], piece.constData(), size_t(piece.size())), ssize_t(piece.size()));
                flush.Written(i * piece.size());
            }
            QCOMPARE(flush.Finish(), fine);
            QCOMPARE(flush.Finish(), fine);  // asked again, after the thread is gone
        }
        for (const int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

QTEST_GUILESS_MAIN(FlushAheadTest)
#include "tst_flushahead.moc"
