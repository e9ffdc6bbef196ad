/*
 * Converts number text between decimal, binary and hex by way of a signed 64-bit integer. The
 * public routines only pick a reader and an output radix; convert does the work. Value and result
 * pass through static members shared by every call, so calls must not overlap across threads.
 */
#include "conversion/conversion.h"

#include "platform/numbertext.h"

namespace Convert = platform::Convert;

qint64 Conversion::userNum = 0;
QString Conversion::output;

namespace {
// The readers fix the input radix, giving each the one-argument signature convert needs for its
// template parameter.
qint64 readDecimal(QStringView text) {
    return Convert::ToInt64(text);
}
qint64 readBinary(QStringView text) {
    return Convert::ToInt64(text, 2);
}
qint64 readHex(QStringView text) {
    return Convert::ToInt64(text, 16);
}
} // namespace

// Every routine is the same three steps with its own reader and output radix: read into userNum,
// write userNum into output, return output. A failed read shows its message and yields "Error".
template <qint64 (*Read)(QStringView), int OutputRadix>
QString Conversion::convert(const QString& text, const ReportInputError& reportInputError) {
    const bool converted = platform::tryReading(
        [&text] {
            userNum = Read(text);
            Convert::ToString(userNum, OutputRadix, output);
        },
        reportInputError);
    // The caller gets its own QString, which keeps its text when a later call overwrites output.
    return converted ? output : QStringLiteral("Error");
}

QString Conversion::decimal2Binary(const QString& text, const ReportInputError& reportInputError) {
    return convert<readDecimal, 2>(text, reportInputError);
}
QString Conversion::decimal2Hex(const QString& text, const ReportInputError& reportInputError) {
    return convert<readDecimal, 16>(text, reportInputError);
}
// For example, "10" is read as 16 and written as "10000".
QString Conversion::hex2Binary(const QString& text, const ReportInputError& reportInputError) {
    return convert<readHex, 2>(text, reportInputError);
}
QString Conversion::hex2Decimal(const QString& text, const ReportInputError& reportInputError) {
    return convert<readHex, 10>(text, reportInputError);
}
QString Conversion::binary2Decimal(const QString& text, const ReportInputError& reportInputError) {
    return convert<readBinary, 10>(text, reportInputError);
}
// For example, "10000" is read as 16 and written as "10".
QString Conversion::binary2Hex(const QString& text, const ReportInputError& reportInputError) {
    return convert<readBinary, 16>(text, reportInputError);
}
