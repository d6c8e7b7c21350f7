// What the reader reads of a file: all of one that begins with a block,
// whatever its size; of any other, a beginning that reaches its first zero
// byte (where the parse stops), or all of it when it has none.
#include "entity/ReadFile.h"

#include "support/EntBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace kivee;
using namespace kivee::test;

namespace {

// A file of about `size` bytes that begins with a block.
QByteArray EntityOfSize(qsizetype size)
{
    QByteArray props;
    int n = 0;
    for (; props.size() < size; ++n)
        props += StrProp("P" + QByteArray::number(n), QByteArray(100, char('a' + n % 26)));
    return EntityBlock("Big") + EshBlock(n, props);
}

// `size` bytes of text that is no tag, a zero byte at `zero` unless it is negative.
QByteArray OtherOfSize(qsizetype size, qsizetype zero)
{
    QByteArray bytes(size, 'x');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    if (zero >= 0)
        bytes[zero] = '\0';
    return bytes;
}

constexpr qsizetype KB = 1024;

}  // namespace

class ReadImageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWhatTheParseNeeds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("whole");  // false: a beginning, up to the first zero byte at least
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("a small entity file") << EntityOfSize(1600) << true;
        QTest::newRow("an entity file just over the first piece") << EntityOfSize(64 * KB + 1) << true;
        QTest::newRow("an entity file of a few hundred kilobytes") << EntityOfSize(700 * KB) << true;
        QTest::newRow("an unknown tag, small") << QByteArray("<other>\0rest", 12) << true;
        QTest::newRow("no tag, large, a zero early") << OtherOfSize(300 * KB, 10) << false;
        QTest::newRow("no tag, large, a zero far in") << OtherOfSize(300 * KB, 200 * KB) << false;
        QTest::newRow("no tag, large, no zero") << OtherOfSize(300 * KB, -1) << true;
    }
    void readsWhatTheParseNeeds()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("f.ent"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(file), file.size());
        out.close();

        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QByteArray image("left from before");
        const bool read = ReadEntityImage(fd, image);
        ::close(fd);
        QVERIFY(read);
        if (whole) {
            QCOMPARE(image.size(), file.size());
            QVERIFY(image == file);
        } else {
            QVERIFY(file.startsWith(image));
            QVERIFY2(image.size() > file.indexOf('\0'), qPrintable(QString::number(image.size())));
            QVERIFY(image.size() < file.size());
        }
        // What the loader makes of it is the parse of the whole file.
        TKIVArr fromImage, fromFile;
        QCOMPARE(ParseEntityImage(image, fromImage), ParseEntityImage(file, fromFile));
        QCOMPARE(fromImage.size(), fromFile.size());
    }
};

QTEST_GUILESS_MAIN(ReadImageTest)
#include "tst_readimage.moc"
