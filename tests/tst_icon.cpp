// The program icon as Qt reads it: the .ico file and the two images in it, the window icon that the
// program compiles in and the PNGs of the same pictures, and the theme's set of every size, all
// drawn from the one scalable design. The committed files are the reference;
// resources/make_icon.py --check pins them byte for byte to what it draws.
#include "resources/windowicon.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTest>

#ifdef RADIX_HAVE_QT_SVG
#include <QSvgRenderer>
#endif

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

const QRgb clear = qRgba(0, 0, 0, 0);

// The icon files are installed from the source tree.
QString themeFile(const QString& name) {
    return QDir(QStringLiteral(RADIX_RESOURCES_DIR)).filePath(name);
}

QString icoPath() {
    return themeFile(QStringLiteral("radix-convert.ico"));
}

// The image of the given size in the .ico, or a null image.
QImage icoImage(int size) {
    QImageReader reader(icoPath());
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

QString hex(QRgb pixel) {
    return QStringLiteral("%1").arg(pixel, 8, 16, QLatin1Char('0'));
}

QString themePng(int size) {
    return themeFile(QStringLiteral("radix-convert-%1.png").arg(size));
}

#ifdef RADIX_HAVE_QT_SVG
// The scalable icon rendered by Qt at size x size on a transparent ground.
QImage renderedSvg(int size) {
    QSvgRenderer renderer(themeFile(QStringLiteral("radix-convert.svg")));
    if (!renderer.isValid())
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

// The colours a pixel-art image is drawn in, transparency among them.
QList<QRgb> coloursOf(const QImage& art) {
    QList<QRgb> colours;
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            if (!colours.contains(normalised(art.pixel(x, y))))
                colours << normalised(art.pixel(x, y));
    return colours;
}

// The colour nearest to a rendered pixel, or transparent where it is mostly see-through.
QRgb nearestColour(QRgb pixel, const QList<QRgb>& colours) {
    if (qAlpha(pixel) < 128)
        return clear;
    const QRgb opaque = qUnpremultiply(pixel);
    const auto distance = [opaque](QRgb colour) {
        if (qAlpha(colour) == 0)
            return std::numeric_limits<int>::max();
        const int r = qRed(opaque) - qRed(colour);
        const int g = qGreen(opaque) - qGreen(colour);
        const int b = qBlue(opaque) - qBlue(colour);
        return r * r + g * g + b * b;
    };
    return *std::min_element(colours.begin(), colours.end(),
                             [&](QRgb a, QRgb b) { return distance(a) < distance(b); });
}
#endif

} // namespace

class TestIcon : public QObject {
    Q_OBJECT

private slots:
    void icoFileHoldsBothImages();
    void iconOffersBothSizes();
    void windowIconHasBothSizes();
    void picturesMatchTheIcoImages_data();
    void picturesMatchTheIcoImages();
    void themeIconsHaveTheirSizes_data();
    void themeIconsHaveTheirSizes();
    void largeIconsAreTheSvgRendered_data();
    void largeIconsAreTheSvgRendered();
    void pixelArtIsTheSvgPicture_data();
    void pixelArtIsTheSvgPicture();
};

void TestIcon::icoFileHoldsBothImages() {
    QImageReader reader(icoPath());
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(reader.imageCount(), 2);
    QList<QSize> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        sizes << image.size();
    }
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, QList<QSize>({QSize(16, 16), QSize(32, 32)}));
}

void TestIcon::iconOffersBothSizes() {
    const QIcon icon(icoPath());
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY2(sizes.contains(QSize(16, 16)), qPrintable(QTest::toString(sizes)));
    QVERIFY2(sizes.contains(QSize(32, 32)), qPrintable(QTest::toString(sizes)));
}

void TestIcon::windowIconHasBothSizes() {
    QList<QSize> sizes = resources::windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, QList<QSize>({QSize(16, 16), QSize(32, 32)}));
}

void TestIcon::picturesMatchTheIcoImages_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("windowIcon");
    for (int size : {16, 32}) {
        QTest::addRow("%d png", size) << size << false;
        QTest::addRow("%d window icon", size) << size << true;
    }
}

