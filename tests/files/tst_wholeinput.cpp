// Small inputs read whole: regular files and streams alike, up to a bound,
// with the system's reason when they cannot be read.
#include "files/WholeInput.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivee;
using kivee::test::WriteFileBytes;

namespace {

QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// A pipe whose other end a child process fills with `bytes` and closes; the
// reading end is named as /dev/fd/N, as a shell's process substitution names it.
class FilledPipe {
public:
    explicit FilledPipe(const QByteArray &bytes)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(fds[0]);
            const char *p = bytes.constData();
            qsizetype left = bytes.size();
            while (left > 0) {
                const ssize_t n = ::write(fds[1], p, size_t(left));
                if (n <= 0)
                    ::_exit(1);
                p += n;
                left -= n;
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        m_read = fds[0];
    }
    ~FilledPipe()
    {
        if (m_read >= 0)
            ::close(m_read);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    QString Name() const { return QStringLiteral("/dev/fd/%1").arg(m_read); }
    bool Valid() const { return m_read >= 0 && m_child > 0; }

private:
    int m_read = -1;
    pid_t m_child = -1;
};

}  // namespace

class TestWholeInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A writer whose reader stopped early ends; the test goes on.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // A regular file is read whole whatever its size: the bound is a stream's.
    void regularFile_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("small") << qsizetype(10);
        QTest::newRow("at the stream bound") << qsizetype(1000);
        QTest::newRow("past the stream bound") << qsizetype(1001);
        QTest::newRow("past a first buffer") << qsizetype(300000);
    }
    void regularFile()
    {
        QFETCH(qsizetype, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.json"));
        QVERIFY(WriteFileBytes(path, Pattern(size)));
        const TWholeInput in = ReadWholeInput(path, 1000);
        QCOMPARE(in.Error, QString());
        QCOMPARE(in.Bytes, Pattern(size));
    }

    void stream_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << qsizetype(0) << (qint64(1) << 20) << QString();
        QTest::newRow("longer than a pipe holds") << qsizetype(300000) << (qint64(1) << 20) << QString();
        QTest::newRow("at the limit") << qsizetype(70000) << qint64(70000) << QString();
        QTest::newRow("over the limit") << qsizetype(70001) << qint64(70000)
                                        << QStringLiteral("larger than 70000 bytes, not read");
    }
    void stream()
    {
        QFETCH(qsizetype, size);
        QFETCH(qint64, limit);
        QFETCH(QString, error);
        const FilledPipe pipe(Pattern(size));
        QVERIFY(pipe.Valid());
        const TWholeInput in = ReadWholeInput(pipe.Name(), limit);
        QCOMPARE(in.Error, error);
        QCOMPARE(in.Bytes, error.isEmpty() ? Pattern(size) : QByteArray());
    }

    // An endless device ends at the bound.
    void endlessDevice()
    {
        const TWholeInput in = ReadWholeInput(QStringLiteral("/dev/zero"), qint64(1) << 20);
        QCOMPARE(in.Error, QStringLiteral("larger than 1 MB, not read"));
        QVERIFY(in.Bytes.isEmpty());
    }

    // The bound follows the memory the process may use: half of a limit on
    // its address space, in whole megabytes. (That /dev/zero stops there is
    // seen through kivee-ent build, under such a limit.)
    void streamBoundFollowsMemory_data()
    {
        QTest::addColumn<qint64>("addressSpace");
        QTest::addColumn<qint64>("bound");
        QTest::newRow("1 GB") << (qint64(1) << 30) << (qint64(512) << 20);
        QTest::newRow("a part of a megabyte left over") << (qint64(601) << 20) + 4096 << (qint64(300) << 20);
    }
    void streamBoundFollowsMemory()
    {
        QFETCH(qint64, addressSpace);
        QFETCH(qint64, bound);
        QVERIFY2(StreamInputLimit() >= bound, "the machine has less memory than the test assumes");
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_AS, &saved) == 0);
        QVERIFY(saved.rlim_max == RLIM_INFINITY || saved.rlim_max >= rlim_t(addressSpace));
        // Only the soft limit is lowered, for the call alone, and then given back.
        const rlimit lower{rlim_t(addressSpace), saved.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_AS, &lower) == 0);
        const qint64 limited = StreamInputLimit();
        QVERIFY(::setrlimit(RLIMIT_AS, &saved) == 0);
        QCOMPARE(limited, bound);
    }

    void cannotRead_data()
    {
        QTest::addColumn<QString>("name");  // in a test folder
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << QStringLiteral("none.json") << QStringLiteral("No such file or directory");
        QTest::newRow("a folder") << QString() << QStringLiteral("Is a directory");
    }
    void cannotRead()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const TWholeInput in = ReadWholeInput(name.isEmpty() ? dir.path() : dir.filePath(name));
        QCOMPARE(in.Error, error);
    }
};

QTEST_GUILESS_MAIN(TestWholeInput)
#include "tst_wholeinput.moc"
