// Fuzzes the six conversion routines with one text each, checked against the independent reading
// of oracle.h: the routine returns the value written in its target radix and shows nothing, or
// returns "Error" and shows exactly one message, which tells what is wrong with the text.
//
// Input layout: the first byte is a control byte, the rest is the text.
//   bit 0  the text is the rest's bytes read as raw UTF-16LE code units (so lone surrogates reach
//          the routines), not as UTF-8
//   bit 1  the routines run in the reverse order, so that each follows another one
// A violated expectation prints what went wrong and traps.

#include "conversion/conversion.h"
#include "oracle.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

struct Routine {
    const char* name;
    QString (*convert)(const QString&, const Conversion::ReportInputError&);
    int sourceRadix;
    int targetRadix;
};

constexpr Routine routines[] = {
    {"decimal2Binary", &Conversion::decimal2Binary, 10, 2},
    {"decimal2Hex", &Conversion::decimal2Hex, 10, 16},
    {"binary2Decimal", &Conversion::binary2Decimal, 2, 10},
    {"binary2Hex", &Conversion::binary2Hex, 2, 16},
    {"hex2Decimal", &Conversion::hex2Decimal, 16, 10},
    {"hex2Binary", &Conversion::hex2Binary, 16, 2},
};

[[noreturn]] void fail(const Routine& routine, const QString& text, const char* what,
                       const QString& detail) {
    std::fprintf(stderr, "\nfuzz_conversion: %s: %s\n  text: \"%s\"\n  %s\n", routine.name, what,
                 oracle::printable(text).c_str(), detail.toUtf8().constData());
    std::fflush(stderr);
    __builtin_trap();
}

void check(const Routine& routine, const QString& text) {
    QStringList shown;
    const QString result =
        routine.convert(text, [&shown](const QString& message) { shown << message; });
    const oracle::Reading expected = oracle::read(text, routine.sourceRadix);

    if (expected.verdict == oracle::Verdict::Value) {
        const QString output = oracle::written(expected.value, routine.targetRadix);
        if (result != output)
            fail(routine, text, "a wrong result",
                 QStringLiteral("got \"%1\", expected \"%2\" (the value %3)")
                     .arg(result, output)
                     .arg(expected.value));
        if (!shown.isEmpty())
            fail(routine, text, "a message for a number that reads", shown.join(u" | "));
        return;
    }
    if (result != u"Error")
        fail(routine, text, "a failed reading does not return Error",
             QStringLiteral("got \"%1\"; the text is %2")
                 .arg(result, QLatin1String(oracle::nameOf(expected.verdict))));
    if (shown.size() != 1)
        fail(routine, text, "a failed reading must show exactly one message",
             QStringLiteral("%1 shown: %2").arg(shown.size()).arg(shown.join(u" | ")));
    if (const QString wrong = oracle::disagreement(shown.first(), expected, routine.sourceRadix);
        !wrong.isEmpty())
        fail(routine, text, "the message does not tell what is wrong",
             QStringLiteral("%1 (%2): \"%3\"")
                 .arg(wrong, QLatin1String(oracle::nameOf(expected.verdict)), shown.first()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t control = size > 0 ? data[0] : 0;
    const auto* payload = reinterpret_cast<const char*>(size > 0 ? data + 1 : data);
    const auto payloadSize = qsizetype(size > 0 ? size - 1 : 0);

    QString text;
    if (control & 0x01u) {
        text.resize(payloadSize / 2);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(
                char16_t(std::uint8_t(payload[2 * i]) | (std::uint8_t(payload[2 * i + 1]) << 8)));
    } else {
        text = QString::fromUtf8(payload, payloadSize);
    }

    if (control & 0x02u) {
        for (auto routine = std::rbegin(routines); routine != std::rend(routines); ++routine)
            check(*routine, text);
    } else {
        for (const Routine& routine : routines)
            check(routine, text);
    }
    return 0;
}
