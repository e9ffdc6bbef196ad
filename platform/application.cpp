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

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <sys/stat.h>
#include <unistd.h>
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

// Qt reaches the session bus through libdbus, its accessibility bridge first of all
// (dbusconnection.cpp, Qt 6.4 to 6.11). libdbus takes the address from DBUS_SESSION_BUS_ADDRESS,
// else the socket $XDG_RUNTIME_DIR/bus if it is the user's, else "autolaunch:": on X11 it runs
// dbus-launch --autolaunch, which starts a dbus-daemon that outlives the program and writes
// ~/.dbus/session-bus/<machine-id>-<display> (dbus-bus.c, dbus-sysdeps-unix.c, libdbus 1.14 and
// 1.16, with Debian's dbus-x11). Only in that last case does the program name a bus that is not
// there, which libdbus fails to reach at once. A bus that only an earlier autolaunch registered on
// the X display is then not found, as asking dbus-launch for it is what starts one where there is
// none; sessions give their bus in the environment or at $XDG_RUNTIME_DIR/bus. Goes when libdbus
// can be told not to autolaunch.
void PreventBusAutolaunch() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    if (!runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode) && bus.st_uid == ::getuid())
        return;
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
