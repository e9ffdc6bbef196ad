// bench_history: what one Convert command costs as the history grows, and what a history line
// costs in memory.
//
// One window is shown and driven as a user would drive it: a direction is checked, a number is put
// in the decimal input, "Convert!" is clicked, the waiting events are processed and the window is
// repainted at once (QWidget::repaint paints synchronously, so each command's time includes
// drawing the visible history box with its new line and selection). The history is grown to each
// length by such commands only; at each length a window of commands is timed one by one. Each
// timed command alternates with one in a second, freshly opened window whose history is empty, so
// the ratio of the two compares costs measured at the same moment, whatever else the machine is
// doing meanwhile. The figures printed are the median, 10th and 90th percentiles per command, the
// ratio of the longest history's median to the empty history's, and the resident memory per
// history line (read before the second window opens). The exit
// status says only whether the window behaved (no input error, one line per command), never how
// fast it was.

#include "platform/inputerror.h"
#include "platform/textbox.h"
#include "window/form1.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<int, 4> kLengths{0, 1'000, 10'000, 100'000};
constexpr int kTimedCommands = 200;
constexpr double kRatioGoal = 1.5;
constexpr double kBytesPerLineGoal = 1024;

template <typename T> T* child(QWidget& window, const char* name) {
    auto* found = window.findChild<T*>(QLatin1String(name));
    if (!found) {
        std::fprintf(stderr, "bench_history: the window has no %s\n", name);
        std::exit(EXIT_FAILURE);
    }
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

class Driver {
public:
    explicit Driver(Form1& window)
        : window_(window)
        , toBinary_(child<QRadioButton>(window, "radioButtonFromDecToBin"))
        , toHex_(child<QRadioButton>(window, "radioButtonFromDecToHex"))
        , input_(child<platform::TextBox>(window, "txtFromDecInput"))
        , convert_(child<QPushButton>(window, "btnConvert"))
        , history_(child<platform::TextBox>(window, "txtFromDecResult")->document()) {}

    // The lines in the history: every line ends in a line break, so the last block is empty.
    int lines() const {
        return history_->blockCount() - 1;
    }

    // One command, alternating between the two directions so that lines of both lengths build up.
    // Returns the time of the command and of the repaint, in microseconds.
    std::pair<double, double> command() {
        const qint64 value = qint64(next_) * 7919;
        const bool binary = next_ % 2 == 0;
        ++next_;
        const auto start = Clock::now();
        (binary ? toBinary_ : toHex_)->setChecked(true);
        input_->setText(QString::number(value));
        convert_->click();
        QCoreApplication::processEvents();
        const auto converted = Clock::now();
        window_.repaint();
        const auto painted = Clock::now();
        using Micro = std::chrono::duration<double, std::micro>;
        return {Micro(converted - start).count(), Micro(painted - converted).count()};
    }

private:
    Form1& window_;
    QRadioButton* toBinary_;
    QRadioButton* toHex_;
    platform::TextBox* input_;
    QPushButton* convert_;
    QTextDocument* history_;
    int next_ = 1;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Every command is valid, so any input error means the window misbehaved: stop at the first.
    platform::InputErrorRecorderScope recorder([](const QString& message) {
        std::fprintf(stderr, "bench_history: input error: %s\n", qPrintable(message));
        std::abort();
    });

    Form1 window;
    window.show();
    QCoreApplication::processEvents();
    window.repaint();

    Driver driver(window);
    if (driver.lines() != 0) {
        std::fprintf(stderr, "bench_history: the history is not empty at the start\n");
        return EXIT_FAILURE;
    }

    std::printf("platform %s; each command: check a direction, set the decimal input, click "
                "Convert!, processEvents(), then window.repaint()\n",
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    std::printf("%8s %10s %9s %9s %9s %12s %12s %9s %12s %7s\n", "lines", "grow (s)", "median",
                "p10", "p90", "cmd median", "paint median", "us/line", "empty median", "ratio");

    std::vector<Stats> medians;
    std::vector<double> sameTimeRatios;
    long long rssEmpty = -1;
    long long rssFull = -1;
    for (int length : kLengths) {
        const int before = driver.lines();
        const auto growStart = Clock::now();
        while (driver.lines() < length) {
            const int had = driver.lines();
            driver.command();
            if (driver.lines() != had + 1) {
                std::fprintf(stderr, "bench_history: a command added %d lines\n",
                             driver.lines() - had);
                return EXIT_FAILURE;
            }
        }
        const double growSeconds = std::chrono::duration<double>(Clock::now() - growStart).count();
        const int grown = driver.lines() - before;

        if (length == kLengths.front())
            rssEmpty = residentBytes();
        if (length == kLengths.back())
            rssFull = residentBytes();

        Form1 emptyWindow;
        emptyWindow.show();
        QCoreApplication::processEvents();
        Driver empty(emptyWindow);

        std::vector<double> total, converting, painting, emptyTotal;
        for (int i = 0; i < kTimedCommands; ++i) {
            const auto [convert, paint] = driver.command();
            converting.push_back(convert);
            painting.push_back(paint);
            total.push_back(convert + paint);
            const auto [emptyConvert, emptyPaint] = empty.command();
            emptyTotal.push_back(emptyConvert + emptyPaint);
        }
        if (driver.lines() != length + kTimedCommands) {
            std::fprintf(stderr, "bench_history: %d lines after the timed commands, not %d\n",
                         driver.lines(), length + kTimedCommands);
            return EXIT_FAILURE;
        }

        const Stats all = statsOf(total);
        const double emptyMedian = statsOf(emptyTotal).median;
        medians.push_back(all);
        sameTimeRatios.push_back(all.median / emptyMedian);
        std::printf("%8d %10.2f %9.1f %9.1f %9.1f %12.1f %12.1f %9.1f %12.1f %7.2f\n", length,
                    growSeconds, all.median, all.p10, all.p90, statsOf(converting).median,
                    statsOf(painting).median, grown > 0 ? growSeconds * 1e6 / grown : 0.0,
                    emptyMedian, sameTimeRatios.back());
        std::fflush(stdout); // a long run shows each length as it is done
    }
    std::printf("(times in microseconds per command; \"grow\" is the time the commands took to "
                "bring the history to that length; \"empty median\" is a window with an empty "
                "history, timed in turn with the row's)\n\n");

    const double ratio = sameTimeRatios.back();
    std::printf("median at %d lines / median at 0 lines, measured side by side: %.2f "
                "(goal <= %.1f): %s\n",
                kLengths.back(), ratio, kRatioGoal, ratio <= kRatioGoal ? "met" : "NOT met");
    std::printf("median at %d lines / median of the first row, minutes apart: %.2f\n",
                kLengths.back(), medians.back().median / medians.front().median);
    if (rssEmpty < 0 || rssFull < 0) {
        std::printf("resident memory: not available (no /proc/self/status)\n");
    } else {
        const double perLine = double(rssFull - rssEmpty) / kLengths.back();
        std::printf("resident memory: %.1f MiB at 0 lines, %.1f MiB at %d lines\n",
                    rssEmpty / 1048576.0, rssFull / 1048576.0, kLengths.back());
        std::printf("bytes per history line: %.0f (goal <= %.0f): %s\n", perLine, kBytesPerLineGoal,
                    perLine <= kBytesPerLineGoal ? "met" : "NOT met");
    }
    return EXIT_SUCCESS;
}
