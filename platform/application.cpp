#include "platform/application.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace platform {

namespace {
QList<std::tuple<QtMsgType, QString, QString>> heldMessages;
} // namespace

DisplayRequired::DisplayRequired()
    : previous_(qInstallMessageHandler(&DisplayRequired::hold)) {}

DisplayRequired::~DisplayRequired() {
    opened();
}

void DisplayRequired::hold(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs("radix-convert: there is no display to open the window on; it needs an X11 or "
                   "Wayland desktop session.\n",
                   stderr);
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

void DoEvents() {
    QCoreApplication::processEvents();
}

void Run(QWidget& window) {
    window.show();
    QApplication::exec();
}

} // namespace platform
