#include "platform/application.h"

#include "platform/accessible.h"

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
}

void DoEvents() {
    QCoreApplication::processEvents();
}

void Run(QWidget& window) {
    window.show();
    QApplication::exec();
}

} // namespace platform
