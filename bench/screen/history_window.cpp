// history_window: the converter's window, or the floor's bare window, shown on the X display with a
// history of a given length, for the key-to-screen benchmark (run_screen_bench.py) to press keys
// in. It fills the history in its own process, as bench_history does, since the program itself
// takes no history from outside; then it prints where the history is and waits to be ended.
//
//   history_window program|floor LINES X,Y
//
// The window's top-left corner goes at X,Y, so that two can be shown side by side without one
// hiding the other's drawing. The focus is in the decimal input, where Enter is a Convert command,
// until SIGUSR1 gives it to the history box, for Ctrl+A and Ctrl+C. In the floor, Enter in the
// input appends the line that the program's command adds, as bench_history's floor does: nothing
// more.
//
// Prints, once the window is shown and filled, one line of key=value pairs:
//   window= the top-level's X window; viewport= the history's viewport in that window, x,y,w,h
//   in device pixels; next= the control that Tab moves the focus to from the history, likewise;
//   pid= this process; lines= the history's lines
// and then nothing until SIGTERM (or its window closing) ends it, when it prints "end lines=N".

#include "bench/historylines.h"
#include "bench/startup/bare_window.h"
#include "platform/textbox.h"
#include "window/form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTextDocument>
#include <QWindow>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A history filled in one append would make one 50 MB text-changed event for a listener; pieces
// of this many lines keep each of them small.
constexpr int kLinesPerAppend = 20'000;
constexpr qint64 kInputValue = 65'536;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "history_window: %s\n", what);
    std::exit(EXIT_FAILURE);
}

template <typename T> T* child(QWidget& window, const char* name) {
    auto* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        fail(name);
    return found;
}

// Enter in the floor's input adds the command's line to its history and shows the newest line.
class FloorCommand : public QObject {
public:
    explicit FloorCommand(QPlainTextEdit* history)
        : history_(history) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return QObject::eventFilter(watched, event);
        const auto* input = static_cast<QPlainTextEdit*>(watched);
        QTextCursor end(history_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(bench::historyLine(input->toPlainText().toLongLong()));
        history_->ensureCursorVisible();
        return true;
    }

private:
    QPlainTextEdit* history_;
};

// Signals arrive through a pipe, so that the event loop handles them between events: SIGTERM
// ends the loop, as closing the window would; SIGUSR1 gives the focus to the history.
int signalPipe[2] = {-1, -1};
void onSignal(int number) {
    const char byte = number == SIGTERM ? 't' : 'f';
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

void handleSignals(QPlainTextEdit* history) {
    if (pipe(signalPipe) != 0)
        fail("pipe");
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, history);
    QObject::connect(notifier, &QSocketNotifier::activated, history, [history] {
        char byte = 0;
        if (read(signalPipe[0], &byte, 1) == 1 && byte == 'f')
            history->setFocus(Qt::TabFocusReason);
        else
            QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGUSR1, &action, nullptr);
}

void fill(QPlainTextEdit* history, int lines, bool program) {
    for (int first = 0; first < lines; first += kLinesPerAppend) {
        const QString text = bench::historyLines(first, std::min(kLinesPerAppend, lines - first));
        if (program) {
            static_cast<platform::TextBox*>(history)->appendText(text);
        } else {
            QTextCursor end(history->document());
            end.movePosition(QTextCursor::End);
            end.insertText(text);
        }
        QCoreApplication::processEvents();
    }
    history->ensureCursorVisible();
}

void showAndWait(QWidget& window, const QPoint& at) {
    window.show();
    window.move(at);
    QElapsedTimer waited;
    waited.start();
    while (!window.windowHandle()->isExposed() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.windowHandle()->isExposed())
        fail("the window was never shown");
    // Everything the first frames paint, before the benchmark watches the screen.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The control that Tab gives the focus to from the history, found as Qt finds it.
QWidget* nextAfter(QWidget& window, QPlainTextEdit* history) {
    history->setFocus(Qt::TabFocusReason);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(history, &tab);
    QWidget* next = window.focusWidget();
    if (!next || next == history)
        fail("Tab does not leave the history");
    return next;
}

QString placeIn(QWidget& window, QWidget* widget) {
    const qreal scale = window.devicePixelRatioF();
    const QPoint at = widget->mapTo(&window, QPoint(0, 0)) * scale;
    const QSize size = widget->size() * scale;
    return QStringLiteral("%1,%2,%3,%4")
        .arg(at.x())
        .arg(at.y())
        .arg(size.width())
        .arg(size.height());
}

void report(QWidget& window, QPlainTextEdit* history, QWidget* next) {
    std::printf("window=%llu viewport=%s next=%s pid=%d lines=%d\n",
                static_cast<unsigned long long>(window.winId()),
                qPrintable(placeIn(window, history->viewport())), qPrintable(placeIn(window, next)),
                int(getpid()), history->document()->blockCount() - 1);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QPoint at;
    if (argc != 4 || std::sscanf(argv[3], "%d,%d", &at.rx(), &at.ry()) != 2 ||
        (std::strcmp(argv[1], "program") != 0 && std::strcmp(argv[1], "floor") != 0)) {
        std::fprintf(stderr, "usage: history_window program|floor LINES X,Y\n");
        return 2;
    }
    const bool program = std::strcmp(argv[1], "program") == 0;
    const int lines = std::atoi(argv[2]);
    QApplication application(argc, argv);

    std::unique_ptr<QWidget> window;
    QPlainTextEdit* history = nullptr;
    QPlainTextEdit* input = nullptr;
    BareWindow bare;
    std::unique_ptr<FloorCommand> floorCommand;
    if (program) {
        auto form = std::make_unique<Form1>();
        history = child<platform::TextBox>(*form, "txtFromDecResult");
        auto* programInput = child<platform::TextBox>(*form, "txtFromDecInput");
        programInput->setText(QString::number(kInputValue));
        input = programInput;
        child<QRadioButton>(*form, "radioButtonFromDecToBin")->setChecked(true);
        window = std::move(form);
    } else {
        bare = createBareWindow();
        history = bare.history;
        input = bare.input;
        history->setReadOnly(true);
        history->setLineWrapMode(QPlainTextEdit::NoWrap);
        input->setPlainText(QString::number(kInputValue));
        floorCommand = std::make_unique<FloorCommand>(history);
        input->installEventFilter(floorCommand.get());
        window = std::move(bare.window);
    }
    handleSignals(history);
    showAndWait(*window, at);
    fill(history, lines, program);
    QWidget* next = nextAfter(*window, history);
    input->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    report(*window, history, next);
    const int status = QApplication::exec();
    // What the keys did to the history, for the benchmark to check.
    std::printf("end lines=%d\n", history->document()->blockCount() - 1);
    return status;
}