// The window icon's pictures, which the window manager shows, and the PNGs, which the theme
// installs, have the .ico's pixels.
void TestIcon::picturesMatchTheIcoImages() {
    QFETCH(int, size);
    QFETCH(bool, windowIcon);

    const QImage ico = icoImage(size);
    QVERIFY(!ico.isNull());
    QImage picture =
        windowIcon ? resources::windowIcon().pixmap(size).toImage() : QImage(themePng(size));
    QCOMPARE(picture.size(), QSize(size, size));
    picture = picture.convertToFormat(QImage::Format_ARGB32);

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (normalised(picture.pixel(x, y)) != normalised(ico.pixel(x, y)))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3, ico %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(hex(picture.pixel(x, y)), hex(ico.pixel(x, y)))));
        }
    }
}

void TestIcon::themeIconsHaveTheirSizes_data() {
    QTest::addColumn<int>("size");
    for (int size : {RADIX_ICON_SIZES})
        QTest::addRow("%d", size) << size;
}

// Each hicolor size is a PNG of exactly that size with an alpha channel, clear in its corners.
void TestIcon::themeIconsHaveTheirSizes() {
    QFETCH(int, size);

    QImageReader reader(themePng(size));
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
    QCOMPARE(image.pixelColor(size / 2, size / 2).alpha(), 255);
}

void TestIcon::largeIconsAreTheSvgRendered_data() {
    QTest::addColumn<int>("size");
    // The sizes without pixel art of their own in the .ico.
    for (int size : {RADIX_ICON_SIZES})
        if (icoImage(size).isNull())
            QTest::addRow("%d", size) << size;
}

// The large PNGs were rendered from the SVG by librsvg; Qt renders the same picture but smooths
// edges a little differently, so only a small mean difference is allowed.
void TestIcon::largeIconsAreTheSvgRendered() {
#ifdef RADIX_HAVE_QT_SVG
    QFETCH(int, size);

    const QImage rendered = renderedSvg(size);
    QVERIFY2(!rendered.isNull(), "the SVG does not load");
    const QImage png = QImage(themePng(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(png.size(), rendered.size());

    qint64 difference = 0;
    int farOff = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = png.pixel(x, y);
            const QRgb b = rendered.pixel(x, y);
            const int worst =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            difference += worst;
            farOff += worst > 96;
        }
    }
    const double meanDifference = double(difference) / (size * size);
    QVERIFY2(meanDifference < 2.0 && farOff <= size * size / 200,
             qPrintable(QStringLiteral("mean difference %1 of 255, %2 pixels far off")
                            .arg(meanDifference)
                            .arg(farOff)));
#else
    QSKIP("Qt's SVG module is not installed (Debian: qt6-svg-dev)");
#endif
}

void TestIcon::pixelArtIsTheSvgPicture_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("leastAgreement");
    // The SVG is drawn on the 32-pixel grid; the 16-pixel art halves it and rounds each stroke
    // to whole pixels, so more edge pixels fall on the other side.
    QTest::newRow("32") << 32 << 0.94;
    QTest::newRow("16") << 16 << 0.80;
}

// The hand-drawn small sizes show the same picture as the scalable one: rendered at the same
// size and reduced to the colours of the pixel art, the SVG gives the same colour for nearly
// every pixel.
void TestIcon::pixelArtIsTheSvgPicture() {
#ifdef RADIX_HAVE_QT_SVG
    QFETCH(int, size);
    QFETCH(double, leastAgreement);

    const QImage rendered = renderedSvg(size);
    QVERIFY2(!rendered.isNull(), "the SVG does not load");
    const QImage art = icoImage(size);
    QVERIFY(!art.isNull());

    const QList<QRgb> colours = coloursOf(art);
    int agreeing = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            agreeing += nearestColour(rendered.pixel(x, y), colours) == normalised(art.pixel(x, y));
    }
    const double agreement = double(agreeing) / (size * size);
    QVERIFY2(agreement >= leastAgreement,
             qPrintable(QStringLiteral("%1 of %2 pixels agree").arg(agreeing).arg(size * size)));
#else
    QSKIP("Qt's SVG module is not installed (Debian: qt6-svg-dev)");
#endif
}

QTEST_MAIN(TestIcon)
#include "tst_icon.moc"
