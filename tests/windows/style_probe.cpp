// style_probe: prints the widget style that Qt picks by itself on this Windows, the Windows
// version Qt sees and the GUI thread's COM apartment once the application exists, as
// "style=windows11 windows=10.0.22000 apartment=sta", then exits. The real-window test under Wine
// runs it with Wine's Windows version set to 10 and then to 11.
#include <QApplication>
#include <QOperatingSystemVersion>
#include <QStyle>

#include <objbase.h>

#include <cstdio>

namespace {
// The program relies on Qt's Windows plugin making the GUI thread a single-threaded apartment.
const char* apartment() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return "none";
    return type == APTTYPE_STA || type == APTTYPE_MAINSTA ? "sta" : "other";
}
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QOperatingSystemVersion windows = QOperatingSystemVersion::current();
    std::printf("style=%s windows=%d.%d.%d apartment=%s\n",
                qPrintable(QApplication::style()->name()), windows.majorVersion(),
                windows.minorVersion(), windows.microVersion(), apartment());
    return 0;
}
