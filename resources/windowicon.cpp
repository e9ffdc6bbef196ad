#include "resources/windowicon.h"

#include <QImage>
#include <QPixmap>

namespace resources {

namespace {

// picture16 and picture32, the .ico's pictures, which make_icon.py writes from its design.
#include "windowicon-pixels.inc"

QPixmap pixmapOf(const quint32* pixels, int size) {
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(pixels), size, size,
                                     size * int(sizeof(quint32)), QImage::Format_ARGB32));
}

} // namespace

// The pixels themselves, decoded by nothing. An image file goes through QImageReader, which first
// loads every image format plugin to ask each whether it reads the file, even a PNG given with
// its format (qimagereader.cpp 6.4 to 6.11): 1 to 1.5 ms of a 30 ms start-up and 500 to 900 KiB.
// An XPM goes through sscanf, whose code adds 64 KiB to the memory the running program holds.
QIcon windowIcon() {
    QIcon icon;
    icon.addPixmap(pixmapOf(picture16, 16));
    icon.addPixmap(pixmapOf(picture32, 32));
    return icon;
}

} // namespace resources
