// bench_history: what a Convert command costs the user, against the floor of a bare window of the
// same controls (bench/startup/bare_window.h) adding the same line to its read-only history box.
//
// Each command is timed from "Convert!" (or the floor's append) until the event loop has painted
// what it changed, always in one direction, Decimal to Binary, at one bit width. Commands of the
// two windows alternate, so each ratio compares times taken at the same moment. Beside the
// wall-clock time it gives the process's CPU time, steadier on a busy machine, and the CPU time
// of the command's own work: until "Convert!" returns, before the event loop paints. Painting
// costs ten to forty times the command's work, and the program paints less than the floor (only the
// lines and the scroll bar that changed), so the last figure alone shows what the program adds
// before it paints; its goal is printed beside it. The exit status says only whether
// the windows behaved, never how fast they were. bench/run_history_bench.py runs it offscreen,
// under Xvfb, and under Xvfb with an AT-SPI listener, and prints the three side by side.

#include "bench/historylines.h"
#include "bench/startup/bare_window.h"
#include "platform/inputerror.h"
#include "platform/textbox.h"
#include "window/form1.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<int, 3> kLengths{0, 20'000, 100'000};
// The command's own CPU time at most this many times the floor's, at these lengths.
constexpr double kWorkGoal = 1.10;
constexpr std::array<int, 2> kWorkGoalLengths{0, 20'000};
constexpr int kWarmUpCommands = 20;
constexpr int kTimedCommands = 400;
using bench::kFirstValue;
using bench::kStep;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_history: %s\n", what);
    std::exit(EXIT_FAILURE);
}

template <typename T> T* child(QWidget& window, const char* name) {
    auto* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        fail(name);
    return found;
}

// The resident set of this process in bytes, from /proc/self/status; -1 where there is none.
long long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024; // the kernel gives kB
    return -1;
}

// Every thread's: Qt's raster engine fills large areas on helper threads.
double cpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

struct Stats {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
};

// Nearest-rank percentiles of the samples, in microseconds.
Stats statsOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        const auto rank = static_cast<std::size_t>(q * double(samples.size() - 1) + 0.5);
        return samples[rank];
    };
    return {at(0.5), at(0.1), at(0.9)};
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

// One window and its command. The input is typed before the clock starts, as the user does; the
// clock stops once the event loop has painted the history box and returned.
class Subject {
public:
    explicit Subject(QPlainTextEdit* history)
        : history_(history) {
        history->viewport()->installEventFilter(&painted_);
    }
    virtual ~Subject() = default;

    // The wall-clock and the process's CPU time until painted, and the command's own CPU time.
    struct Times {
        double wall;
        double cpu;
        double work;
    };
    Times timedCommand(qint64 value) {
        type(QString::number(value));
        QCoreApplication::processEvents();
        const int before = painted_.paints;
        const auto start = Clock::now();
        const double cpuStart = cpuMicroseconds();
        command(value);
        const double work = cpuMicroseconds() - cpuStart;
        for (int round = 0; painted_.paints == before; ++round) {
            if (round == 100)
                fail("a command painted nothing");
            QCoreApplication::processEvents();
        }
        const double cpu = cpuMicroseconds() - cpuStart;
        return {std::chrono::duration<double, std::micro>(Clock::now() - start).count(), cpu, work};
    }

    // Lines of the history; both windows keep a last, empty block after them.
    int lines() const {
        return history_->document()->blockCount() - 1;
    }
    virtual void grow(const QString& lines) = 0;

protected:
    virtual void type(const QString& text) = 0;
    virtual void command(qint64 value) = 0;

    QPlainTextEdit* history_;

private:
    PaintCounter painted_;
};

class Program : public Subject {
public:
    explicit Program(Form1& window)
        : Subject(child<platform::TextBox>(window, "txtFromDecResult"))
        , input_(child<platform::TextBox>(window, "txtFromDecInput"))
        , convert_(child<QPushButton>(window, "btnConvert")) {
        child<QRadioButton>(window, "radioButtonFromDecToBin")->setChecked(true);
    }

