#include "conversion/conversion.h"

#include "platform/inputerror.h"
#include "platform/numbertext.h"

using platform::ArgumentException;
using platform::FormatException;
using platform::OverflowException;
namespace Convert = platform::Convert;

qint64 Conversion::userNum = 0;
QString Conversion::output;

namespace {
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
QString Conversion::convert(const QString& text) {
    try {
        userNum = Read(text);
        Convert::ToString(userNum, OutputRadix, output);
    } catch (const OverflowException& e) {
        platform::reportInputError(e.Message());
        return QStringLiteral("Error");
    } catch (const FormatException& e) {
        platform::reportInputError(e.Message());
        return QStringLiteral("Error");
    } catch (const ArgumentException& e) {
        platform::reportInputError(e.Message());
        return QStringLiteral("Error");
    }
    return output;
}

QString Conversion::decimal2Binary(const QString& text) {
    return convert<readDecimal, 2>(text);
}
QString Conversion::decimal2Hex(const QString& text) {
    return convert<readDecimal, 16>(text);
}
QString Conversion::hex2Binary(const QString& text) {
    return convert<readHex, 2>(text);
}
QString Conversion::hex2Decimal(const QString& text) {
    return convert<readHex, 10>(text);
}
QString Conversion::binary2Decimal(const QString& text) {
    return convert<readBinary, 10>(text);
}
QString Conversion::binary2Hex(const QString& text) {
    return convert<readBinary, 16>(text);
}
