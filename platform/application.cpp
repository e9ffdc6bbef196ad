#include "platform/application.h"

#include "platform/accessible.h"
#include "platform/windowstyle.h"

#include <QApplication>
#include <QWidget>

#ifdef Q_OS_WIN
#include <objbase.h>
#endif

namespace platform {

void setApartmentStateSTA() {
#ifdef Q_OS_WIN
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
}

void initializeApplication() {
    installAccessibleInterfaces();
    // Over the style Qt chose for the desktop; the application owns it from now on.
    QApplication::setStyle(new WindowStyle);
}

void DoEvents() {
    QCoreApplication::processEvents();
}

void Run(QWidget& window) {
    window.show();
    QApplication::exec();
}

} // namespace platform