    // The lines in one append, as display() adds each: command by command would take minutes.
    void grow(const QString& lines) override {
        static_cast<platform::TextBox*>(history_)->appendText(lines);
    }

protected:
    void type(const QString& text) override {
        input_->setText(text);
    }
    void command(qint64 /*value*/) override {
        convert_->click();
    }

private:
    platform::TextBox* input_;
    QPushButton* convert_;
};

class Floor : public Subject {
public:
    // The program's history box reaches down to its input box, grown to its style's size; the
    // bare one, placed by the design alone, is a few pixels shorter. It takes the program's size,
    // so that both scroll and paint as many pixels.
    Floor(const BareWindow& bare, const QWidget& programHistory)
        : Subject(bare.history)
        , input_(bare.input) {
        history_->setReadOnly(true);
        history_->setLineWrapMode(QPlainTextEdit::NoWrap);
        history_->resize(programHistory.size());
    }

    void grow(const QString& lines) override {
        append(lines);
    }

protected:
    void type(const QString& text) override {
        input_->setPlainText(text);
    }
    void command(qint64 value) override {
        append(bench::historyLine(value));
        history_->ensureCursorVisible();
    }

private:
    // A caret at the end moves along with the text.
    void append(const QString& text) {
        QTextCursor end(history_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
    }

    QPlainTextEdit* input_;
};

void showAndWait(QWidget& window, const QPoint& at) {
    window.move(at);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!window.windowHandle()->isExposed() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.windowHandle()->isExposed())
        fail("a window was never shown");
}

// With --accessibility, Qt must have turned accessibility on: it asks the session bus as it starts.
void waitForAccessibility(bool expected) {
    QElapsedTimer waited;
    waited.start();
    while (expected && !QAccessible::isActive() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (QAccessible::isActive() != expected)
        fail(expected ? "accessibility never came on" : "accessibility is on");
}

} // namespace

