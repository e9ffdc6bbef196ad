/*
 * Builds history text by running each number through the program's own Conversion, aborting the
 * process if one fails.
 */
#include "bench/historylines.h"

#include "conversion/conversion.h"
#include "platform/newline.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

QString historyLine(qint64 value) {
    const QString input = QString::number(value);
    const QString output = Conversion::decimal2Binary(input, [](const QString&) {
        std::fprintf(stderr, "historylines: the conversion failed\n");
        std::abort();
    });
    return input + QStringLiteral(" ----> ") + output + platform::Environment::NewLine;
}

QString historyLines(qint64 first, int count) {
    QString lines;
    // Calls can continue one another: first 0 with count 2 gives 65536 and 73455, then first 2
    // starts at 81374.
    for (int i = 0; i < count; ++i)
        lines += historyLine(kFirstValue + (first + i) * kStep);
    return lines;
}

} // namespace bench
