#include "platform/application.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#ifdef RADIX_HAVE_XCB
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#endif

namespace platform {

namespace {
QList<std::tuple<QtMsgType, QString, QString>> heldMessages;

// Whether Qt found a platform plugin that could not reach its display server. These are the
// X11 and Wayland plugins' own words (qxcbconnection.cpp, qwaylanddisplay.cpp, Qt 6.4 to 6.11).
bool noDisplayReached() {
    return std::any_of(heldMessages.cbegin(), heldMessages.cend(), [](const auto& held) {
        const QString& message = std::get<2>(held);
        return message.contains(QLatin1String("could not connect to display")) ||
               message.contains(QLatin1String("Failed to create wl_display"));
    });
}

// Qt's own reason in one or two lines: the first and the last thing its platform plugin loader
// said (such as a library the plugin needs, then the plugin that failed), or else the first line
// of its fatal message.
QString startFailure(const QString& fatal) {
    QStringList said;
    for (const auto& [type, category, message] : std::as_const(heldMessages))
        if (category.startsWith(QLatin1String("qt.qpa")))
            said << message.trimmed();
    if (said.isEmpty())
        return fatal.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (said.size() == 1 || said.first() == said.last())
        return said.first();
    return said.first() + QLatin1String("\nradix-convert: ") + said.last();
}
} // namespace

DisplayRequired::DisplayRequired()
    : previous_(qInstallMessageHandler(&DisplayRequired::hold)) {}

DisplayRequired::~DisplayRequired() {
    opened();
}

void DisplayRequired::hold(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtFatalMsg) {
        if (noDisplayReached())
            std::fputs("radix-convert: there is no display to open the window on; it needs an "
                       "X11 or Wayland desktop session.\n",
                       stderr);
        else
            std::fprintf(stderr, "radix-convert: the window cannot open: %s\n",
                         qUtf8Printable(startFailure(message)));
        // Not exit(): the application object is half made, and nothing needs cleaning up.
        std::_Exit(1);
    }
    heldMessages.append({type, QString::fromUtf8(context.category), message});
}

void DisplayRequired::opened() {
    if (!previous_)
        return;
    qInstallMessageHandler(previous_);
    previous_ = nullptr;
    for (const auto& [type, category, message] : std::as_const(heldMessages)) {
        const QByteArray name = category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, name.constData());
        qt_message_output(type, context, message);
    }
    heldMessages.clear();
}

#ifdef RADIX_HAVE_XCB
namespace {
// Whether libdbus finds a session bus without starting one: one named in the environment, or the
// user's socket at $XDG_RUNTIME_DIR/bus, which libdbus looks for next (dbus-sysdeps-unix.c).
bool sessionBusFound() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus;
    return !runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &bus) == 0 &&
           S_ISSOCK(bus.st_mode) && bus.st_uid == ::getuid();
}

// The accessibility bus that at-spi's bus launcher names in the AT_SPI_BUS property of the X
// display's root window, or nothing.
QByteArray accessibilityBusOfDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    QByteArray address;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
            xcb_screen_next(&screen);
        const char name[] = "AT_SPI_BUS";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE && screen.rem > 0) {
            xcb_get_property_reply_t* property =
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection, 0, screen.data->root,
                                                        atom->atom, XCB_ATOM_STRING, 0, 1024),
                                       nullptr);
            if (property)
                address = QByteArray(static_cast<const char*>(xcb_get_property_value(property)),
                                     xcb_get_property_value_length(property));
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return address;
}
} // namespace
#endif

// Qt reaches the session bus through libdbus, its accessibility bridge first of all
// (dbusconnection.cpp, Qt 6.4 to 6.11). libdbus takes the address from DBUS_SESSION_BUS_ADDRESS,
// else the socket $XDG_RUNTIME_DIR/bus if it is the user's, else "autolaunch:": on X11 it runs
// dbus-launch --autolaunch, which starts a dbus-daemon that outlives the program and writes
// ~/.dbus/session-bus/<machine-id>-<display> (dbus-bus.c, dbus-sysdeps-unix.c, libdbus 1.14 and
// 1.16, with Debian's dbus-x11). Only in that last case does the program name a bus that is not
// there, which libdbus fails to reach at once. Qt's bridge then looks no further, though the
// display may name the accessibility bus, as at-spi does for programs run as another user; so the
// program hands that on in AT_SPI_BUS_ADDRESS, which the bridge reads first. A session bus that
// only an earlier autolaunch registered on the display is not found, as asking dbus-launch for it
// is what starts one where there is none; sessions give their bus in the environment or at
// $XDG_RUNTIME_DIR/bus. Goes when libdbus can be told not to autolaunch.
void PreventBusAutolaunch() {
#ifdef RADIX_HAVE_XCB
    if (sessionBusFound())
        return;
    if (qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS")) {
        const QByteArray accessibilityBus = accessibilityBusOfDisplay();
        if (!accessibilityBus.isEmpty())
            qputenv("AT_SPI_BUS_ADDRESS", accessibilityBus);
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/radix-convert/no-session-bus");
#endif
}

void DoEvents() {
    QCoreApplication::processEvents();
}

void Run(QWidget& window) {
    window.show();
    QApplication::exec();
}

} // namespace platform
