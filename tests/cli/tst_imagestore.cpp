// The store that keeps the new images of a change between its phases: every
// image comes back whole and as it was, however small or large, however many.
#include "cli/ImageStore.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using namespace kivee::cli;

namespace {

QByteArray Bytes(qsizetype size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char &c : out)
        c = char(random.generate());
    return out;
}

constexpr qsizetype MB = 1 << 20;

} // namespace

class ImageStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsEveryImage_data()
    {
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::newRow("5,000 small images, filling several blocks") << QList<qsizetype>(5000, 4500);
        QTest::newRow("a large image between small ones") << QList<qsizetype>{1000, 5 * MB, 1000, 3000};
        QTest::newRow("sizes around half a block and a whole one")
            << QList<qsizetype>{4 * MB - 1, 4 * MB, 4 * MB + 1, 8 * MB, 8 * MB + 1, 1};
        QTest::newRow("empty images among others") << QList<qsizetype>{0, 10, 0, 7};
    }
    void keepsEveryImage()
    {
        QFETCH(QList<qsizetype>, sizes);
        ImageStore store;
        std::vector<QByteArrayView> kept;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            QByteArray image = Bytes(sizes[i], quint32(i + 1));
            kept.push_back(store.Keep(image));
            // The store holds a copy: the caller's bytes may change or go.
            image.fill('\xAA');
        }
        for (qsizetype i = 0; i < sizes.size(); ++i)
            QVERIFY2(kept[size_t(i)] == Bytes(sizes[i], quint32(i + 1)), qPrintable(QString::number(i)));
    }
};

QTEST_GUILESS_MAIN(ImageStoreTest)
#include "tst_imagestore.moc"