int main(int argc, char** argv) {
    const bool accessibility = argc > 1 && std::strcmp(argv[1], "--accessibility") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    waitForAccessibility(accessibility);

    // Every command is valid, so any input error means the window misbehaved.
    platform::InputErrorRecorderScope recorder([](const QString& message) {
        std::fprintf(stderr, "bench_history: input error: %s\n", qPrintable(message));
        std::abort();
    });

    Form1 window;
    const BareWindow bare = createBareWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    showAndWait(window, screen.topLeft());
    showAndWait(*bare.window, screen.topLeft() + QPoint(0, window.frameGeometry().height()));
    // The user's window is the active one, its decimal input holding the focus.
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != &window && waited.elapsed() < 2'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    Program program(window);
    Floor floor(bare, *child<platform::TextBox>(window, "txtFromDecResult"));
    std::printf("platform %s, accessibility %s, program window %s\n",
                qPrintable(QGuiApplication::platformName()), accessibility ? "on" : "off",
                QApplication::activeWindow() == &window ? "active" : "inactive");
    std::printf("%8s %10s %9s %9s %10s %9s %9s %14s %10s %10s %9s %10s %10s %9s\n", "lines",
                "program", "p10", "p90", "floor", "p10", "p90", "program/floor", "CPU prog",
                "CPU floor", "CPU ratio", "work prog", "work floor", "work ratio");
    std::fflush(stdout);

    const long long rssEmpty = residentBytes();
    long long rssFull = -1;
    qint64 next = 0;
    std::vector<std::pair<int, double>> workRatios;
    for (int length : kLengths) {
        const int more = length - program.lines();
        if (more > 0) {
            const QString lines = bench::historyLines(next, more);
            program.grow(lines);
            QCoreApplication::processEvents();
            rssFull = residentBytes();
            floor.grow(lines);
            next += more;
        }
        std::vector<double> programTimes, floorTimes, programCpu, floorCpu, programWork, floorWork;
        for (int i = 0; i < kWarmUpCommands + kTimedCommands; ++i, ++next) {
            const qint64 value = kFirstValue + next * kStep;
            // Each window goes first in every other pair.
            const bool programFirst = i % 2 == 0;
            const auto first =
                (programFirst ? static_cast<Subject&>(program) : floor).timedCommand(value);
            const auto second =
                (programFirst ? static_cast<Subject&>(floor) : program).timedCommand(value);
            if (i < kWarmUpCommands)
                continue;
            const Subject::Times& programTimed = programFirst ? first : second;
            const Subject::Times& floorTimed = programFirst ? second : first;
            programTimes.push_back(programTimed.wall);
            floorTimes.push_back(floorTimed.wall);
            programCpu.push_back(programTimed.cpu);
            floorCpu.push_back(floorTimed.cpu);
            programWork.push_back(programTimed.work);
            floorWork.push_back(floorTimed.work);
        }
        if (program.lines() != next || floor.lines() != next)
            fail("a command did not add exactly one line");
        if (window.findChild<platform::TextBox*>("txtFromDecResult")->Text() !=
            bare.history->toPlainText())
            fail("the two histories differ");

        const Stats p = statsOf(programTimes);
        const Stats f = statsOf(floorTimes);
        const double cpuProgram = statsOf(programCpu).median;
        const double cpuFloor = statsOf(floorCpu).median;
        const double workProgram = statsOf(programWork).median;
        const double workFloor = statsOf(floorWork).median;
        std::printf("%8d %10.1f %9.1f %9.1f %10.1f %9.1f %9.1f %14.2f %10.1f %10.1f %9.2f %10.1f "
                    "%10.1f %9.2f\n",
                    length, p.median, p.p10, p.p90, f.median, f.p10, f.p90, p.median / f.median,
                    cpuProgram, cpuFloor, cpuProgram / cpuFloor, workProgram, workFloor,
                    workProgram / workFloor);
        std::fflush(stdout);
        if (std::find(kWorkGoalLengths.begin(), kWorkGoalLengths.end(), length) !=
            kWorkGoalLengths.end())
            workRatios.emplace_back(length, workProgram / workFloor);
    }
    // A page change shows the history at once, whatever its length: the page's box takes it up,
    // the other lets it go.
    auto* tabs = child<QTabWidget>(window, "tabControl1");
    auto* decimalHistory = child<platform::TextBox>(window, "txtFromDecResult");
    PaintCounter decimalPainted;
    decimalHistory->viewport()->installEventFilter(&decimalPainted);
    const long long rssBeforePages = residentBytes();
    std::vector<double> pageChanges;
    for (int i = 0; i < 20; ++i) {
        const int paints = decimalPainted.paints;
        const double start = cpuMicroseconds();
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        while (decimalPainted.paints == paints)
            QCoreApplication::processEvents();
        pageChanges.push_back(cpuMicroseconds() - start);
    }
    std::printf("(medians and percentiles in microseconds per command, %d commands each from the "
                "length given; work: the command's own CPU time, before the paint)\n",
                kTimedCommands);
    // The goal holds for the CPU work alone: offscreen, with no client listening.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && !accessibility)
        for (const auto& [length, ratio] : workRatios)
            std::printf(
                "goal: the command's work at most %.2f x the floor's at %d lines: %.2f, %s\n",
                kWorkGoal, length, ratio, ratio <= kWorkGoal ? "met" : "NOT met");
    std::printf("a page change and back at %d lines, until painted: %.1f microseconds of CPU, "
                "%lld kB more resident afterwards\n",
                decimalHistory->document()->blockCount() - 1, statsOf(pageChanges).median,
                (residentBytes() - rssBeforePages) / 1024);
    if (rssEmpty >= 0 && rssFull >= 0)
        std::printf("bytes per history line: %.0f\n", double(rssFull - rssEmpty) / kLengths.back());
    return EXIT_SUCCESS;
}
