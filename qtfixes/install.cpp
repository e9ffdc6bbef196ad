#include "qtfixes/install.h"

#include "qtfixes/accessible.h"
#include "qtfixes/windowstyle.h"

#include <QApplication>

namespace qtfixes {

void install() {
    installAccessibleInterfaces();
    // Over the style Qt chose for the desktop; the application owns it from now on.
    QApplication::setStyle(new WindowStyle);
}

} // namespace qtfixes
