#include "platform/application.h"
#include "qtfixes/install.h"
#include "window/form1.h"

#include <QApplication>

// The command line is never read: the toolkit gets an argument list of its own, so no option
// typed after the program's name (-style, -platform, --help, ...) changes anything.
int main(int, char**) {
    static char programName[] = "radix-convert";
    static char* arguments[] = {programName, nullptr};
    static int argumentCount = 1;
    platform::DisplayRequired display;
    platform::PreventBusAutolaunch();
    // On Windows this makes the thread a single-threaded apartment: Qt's platform plugin calls
    // OleInitialize() as it starts (qwindowscontext.cpp, Qt 6.4 to 6.11).
    QApplication application(argumentCount, arguments);
    display.opened();
    // How desktops match the window to its desktop entry, and so find its name and icon: on
    // Wayland the app id is the desktop file name; on X11 the class half of WM_CLASS is the
    // application name, which the entry names in StartupWMClass. Both are fixed here, before any
    // window exists, rather than left to whatever the program file happens to be called.
    QApplication::setDesktopFileName(QStringLiteral(RADIX_APP_ID));
    QApplication::setApplicationName(QStringLiteral("radix-convert"));
    qtfixes::install();

    // Whatever the toolkit queued while starting is handled before the window is built.
    platform::DoEvents();
    Form1 window;
    platform::Run(window);
    // Closing the window is the one way the program ends, and that is always a success.
    return 0;
}
