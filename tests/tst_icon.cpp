// The program icon: the compiled-in .ico file and the two images in it, the PNGs of the same
// pictures that the window icon uses, and the theme's set of every size drawn from the same design.
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#ifdef RADIX_HAVE_QT_SVG
#include <QSvgRenderer>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

const QString icoPath = QStringLiteral(":/icons/radix-convert.ico");

// The standard 16-colour Windows palette, in palette order: the .ico's colour table.
constexpr std::array<QRgb, 16> standardPalette = {
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};

const QRgb navy = qRgb(0, 0, 128);
const QRgb blue = qRgb(0, 0, 255);
const QRgb white = qRgb(255, 255, 255);
const QRgb yellow = qRgb(255, 255, 0);
const QRgb cyan = qRgb(0, 255, 255);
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

QString hex(QRgb pixel) {
    return QStringLiteral("%1").arg(pixel, 8, 16, QLatin1Char('0'));
}

// The theme icons are installed from the source tree, not compiled in.
QString themeFile(const QString& name) {
    return QDir(QStringLiteral(RADIX_RESOURCES_DIR)).filePath(name);
}

QString themePng(int size) {
    return themeFile(QStringLiteral("radix-convert-%1.png").arg(size));
}

quint16 word(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 dword(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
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

// The palette colour nearest to a rendered pixel, or transparent where it is mostly see-through.
QRgb nearestPaletteColour(QRgb pixel) {
    if (qAlpha(pixel) < 128)
        return clear;
    const QRgb opaque = qUnpremultiply(pixel);
    const auto distance = [opaque](QRgb colour) {
        const int r = qRed(opaque) - qRed(colour);
        const int g = qGreen(opaque) - qGreen(colour);
        const int b = qBlue(opaque) - qBlue(colour);
        return r * r + g * g + b * b;
    };
    return *std::min_element(standardPalette.begin(), standardPalette.end(),
                             [&](QRgb a, QRgb b) { return distance(a) < distance(b); });
}
#endif

} // namespace

class TestIcon : public QObject {
    Q_OBJECT

private slots:
    void icoFileHoldsBothImages();
    void icoImagesHaveTheirFormat_data();
    void icoImagesHaveTheirFormat();
    void iconOffersBothSizes();
    void picturesHaveTheirColours_data();
    void picturesHaveTheirColours();
    void pngsMatchTheIcoImages_data();
    void pngsMatchTheIcoImages();
    void themeIconsHaveTheirSizes_data();
    void themeIconsHaveTheirSizes();
    void largeIconsAreTheSvgRendered_data();
    void largeIconsAreTheSvgRendered();
    void pixelArtIsTheSvgPicture_data();
    void pixelArtIsTheSvgPicture();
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

void TestIcon::icoImagesHaveTheirFormat_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("imageBytes");
    QTest::addColumn<int>("offset");

    // Header, palette, 4-bit colour rows and 1-bit mask rows, each row padded to 4 bytes.
    QTest::newRow("32") << 0 << 32 << 40 + 64 + 32 * 16 + 32 * 4 << 6 + 2 * 16;
    QTest::newRow("16") << 1 << 16 << 40 + 64 + 16 * 8 + 16 * 4 << 6 + 2 * 16 + 744;
}

// The directory entry and the bitmap header of each image, and its colour table, byte by byte.
void TestIcon::icoImagesHaveTheirFormat() {
    QFETCH(int, entry);
    QFETCH(int, size);
    QFETCH(int, imageBytes);
    QFETCH(int, offset);

    QFile file(icoPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(word(bytes, 0), 0);
    QCOMPARE(word(bytes, 2), 1); // an icon, not a cursor
    QCOMPARE(word(bytes, 4), 2);

    const qsizetype at = 6 + 16 * entry;
    QCOMPARE(quint8(bytes[at]), size);
    QCOMPARE(quint8(bytes[at + 1]), size);
    QCOMPARE(quint8(bytes[at + 2]), 16); // colours
    QCOMPARE(quint8(bytes[at + 3]), 0);
    QCOMPARE(word(bytes, at + 4), 1); // planes
    QCOMPARE(word(bytes, at + 6), 4); // bits per pixel
    QCOMPARE(dword(bytes, at + 8), quint32(imageBytes));
    QCOMPARE(dword(bytes, at + 12), quint32(offset));
    QVERIFY(offset + imageBytes <= bytes.size());

    QCOMPARE(dword(bytes, offset), 40); // BITMAPINFOHEADER
    QCOMPARE(dword(bytes, offset + 4), quint32(size));
    QCOMPARE(dword(bytes, offset + 8), quint32(2 * size)); // colour bitmap and mask
    QCOMPARE(word(bytes, offset + 12), 1);
    QCOMPARE(word(bytes, offset + 14), 4);
    QCOMPARE(dword(bytes, offset + 16), 0); // uncompressed
    for (int i = 0; i < 16; ++i) {
        const qsizetype colour = offset + 40 + 4 * i; // blue, green, red, zero
        const QRgb stored =
            qRgb(quint8(bytes[colour + 2]), quint8(bytes[colour + 1]), quint8(bytes[colour]));
        QCOMPARE(hex(stored), hex(standardPalette[i]));
        QCOMPARE(quint8(bytes[colour + 3]), 0);
    }
}

void TestIcon::iconOffersBothSizes() {
    const QIcon icon(icoPath);
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY2(sizes.contains(QSize(16, 16)), qPrintable(QTest::toString(sizes)));
    QVERIFY2(sizes.contains(QSize(32, 32)), qPrintable(QTest::toString(sizes)));
}

// The picture: a blue tile with a navy rim and rounded corners; on it a white 01 above a yellow
// 0x, and a cyan arrow down on the right.
void TestIcon::picturesHaveTheirColours_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("32 top-left corner") << 32 << QPoint(0, 0) << clear;
    QTest::newRow("32 rounded corner") << 32 << QPoint(2, 1) << clear;
    QTest::newRow("32 bottom-right corner") << 32 << QPoint(31, 31) << clear;
    QTest::newRow("32 rim top") << 32 << QPoint(15, 1) << navy;
    QTest::newRow("32 rim left") << 32 << QPoint(1, 15) << navy;
    QTest::newRow("32 rim bottom") << 32 << QPoint(15, 30) << navy;
    QTest::newRow("32 face") << 32 << QPoint(15, 15) << blue;
    QTest::newRow("32 top 0") << 32 << QPoint(4, 8) << white;
    QTest::newRow("32 inside the top 0") << 32 << QPoint(6, 8) << blue;
    QTest::newRow("32 the 1") << 32 << QPoint(14, 8) << white;
    QTest::newRow("32 bottom 0") << 32 << QPoint(4, 24) << yellow;
    QTest::newRow("32 the x") << 32 << QPoint(14, 25) << yellow;
    QTest::newRow("32 arrow shaft") << 32 << QPoint(23, 10) << cyan;
    QTest::newRow("32 arrowhead left") << 32 << QPoint(19, 17) << cyan;
    QTest::newRow("32 arrowhead right") << 32 << QPoint(28, 17) << cyan;
    QTest::newRow("32 arrow tip") << 32 << QPoint(23, 21) << cyan;
    QTest::newRow("32 below the tip") << 32 << QPoint(23, 22) << blue;

    QTest::newRow("16 top-left corner") << 16 << QPoint(0, 0) << clear;
    QTest::newRow("16 rounded corner") << 16 << QPoint(1, 0) << clear;
    QTest::newRow("16 bottom-right corner") << 16 << QPoint(15, 15) << clear;
    QTest::newRow("16 rim top") << 16 << QPoint(8, 0) << navy;
    QTest::newRow("16 rim left") << 16 << QPoint(0, 8) << navy;
    QTest::newRow("16 rim right") << 16 << QPoint(15, 8) << navy;
    QTest::newRow("16 face") << 16 << QPoint(8, 8) << blue;
    QTest::newRow("16 top 0") << 16 << QPoint(2, 4) << white;
    QTest::newRow("16 inside the top 0") << 16 << QPoint(3, 4) << blue;
    QTest::newRow("16 the 1") << 16 << QPoint(7, 4) << white;
    QTest::newRow("16 bottom 0") << 16 << QPoint(2, 11) << yellow;
    QTest::newRow("16 the x") << 16 << QPoint(7, 12) << yellow;
    QTest::newRow("16 arrow shaft") << 16 << QPoint(12, 5) << cyan;
    QTest::newRow("16 arrowhead left") << 16 << QPoint(10, 9) << cyan;
    QTest::newRow("16 arrowhead right") << 16 << QPoint(14, 9) << cyan;
    QTest::newRow("16 arrow tip") << 16 << QPoint(12, 11) << cyan;
    QTest::newRow("16 below the tip") << 16 << QPoint(12, 12) << blue;
}

void TestIcon::picturesHaveTheirColours() {
    QFETCH(int, size);
    QFETCH(QPoint, where);
    QFETCH(QRgb, colour);

    const QImage image = icoImage(size);
    QVERIFY(!image.isNull());
    QCOMPARE(hex(normalised(image.pixel(where))), hex(colour));
}

void TestIcon::pngsMatchTheIcoImages_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
}

// The compiled-in PNGs, which the window icon uses and which the theme installs.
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
                                     .arg(hex(png.pixel(x, y)), hex(ico.pixel(x, y)))));
        }
    }
}

void TestIcon::themeIconsHaveTheirSizes_data() {
    QTest::addColumn<int>("size");
    for (int size : {16, 32, 48, 64, 128, 256})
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
    for (int size : {48, 64, 128, 256})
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
// size and reduced to the palette, the SVG gives the same colour for nearly every pixel.
void TestIcon::pixelArtIsTheSvgPicture() {
#ifdef RADIX_HAVE_QT_SVG
    QFETCH(int, size);
    QFETCH(double, leastAgreement);

    const QImage rendered = renderedSvg(size);
    QVERIFY2(!rendered.isNull(), "the SVG does not load");
    const QImage art = icoImage(size);
    QVERIFY(!art.isNull());

    int agreeing = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            agreeing += nearestPaletteColour(rendered.pixel(x, y)) == normalised(art.pixel(x, y));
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
