// style_probe: prints the widget style that Qt picks by itself on this Windows, and the Windows
// version Qt sees, as "style=windows11 windows=10.0.22000", then exits. The real-window test under
// Wine runs it with Wine's Windows version set to 10 and then to 11.
#include <QApplication>
#include <QOperatingSystemVersion>
#include <QStyle>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QOperatingSystemVersion windows = QOperatingSystemVersion::current();
    std::printf("style=%s windows=%d.%d.%d\n", qPrintable(QApplication::style()->name()),
                windows.majorVersion(), windows.minorVersion(), windows.microVersion());
    return 0;
}
