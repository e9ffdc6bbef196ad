// The lines that Decimal to Binary commands add to the history, for the benchmarks that fill one.
#pragma once

#include <QString>

namespace bench {

// 65536 and up, below 2^32 for every line: the width never changes.
inline constexpr qint64 kFirstValue = 65'536;
inline constexpr qint64 kStep = 7'919;

// The line for one input, as Form1::display writes it.
QString historyLine(qint64 value);
// The lines for count inputs of the series, from its first-th on.
QString historyLines(qint64 first, int count);

} // namespace bench
