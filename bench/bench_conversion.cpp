// bench_conversion: the six conversion routines against a floor of bare std::from_chars and
// std::to_chars doing the same job on the same numbers, then a table of the two and their ratio.
//
// Every benchmark converts one fixed set of numbers per iteration; the table gives the median
// CPU time per conversion over the repetitions, which run randomly interleaved. Google
// Benchmark's own flags work as usual (--benchmark_filter=hex2, ...). The exit status says only
// whether the routines gave the right answers, never how fast they were.

#include "conversion/conversion.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kCount = 1024;
constexpr int kRepetitions = 10;
constexpr double kMinTimeSeconds = 0.2;
constexpr double kGoal = 2.0; // a routine should cost at most this many times its floor

// Long enough for 64 binary digits.
using CharBuffer = std::array<char, 72>;

// Values of every magnitude from 1 to 63 significant bits, half of them negative, and the edges
// of the range. The generator's sequence is fixed by the standard, so every run and every machine
// converts the same numbers.
std::vector<std::int64_t> makeValues() {
    std::vector<std::int64_t> values{0, 1, -1, std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min()};
    std::mt19937_64 random(0x5eed'2024);
    while (values.size() < kCount) {
        const unsigned dropped = unsigned(random() % 63) + 1; // keeps 1 to 63 bits
        const auto magnitude = std::int64_t(random() >> dropped);
        values.push_back((random() & 1) != 0 ? -magnitude : magnitude);
    }
    return values;
}

// How the program writes a value: decimal with a sign, binary and hexadecimal as the
// two's-complement pattern, hexadecimal in capitals.
template <int Radix> std::size_t writeValue(std::int64_t value, char* out, char* end) {
    std::to_chars_result written;
    if constexpr (Radix == 10)
        written = std::to_chars(out, end, value);
    else
        written = std::to_chars(out, end, std::bit_cast<std::uint64_t>(value), Radix);
    const auto length = std::size_t(written.ptr - out);
    if constexpr (Radix == 16)
        for (std::size_t i = 0; i < length; ++i)
            if (out[i] >= 'a')
                out[i] = char(out[i] - 'a' + 'A');
    return length;
}

std::string render(std::int64_t value, int radix) {
    CharBuffer buffer;
    char* const out = buffer.data();
    char* const end = out + buffer.size();
    const std::size_t length = radix == 10  ? writeValue<10>(value, out, end)
                               : radix == 2 ? writeValue<2>(value, out, end)
                                            : writeValue<16>(value, out, end);
    return std::string(out, length);
}

// The least work a conversion can be: read the text with from_chars (binary and hexadecimal as an
// unsigned pattern, reinterpreted), write it with to_chars. Returns the length written, 0 if the
// text did not read.
template <int From, int To> std::size_t floorConvert(std::string_view text, CharBuffer& buffer) {
    const char* const first = text.data();
    const char* const last = first + text.size();
    std::int64_t value = 0;
    if constexpr (From == 10) {
        const auto read = std::from_chars(first, last, value);
        if (read.ec != std::errc{} || read.ptr != last)
            return 0;
    } else {
        std::uint64_t pattern = 0;
        const auto read = std::from_chars(first, last, pattern, From);
        if (read.ec != std::errc{} || read.ptr != last)
            return 0;
        value = std::bit_cast<std::int64_t>(pattern);
    }
    return writeValue<To>(value, buffer.data(), buffer.data() + buffer.size());
}

// The same numbers in each notation, as the routines take them and as the floor takes them.
struct Texts {
    std::vector<std::string> plain;
    std::vector<QString> qt;
};

struct Corpus {
    std::vector<std::int64_t> values;
    Texts decimal;
    Texts binary;
    Texts hex;

    explicit Corpus(std::vector<std::int64_t> values_)
        : values(std::move(values_)) {
        for (const auto& [radix, texts] :
             {std::pair{10, &decimal}, std::pair{2, &binary}, std::pair{16, &hex}})
            for (const std::int64_t value : values) {
                texts->plain.push_back(render(value, radix));
                texts->qt.push_back(QString::fromStdString(texts->plain.back()));
            }
    }
    const Texts& in(int radix) const {
        return radix == 10 ? decimal : radix == 2 ? binary : hex;
    }
};

using Routine = QString (*)(const QString&, const Conversion::ReportInputError&);
using Floor = std::size_t (*)(std::string_view, CharBuffer&);

void runRoutine(benchmark::State& state, Routine routine, const std::vector<QString>& inputs,
                const Conversion::ReportInputError& reportInputError) {
    for (auto _ : state) {
        for (const QString& text : inputs) {
            QString result = routine(text, reportInputError);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(inputs.size()));
}

template <int From, int To>
void runFloor(benchmark::State& state, const std::vector<std::string>& inputs) {
    CharBuffer buffer;
    for (auto _ : state) {
        for (const std::string& text : inputs) {
            std::size_t length = floorConvert<From, To>(text, buffer);
            benchmark::DoNotOptimize(buffer.data());
            benchmark::DoNotOptimize(length);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(inputs.size()));
}

struct Pairing {
    const char* name;
    Routine routine;
    int from;
    int to;
    Floor floor;
    void (*runFloor)(benchmark::State&, const std::vector<std::string>&);
};

template <int From, int To> constexpr Pairing pairing(const char* name, Routine routine) {
    return {name, routine, From, To, &floorConvert<From, To>, &runFloor<From, To>};
}

const std::array kPairings{
    pairing<10, 2>("decimal2Binary", &Conversion::decimal2Binary),
    pairing<10, 16>("decimal2Hex", &Conversion::decimal2Hex),
    pairing<16, 2>("hex2Binary", &Conversion::hex2Binary),
    pairing<16, 10>("hex2Decimal", &Conversion::hex2Decimal),
    pairing<2, 10>("binary2Decimal", &Conversion::binary2Decimal),
    pairing<2, 16>("binary2Hex", &Conversion::binary2Hex),
};

std::string routineName(const Pairing& p) {
    return std::string(p.name) + "/routine";
}
std::string floorName(const Pairing& p) {
    return std::string(p.name) + "/floor";
}

// A timing means nothing if the two sides disagree, so both are checked against the expected
// text for every number before anything is timed.
bool verify(const Corpus& corpus, const Conversion::ReportInputError& reportInputError,
            const QStringList& inputErrors) {
    bool good = true;
    for (const Pairing& p : kPairings) {
        const Texts& inputs = corpus.in(p.from);
        for (std::size_t i = 0; i < corpus.values.size(); ++i) {
            const std::string expected = render(corpus.values[i], p.to);
            CharBuffer buffer;
            const std::size_t length = p.floor(inputs.plain[i], buffer);
            const std::string floorResult(buffer.data(), length);
            const QString routineResult = p.routine(inputs.qt[i], reportInputError);
            if (floorResult != expected || routineResult != QString::fromStdString(expected)) {
                std::printf("%s(\"%s\"): expected %s, the routine gave %s, the floor %s\n", p.name,
                            inputs.plain[i].c_str(), expected.c_str(),
                            routineResult.toStdString().c_str(), floorResult.c_str());
                good = false;
                break;
            }
        }
    }
    for (const QString& message : inputErrors)
        std::printf("input error: %s\n", message.toStdString().c_str());
    return good && inputErrors.isEmpty();
}

// Whether a run stopped before giving a time: Google Benchmark 1.8 replaced the flag error_occurred
// (Debian 12 has 1.7) with the state skipped, set by an error or a skip.
template <typename Run> bool stoppedEarly(const Run& run) {
    if constexpr (requires { run.skipped; })
        return run.skipped != decltype(run.skipped){};
    else
        return run.error_occurred;
}

// Prints as the console reporter does and keeps each benchmark's median, in nanoseconds of CPU
// time per conversion.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter()
        : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!stoppedEarly(run) && run.run_type == Run::RT_Aggregate &&
                run.aggregate_name == "median") {
                const double seconds =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                medians_[run.run_name.function_name] = seconds * 1e9 / double(kCount);
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // Negative when the benchmark did not run.
    double median(const std::string& name) const {
        const auto found = medians_.find(name);
        return found == medians_.end() ? -1.0 : found->second;
    }

private:
    std::map<std::string, double> medians_;
};

void printTable(const MedianReporter& reporter) {
    std::printf("\nns per conversion: median CPU time of %d repetitions, %zu numbers each\n\n",
                kRepetitions, kCount);
    std::printf("%-16s %12s %10s %8s  %s\n", "routine", "routine ns", "floor ns", "ratio",
                "within 2x of floor");
    std::printf("%-16s %12s %10s %8s  %s\n", "----------------", "----------", "--------", "-----",
                "------------------");
    int measured = 0;
    int within = 0;
    for (const Pairing& p : kPairings) {
        const double routine = reporter.median(routineName(p));
        const double floor = reporter.median(floorName(p));
        if (routine < 0 || floor <= 0) {
            std::printf("%-16s %12s %10s %8s  %s\n", p.name, "-", "-", "-", "not run");
            continue;
        }
        const double ratio = routine / floor;
        ++measured;
        within += ratio <= kGoal ? 1 : 0;
        std::printf("%-16s %12.1f %10.1f %7.2fx  %s\n", p.name, routine, floor, ratio,
                    ratio <= kGoal ? "yes" : "NO");
    }
    std::printf("\nWithin 2x of the floor: %d of %d measured routines.\n", within, measured);
}

} // namespace

int main(int argc, char** argv) {
    // The repetitions of all benchmarks run shuffled together, so that a routine and its floor
    // share whatever else the machine is doing at the time. A flag on the command line comes
    // later and so still wins.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    // Every number here reads; should one fail all the same, its message is collected and
    // printed.
    QStringList inputErrors;
    const Conversion::ReportInputError recordError = [&inputErrors](const QString& message) {
        inputErrors.append(message);
    };

    const Corpus corpus(makeValues());
    if (!verify(corpus, recordError, inputErrors))
        return 1;
    std::printf("All %zu routines agree with their floors and the expected texts on %zu numbers.\n",
                kPairings.size(), corpus.values.size());
    std::fflush(stdout);

    for (const Pairing& p : kPairings) {
        const std::vector<QString>& qtInputs = corpus.in(p.from).qt;
        const std::vector<std::string>& plainInputs = corpus.in(p.from).plain;
        benchmark::RegisterBenchmark(
            routineName(p).c_str(),
            [routine = p.routine, &qtInputs, &recordError](benchmark::State& state) {
                runRoutine(state, routine, qtInputs, recordError);
            })
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(kMinTimeSeconds)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(
            floorName(p).c_str(),
            [run = p.runFloor, &plainInputs](benchmark::State& state) { run(state, plainInputs); })
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(kMinTimeSeconds)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    printTable(reporter);
    if (!inputErrors.isEmpty()) {
        for (const QString& message : inputErrors)
            std::printf("input error while timing: %s\n", message.toStdString().c_str());
        return 1;
    }
    return 0;
}
