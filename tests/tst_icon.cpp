// The program icon compiled in from resources/: the .ico file, the two images in it, and the PNGs
// of the same pictures that the window icon can use.
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <algorithm>

namespace {

const QString icoPath = QStringLiteral(":/icons/radix-convert.ico");

const QRgb navy = qRgb(0, 0, 128);
const QRgb blue = qRgb(0, 0, 255);
const QRgb cyan = qRgb(0, 255, 255);
const QRgb red = qRgb(255, 0, 0);
const QRgb silver = qRgb(192, 192, 192);
const QRgb white = qRgb(255, 255, 255);
const QRgb grey = qRgb(128, 128, 128);
const QRgb clear = qRgba(0, 0, 0, 0);

// The image of the given size in the compiled-in .ico, or a null image.
QImage icoImage(int size) {
    QImageReader reader(icoPath);
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        QImage image = reader.read();
        if (image.size() == QSize(size, size))
            return image.convertToFormat(QImage::Format_ARGB32);
    }
    return {};
}

// Fully transparent pixels count as one colour, whatever their colour channels hold.
QRgb normalised(QRgb pixel) {
    return qAlpha(pixel) == 0 ? clear : pixel;
}

} // namespace

class TestIcon : public QObject {
    Q_OBJECT

private slots:
    void icoFileHoldsBothImages();
    void iconOffersBothSizes();
    void picturesHaveTheirColours_data();
    void picturesHaveTheirColours();
    void onlyTheLargePictureHasCaptionButtons_data();
    void onlyTheLargePictureHasCaptionButtons();
    void pngsMatchTheIcoImages_data();
    void pngsMatchTheIcoImages();
};

void TestIcon::icoFileHoldsBothImages() {
    QFile file(icoPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), 1078);

    QImageReader reader(icoPath);
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(reader.imageCount(), 2);
    // 32x32 comes first in the file.
    QCOMPARE(reader.read().size(), QSize(32, 32));
    QVERIFY(reader.jumpToNextImage());
    QCOMPARE(reader.read().size(), QSize(16, 16));
}

void TestIcon::iconOffersBothSizes() {
    const QIcon icon(icoPath);
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY2(sizes.contains(QSize(16, 16)), qPrintable(QTest::toString(sizes)));
    QVERIFY2(sizes.contains(QSize(32, 32)), qPrintable(QTest::toString(sizes)));
}

void TestIcon::picturesHaveTheirColours_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("32 top-left corner") << 32 << QPoint(0, 0) << clear;
    QTest::newRow("32 bottom-right corner") << 32 << QPoint(31, 31) << clear;
    QTest::newRow("32 beside the frame top") << 32 << QPoint(30, 2) << clear;
    QTest::newRow("32 below the frame left") << 32 << QPoint(1, 29) << clear;
    QTest::newRow("32 frame top-left") << 32 << QPoint(1, 2) << navy;
    QTest::newRow("32 frame bottom-right") << 32 << QPoint(29, 28) << navy;
    QTest::newRow("32 title bar top") << 32 << QPoint(15, 3) << blue;
    QTest::newRow("32 title bar second row") << 32 << QPoint(3, 4) << navy;
    QTest::newRow("32 grey strip") << 32 << QPoint(15, 5) << silver;
    QTest::newRow("32 client area") << 32 << QPoint(15, 16) << white;
    QTest::newRow("32 right shadow") << 32 << QPoint(30, 3) << grey;
    QTest::newRow("32 bottom shadow") << 32 << QPoint(2, 29) << grey;
    QTest::newRow("32 shadow corner") << 32 << QPoint(30, 29) << grey;

    QTest::newRow("16 top-left corner") << 16 << QPoint(0, 0) << clear;
    QTest::newRow("16 bottom-right corner") << 16 << QPoint(15, 15) << clear;
    QTest::newRow("16 beside the frame top") << 16 << QPoint(14, 1) << clear;
    QTest::newRow("16 below the frame left") << 16 << QPoint(1, 14) << clear;
    QTest::newRow("16 frame top-left") << 16 << QPoint(1, 1) << navy;
    QTest::newRow("16 frame bottom-right") << 16 << QPoint(13, 13) << navy;
    QTest::newRow("16 title bar top") << 16 << QPoint(7, 2) << blue;
    QTest::newRow("16 title bar second row") << 16 << QPoint(3, 3) << navy;
    QTest::newRow("16 grey strip") << 16 << QPoint(7, 4) << silver;
    QTest::newRow("16 client area") << 16 << QPoint(7, 8) << white;
    QTest::newRow("16 right shadow") << 16 << QPoint(14, 2) << grey;
    QTest::newRow("16 bottom shadow") << 16 << QPoint(2, 14) << grey;
    QTest::newRow("16 shadow corner") << 16 << QPoint(14, 14) << grey;
}

void TestIcon::picturesHaveTheirColours() {
    QFETCH(int, size);
    QFETCH(QPoint, where);
    QFETCH(QRgb, colour);

    const QImage image = icoImage(size);
    QVERIFY(!image.isNull());
    QCOMPARE(QString::number(normalised(image.pixel(where)), 16), QString::number(colour, 16));
}

void TestIcon::onlyTheLargePictureHasCaptionButtons_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("cyanDots");
    QTest::addColumn<int>("redDots");

    QTest::newRow("32") << 32 << 4 << 3 << 1;
    QTest::newRow("16") << 16 << 3 << 0 << 0;
}

// The title bar's second row alternates navy and blue; in the large picture its right end holds
// three cyan buttons and, last, a red one.
void TestIcon::onlyTheLargePictureHasCaptionButtons() {
    QFETCH(int, size);
    QFETCH(int, row);
    QFETCH(int, cyanDots);
    QFETCH(int, redDots);

    const QImage image = icoImage(size);
    QVERIFY(!image.isNull());

    int cyanSeen = 0;
    int redSeen = 0;
    int lastCyan = -1;
    int firstRed = size;
    int navySeen = 0;
    int blueSeen = 0;
    for (int x = 0; x < size; ++x) {
        const QRgb pixel = normalised(image.pixel(x, row));
        if (pixel == cyan) {
            ++cyanSeen;
            lastCyan = x;
        } else if (pixel == red) {
            ++redSeen;
            firstRed = std::min(firstRed, x);
        } else if (pixel == navy) {
            ++navySeen;
        } else if (pixel == blue) {
            ++blueSeen;
        }
    }
    QCOMPARE(cyanSeen, cyanDots);
    QCOMPARE(redSeen, redDots);
    QVERIFY(lastCyan < firstRed);
    QVERIFY2(blueSeen >= size / 4 && navySeen >= size / 4,
             qPrintable(QStringLiteral("%1 blue, %2 navy").arg(blueSeen).arg(navySeen)));
}

void TestIcon::pngsMatchTheIcoImages_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
}

void TestIcon::pngsMatchTheIcoImages() {
    QFETCH(int, size);

    const QImage ico = icoImage(size);
    QVERIFY(!ico.isNull());
    QImage png(QStringLiteral(":/icons/radix-convert-%1.png").arg(size));
    QCOMPARE(png.size(), QSize(size, size));
    png = png.convertToFormat(QImage::Format_ARGB32);

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (normalised(png.pixel(x, y)) != normalised(ico.pixel(x, y)))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): png %3, ico %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(png.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(ico.pixel(x, y), 8, 16, QLatin1Char('0'))));
        }
    }
}

QTEST_MAIN(TestIcon)
#include "tst_icon.moc"
