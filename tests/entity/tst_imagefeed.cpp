// The second thread that reads a large file while it is parsed: what it
// brings, and what it tells when the file is longer or shorter than the size
// it was given, or cannot be read.
#include "entity/ImageFeed.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace kivee;

class ImageFeedTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void readsWhatThereIs_data()
    {
        QTest::addColumn<qsizetype>("fileSize");
        QTest::addColumn<qsizetype>("told");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qsizetype>("arrived");
        QTest::addColumn<bool>("grew");
        QTest::addColumn<bool>("failed");
        const qsizetype mb = qsizetype(1) << 20;
        QTest::newRow("as told") << 3 * mb + 5 << 3 * mb + 5 << true << 3 * mb + 5 << false << false;
        QTest::newRow("longer than told") << 3 * mb + 5 << 2 * mb << true << 2 * mb << true << false;
        QTest::newRow("shorter than told") << 2 * mb + 7 << 3 * mb << true << 2 * mb + 7 << false << false;
        QTest::newRow("cannot be read") << mb << mb << false << qsizetype(100) << false << true;
    }
    void readsWhatThereIs()
    {
        QFETCH(qsizetype, fileSize);
        QFETCH(qsizetype, told);
        QFETCH(bool, readable);
        QFETCH(qsizetype, arrived);
        QFETCH(bool, grew);
        QFETCH(bool, failed);
        QByteArray bytes(fileSize, Qt::Uninitialized);
        for (qsizetype i = 0; i < fileSize; ++i)
            bytes[i] = char(i * 7 + i / 4093);
        const QString path = dir.filePath(QStringLiteral("feed.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), fileSize);
        file.close();

        // The first 100 bytes are there already, as the head is for the loader.
        const int fd = ::open(QFile::encodeName(path).constData(), readable ? O_RDONLY : O_WRONLY);
        QVERIFY(fd >= 0);
        QByteArray buffer(told, '\0');
        std::memcpy(buffer.data(), bytes.constData(), 100);
        {
            TImageFeed feed(fd, buffer.data(), 100, told);
            QVERIFY(feed.Start());
            QCOMPARE(feed.WaitFor(told), arrived);
            feed.Finish();
            QCOMPARE(feed.WaitFor(told + 1), arrived);
            QCOMPARE(feed.Grew(), grew);
            QCOMPARE(feed.Failed(), failed);
        }
        ::close(fd);
        QCOMPARE(buffer.left(arrived), bytes.left(arrived));
    }

    // A feed given up while it reads stops and is waited for: the buffer it
    // writes into can go right after it.
    void stopsWhenGivenUp()
    {
        const qsizetype size = qsizetype(64) << 20;
        const QString path = dir.filePath(QStringLiteral("sparse.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.resize(size));
        file.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        auto buffer = std::make_unique<QByteArray>(size, '\1');
        {
            TImageFeed feed(fd, buffer->data(), 0, size);
            QVERIFY(feed.Start());
            QVERIFY(feed.WaitFor(1) >= 1);
        }
        // Nothing writes into it any more.
        const QByteArray after = *buffer;
        QThread::msleep(20);
        QCOMPARE(*buffer == after, true);
        buffer.reset();
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(ImageFeedTest)
#include "tst_imagefeed.moc"
