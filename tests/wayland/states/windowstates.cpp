// For the Wayland test only: a Qt generic plugin, loaded into the program by Qt's own
// QT_QPA_GENERIC_PLUGINS=radixwindowstates:<state>+<state>+... (Qt splits its list at commas), that
// asks the program's window for the states that Qt's title bar and a compositor can ask for
// (maximized, fullscreen, normal), in turn. Each request is the call Qt's title-bar buttons make.
// After each it has a new frame drawn and prints what the window became; in the end it closes the
// window as its close button does.
#include <QApplication>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

Qt::WindowState stateNamed(const QString& name) {
    return name == QLatin1String("maximized")    ? Qt::WindowMaximized
           : name == QLatin1String("fullscreen") ? Qt::WindowFullScreen
                                                 : Qt::WindowNoState;
}

const char* name(Qt::WindowStates states) {
    if (states & Qt::WindowFullScreen)
        return "fullscreen";
    if (states & Qt::WindowMaximized)
        return "maximized";
    if (states & Qt::WindowMinimized)
        return "minimized";
    return "normal";
}

class StatesDriver : public QObject {
public:
    explicit StatesDriver(const QString& requests) {
        for (const QString& request : requests.split(QLatin1Char('+'), Qt::SkipEmptyParts))
            requests_ << stateNamed(request);
        timer_.setInterval(700); // time for the compositor's configure and a frame
        connect(&timer_, &QTimer::timeout, this, &StatesDriver::step);
        timer_.start();
    }

private:
    QWidget* window() const {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowHandle() &&
                widget->windowHandle()->isExposed())
                return widget;
        return nullptr;
    }

    void report(const char* what, QWidget* shown) {
        std::printf("windowstates: %s: %s %dx%d\n", what,
                    name(shown->windowHandle()->windowStates()), shown->width(), shown->height());
        std::fflush(stdout);
    }

    void step() {
        QWidget* shown = window();
        if (!shown)
            return;
        if (step_ > 0 && step_ <= requests_.size()) {
            // Whatever the last request did, a new frame is drawn, as a hover or a key makes one.
            shown->update();
            report("after", shown);
        }
        if (step_ == 0) {
            std::printf("windowstates: Qt %s\n", qVersion());
            report("start", shown);
        }
        if (step_ < requests_.size()) {
            std::printf("windowstates: asking %s\n", name(requests_[step_]));
            std::fflush(stdout);
            shown->windowHandle()->setWindowStates(requests_[step_]);
        } else if (step_ == requests_.size() + 1) {
            std::printf("windowstates: closing\n");
            std::fflush(stdout);
            shown->close();
        }
        ++step_;
    }

    QList<Qt::WindowState> requests_;
    QTimer timer_;
    qsizetype step_ = 0;
};

class StatesPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "windowstates.json")

public:
    QObject* create(const QString& key, const QString& parameters) override {
        return key == QLatin1String("radixwindowstates") ? new StatesDriver(parameters) : nullptr;
    }
};

} // namespace

#include "windowstates.moc"
