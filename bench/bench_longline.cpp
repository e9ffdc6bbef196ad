// bench_longline: what a small Convert command costs once the history holds one very long line.
//
// A valid input of millions of zeros before a 1 ("0…01") converts, and leaves a history line of
// that many characters and eight more, which the history keeps for good. For each length the
// benchmark opens a new window, fills its history box but for one line, converts such an input
// once, then times small commands, each from "Convert!" (or Return in the history) until the event
// loop has painted what it changed, as bench_history does: with the focus in the input, in the
// history, and with the history in translucent colours, as GNOME's Adwaita style gives it. The
// first commands scroll the long line up through the box, the later ones have scrolled it out of
// sight. It prints each length's median command against the empty history's median, and its
// slowest against the empty history's slowest, beside the goal of at most twice that. The exit
// status says only whether the window behaved, never how fast.
//
//     bench_longline [LENGTH...]     (default 0 1000000 10000000; QT_QPA_PLATFORM=offscreen)

#include "platform/inputerror.h"
#include "platform/newline.h"
#include "platform/textbox.h"
#include "window/form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype kDefaultLengths[] = {0, 1'000'000, 10'000'000};
constexpr int kWarmUpCommands = 2;
constexpr int kTimedCommands = 20;
// Twice the empty history's cost is the most a command may take after a long line.
constexpr double kGoalRatio = 2.0;
// What a decimal to binary command adds around its input: " ----> 1" for an input of value 1.
constexpr qsizetype kLineAroundInput = 8;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_longline: %s\n", what);
    std::exit(EXIT_FAILURE);
}

template <typename T> T* child(QWidget& window, const char* name) {
    auto* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        fail(name);
    return found;
}

// Every thread's: Qt's raster engine fills large areas on helper threads.
double cpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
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

void showAndWait(QWidget& window) {
    window.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    window.show();
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while ((!window.windowHandle()->isExposed() || QApplication::activeWindow() != &window) &&
           waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.windowHandle()->isExposed())
        fail("the window was never shown");
}

struct Times {
    double wall = 0; // microseconds
    double cpu = 0;
};

// The history in a translucent colour of Adwaita's tooltips, as GNOME's Qt style gives it.
void makeTranslucent(QWidget* history) {
    QPalette colours = history->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::Base, QColor(53, 53, 53, 178));
    history->setPalette(colours);
}

// A window converting decimal to binary, its history painted after each command. The command is
// "Convert!" with the focus in the input, or Return with the focus in the history, whose whole
// text is then shown selected.
class Converter {
public:
    Converter(bool historyFocused, bool translucent)
        : historyFocused_(historyFocused)
        , input_(child<platform::TextBox>(window_, "txtFromDecInput"))
        , history_(child<platform::TextBox>(window_, "txtFromDecResult"))
        , convert_(child<QPushButton>(window_, "btnConvert")) {
        child<QRadioButton>(window_, "radioButtonFromDecToBin")->setChecked(true);
        history_->viewport()->installEventFilter(&painted_);
        showAndWait(window_);
        if (historyFocused_)
            history_->setFocus();
        if (translucent)
            makeTranslucent(history_);
    }

    // The input typed before the clock starts, as the user types it; the clock stops once the
    // event loop has painted the history box and returned.
    Times command(const QString& input) {
        input_->setText(input);
        QCoreApplication::processEvents();
        const int before = painted_.paints;
        const auto start = Clock::now();
        const double cpuStart = cpuMicroseconds();
        if (historyFocused_) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(history_, &enter);
        } else {
            convert_->click();
        }
        for (int round = 0; painted_.paints == before; ++round) {
            if (round == 100)
                fail("a command painted nothing");
            QCoreApplication::processEvents();
        }
        return {std::chrono::duration<double, std::micro>(Clock::now() - start).count(),
                cpuMicroseconds() - cpuStart};
    }

    QString historyText() const {
        return history_->Text();
    }
    // The whole lines the history box shows at once.
    int linesShown() const {
        return history_->viewport()->height() / history_->fontMetrics().lineSpacing();
    }

private:
    bool historyFocused_;
    Form1 window_;
    platform::TextBox* input_;
    platform::TextBox* history_;
    QPushButton* convert_;
    PaintCounter painted_;
};

