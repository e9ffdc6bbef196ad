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

// The pixels themselves, decoded by nothing: an image file goes through QImageReader, which
// first looks through every image format plugin's metadata for one that claims it (some 1.5 ms
// of a 30 ms start-up, Qt 6.4 and 6.8), and an XPM through sscanf, whose code adds 64 KiB to
// the memory that the running program holds.
QIcon windowIcon() {
    QIcon icon;
    icon.addPixmap(pixmapOf(picture16, 16));
    icon.addPixmap(pixmapOf(picture32, 32));
    return icon;
}

} // namespace resources
