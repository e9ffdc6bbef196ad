// For the Wayland test only: a Qt generic plugin, loaded into the program with
// QT_QPA_GENERIC_PLUGINS=radixwindowstates:<state>+<state>+... (Qt splits its list at commas). It
// asks the program's window for each state in turn (maximized, fullscreen, normal), with the call
// Qt's title-bar buttons make. After each request it waits for the window's next frame and for the
// compositor to take it, then prints what the window became; at the end it closes the window.
#include <QApplication>
#include <QEvent>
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

void report(const char* what, QWidget* shown) {
    std::printf("windowstates: %s: %s %dx%d\n", what, name(shown->windowHandle()->windowStates()),
                shown->width(), shown->height());
    std::fflush(stdout);
}

void tell(const char* what, const char* detail = "") {
    std::printf("windowstates: %s%s\n", what, detail);
    std::fflush(stdout);
}

class StatesDriver : public QObject {
public:
    explicit StatesDriver(const QString& requests) {
        for (const QString& request : requests.split(QLatin1Char('+'), Qt::SkipEmptyParts))
            requests_ << stateNamed(request);
        qApp->installEventFilter(this);
    }

protected:
    // Each step waits for a paint of the shown window, then for the update that Qt delivers once
    // the compositor has taken that frame (on Wayland, at its frame callback).
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (waiting_ == Waiting::ForPaint && event->type() == QEvent::Paint &&
            isShownWindow(watched)) {
            window_ = static_cast<QWidget*>(watched);
            waiting_ = Waiting::ForFrameTaken;
            window_->windowHandle()->requestUpdate();
        } else if (waiting_ == Waiting::ForFrameTaken && event->type() == QEvent::UpdateRequest &&
                   watched == window_->windowHandle()) {
            waiting_ = Waiting::ForStep;
            QTimer::singleShot(0, this, &StatesDriver::step);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool isShownWindow(QObject* watched) const {
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget->isWindow() && widget->isVisible() && widget->windowHandle() &&
               widget->windowHandle()->isExposed() && (!window_ || widget == window_);
    }

    void step() {
        if (asked_ == 0)
            tell("Qt ", qVersion());
        report(asked_ == 0 ? "start" : "after", window_);
        if (asked_ == requests_.size()) {
            tell("closing");
            qApp->removeEventFilter(this);
            window_->close();
            return;
        }
        tell("asking ", name(requests_[asked_]));
        window_->windowHandle()->setWindowStates(requests_[asked_++]);
        // Whatever the request did, a new frame is drawn, as a hover or a key makes one.
        waiting_ = Waiting::ForPaint;
        window_->update();
    }

    enum class Waiting { ForPaint, ForFrameTaken, ForStep };

    QList<Qt::WindowState> requests_;
    QWidget* window_ = nullptr;
    Waiting waiting_ = Waiting::ForPaint;
    qsizetype asked_ = 0;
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
