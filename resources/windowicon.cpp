#include "resources/windowicon.h"

#include <QPixmap>

// make_icon.py writes these from the design that the .ico and the PNGs are drawn from.
#include "radix-convert-16.xpm"
#include "radix-convert-32.xpm"

namespace resources {

// Qt reads an XPM array itself. An image file would go through QImageReader, which first looks
// through every image format plugin's metadata for one that claims the file: about 1.5 ms of a
// start-up of 30 (Qt 6.4 and 6.8), as long as building the window's controls takes.
QIcon windowIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap(radix_convert_16_xpm));
    icon.addPixmap(QPixmap(radix_convert_32_xpm));
    return icon;
}

} // namespace resources
