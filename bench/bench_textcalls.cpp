// bench_textcalls: what a client's text calls cost a text box of the window's (platform/textbox.h,
// told by qtfixes/accessible.cpp), against the floor of a plain QPlainTextEdit as Qt tells it, on
// the same text. Qt's AT-SPI adaptor asks for a range's extents one offset at a time, however far
// beyond the text (AtSpiAdaptor::getRangeExtents), so the box of an offset outside the text must
// cost what the plain box's costs. The goal for each call: at most the plain box's time.

#include "platform/textbox.h"
#include "qtfixes/install.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const QString kText = QStringLiteral("300 ----> 100101100\n70000 ----> 10001000101110000\n12345");

QAccessibleTextInterface* textOf(QWidget* box) {
    return QAccessible::queryAccessibleInterface(box)->textInterface();
}

// The boxes of a run of offsets, as the adaptor unites them.
void characterRects(benchmark::State& state, QWidget* box, int from, int count) {
    QAccessibleTextInterface* text = textOf(box);
    for (auto _ : state) {
        QRect united;
        for (int offset = from; offset < from + count; ++offset)
            united |= text->characterRect(offset);
        benchmark::DoNotOptimize(united);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void wordsAt(benchmark::State& state, QWidget* box, int offset) {
    QAccessibleTextInterface* text = textOf(box);
    for (auto _ : state) {
        int start = 0;
        int end = 0;
        benchmark::DoNotOptimize(
            text->textAtOffset(offset, QAccessible::WordBoundary, &start, &end));
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    // No window is drawn: Qt's offscreen screen is enough.
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    std::vector<char*> qtArgs{argv[0], platform, offscreen, nullptr};
    int qtCount = 3;
    QApplication application(qtCount, qtArgs.data());
    // Qt's plain box warns of each offset outside its text that it is asked for.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    qtfixes::install();

    platform::TextBox program;
    program.setText(kText);
    QPlainTextEdit plain;
    plain.setPlainText(kText);
    program.show();
    plain.show();
    const int length = int(kText.size());

    const std::pair<const char*, QWidget*> boxes[] = {{"program", &program}, {"plain box", &plain}};
    for (const auto& [name, box] : boxes) {
        QWidget* measured = box;
        benchmark::RegisterBenchmark(
            (std::string("characterRect, each offset of the text/") + name).c_str(),
            [measured, length](benchmark::State& state) {
                characterRects(state, measured, 0, length + 1);
            });
        benchmark::RegisterBenchmark(
            (std::string("characterRect, 1000 offsets past the end/") + name).c_str(),
            [measured, length](benchmark::State& state) {
                characterRects(state, measured, length + 1, 1000);
            });
        benchmark::RegisterBenchmark(
            (std::string("characterRect, 1000 offsets before the start/") + name).c_str(),
            [measured](benchmark::State& state) { characterRects(state, measured, -1001, 1000); });
        benchmark::RegisterBenchmark(
            (std::string("word at the end/") + name).c_str(),
            [measured, length](benchmark::State& state) { wordsAt(state, measured, length); });
        benchmark::RegisterBenchmark(
            (std::string("word at 25/") + name).c_str(),
            [measured](benchmark::State& state) { wordsAt(state, measured, 25); });
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
