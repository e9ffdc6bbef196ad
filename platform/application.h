// platform: the application start-up calls: what the application object needs, waiting events,
// the loop.
#pragma once

#include <QtMessageHandler>

class QWidget;

namespace platform {

// Without a display to open the window on (no X11 or Wayland session), or without a platform
// plugin that loads, Qt prints a paragraph on platform plugins and aborts while the application
// object is made. From construction to opened(), such a failure instead says in one line that
// there is no display, or where there is one, Qt's own reason, and ends the program with status
// 1; what Qt says meanwhile is held back, and passed on by opened() once a display has opened.
class DisplayRequired {
public:
    DisplayRequired();
    ~DisplayRequired();
    DisplayRequired(const DisplayRequired&) = delete;
    DisplayRequired& operator=(const DisplayRequired&) = delete;

    void opened();

private:
    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler previous_ = nullptr;
};

// Called before the application object is made. Where no session bus can be found (none named in
// DBUS_SESSION_BUS_ADDRESS, no socket at $XDG_RUNTIME_DIR/bus), libdbus would have dbus-launch
// start one the first time Qt looks for the bus, and that bus outlives the program; instead the
// program then goes without one. Where a bus can be found, nothing changes.
void PreventBusAutolaunch();

// Processes the events that are already waiting, once.
void DoEvents();

// Shows the window and runs the event loop until it has closed.
void Run(QWidget& window);

} // namespace platform