// "0…01": a valid decimal input whose history line is `length` characters long.
QString longInput(qsizetype length) {
    QString input(length - kLineAroundInput, QLatin1Char('0'));
    input.back() = QLatin1Char('1');
    return input;
}

struct Scenario {
    const char* name;
    bool historyFocused;
    bool translucent;
};
constexpr Scenario kScenarios[] = {
    {"input focused", false, false},
    {"history focused", true, false},
    {"translucent history", false, true},
};

struct Result {
    qsizetype length = 0;
    double longCommand = 0; // seconds, the command that added the long line
    double median = 0;
    double slowest = 0;
    double cpuMedian = 0;
};

QString smallLine(int value) {
    return QString::number(value) + QStringLiteral(" ----> ") + QString::number(value, 2) +
           platform::Environment::NewLine;
}

// A new window, its history box nearly full of small lines; the long line (none for length 0) on
// its last line, then the small commands, timed: the first ones scroll the long line up through
// the box, the later ones show only small lines.
Result measure(qsizetype length, const Scenario& scenario) {
    Converter converter(scenario.historyFocused, scenario.translucent);
    QString expected;
    Result result{length};
    for (int value = 1'000; value < 1'000 + converter.linesShown() - 1; ++value) {
        converter.command(QString::number(value));
        expected += smallLine(value);
    }
    if (length > 0) {
        const QString input = longInput(length);
        result.longCommand = converter.command(input).wall / 1e6;
        const QString line = input + QStringLiteral(" ----> 1") + platform::Environment::NewLine;
        if (line.size() != length + 1) // and its line feed
            fail("the long line has another length");
        expected += line;
    }
    std::vector<double> wall, cpu;
    for (int i = 0; i < kWarmUpCommands + kTimedCommands; ++i) {
        const int value = 65'536 + i;
        const Times times = converter.command(QString::number(value));
        expected += smallLine(value);
        if (i < kWarmUpCommands)
            continue;
        wall.push_back(times.wall);
        cpu.push_back(times.cpu);
    }
    if (converter.historyText() != expected)
        fail("the history is not what the commands wrote");
    result.median = median(wall);
    result.slowest = *std::max_element(wall.begin(), wall.end());
    result.cpuMedian = median(cpu);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<qsizetype> lengths;
    for (int i = 1; i < argc; ++i)
        lengths.push_back(std::strtoll(argv[i], nullptr, 10));
    if (lengths.empty())
        lengths.assign(std::begin(kDefaultLengths), std::end(kDefaultLengths));
    if (lengths.front() != 0)
        lengths.insert(lengths.begin(), 0); // the empty history, which every ratio compares to
    for (qsizetype length : lengths)
        if (length != 0 && length <= kLineAroundInput)
            fail("a long line has more than 8 characters");
    QApplication app(argc, argv);

    // Every command is valid, so any input error means the window misbehaved.
    platform::InputErrorRecorderScope recorder([](const QString& message) {
        std::fprintf(stderr, "bench_longline: input error: %s\n", qPrintable(message));
        std::abort();
    });

    std::printf("platform %s, Qt %s; %d small commands after the long line, times per command\n",
                qPrintable(QGuiApplication::platformName()), qVersion(), kTimedCommands);
    std::printf("%-20s %12s %12s %12s %12s %12s %8s %8s %6s\n", "case", "line chars", "long cmd s",
                "median us", "slowest us", "CPU med us", "ratio", "slowest", "goal");
    std::fflush(stdout);
    for (const Scenario& scenario : kScenarios) {
        Result empty;
        for (qsizetype length : lengths) {
            const Result r = measure(length, scenario);
            if (length == 0)
                empty = r;
            const double ratio = r.median / empty.median;
            const double slowestRatio = r.slowest / empty.slowest;
            std::printf("%-20s %12lld %12.2f %12.1f %12.1f %12.1f %8.2f %8.2f %6s\n", scenario.name,
                        static_cast<long long>(length), r.longCommand, r.median, r.slowest,
                        r.cpuMedian, ratio, slowestRatio,
                        ratio <= kGoalRatio && slowestRatio <= kGoalRatio ? "met" : "missed");
            std::fflush(stdout);
        }
    }
    std::printf("(ratio: the median command against the empty history's, slowest: the slowest "
                "against its slowest; goal: both at most %.0f)\n",
                kGoalRatio);
    return EXIT_SUCCESS;
}
