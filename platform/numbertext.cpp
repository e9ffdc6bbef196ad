#include "platform/numbertext.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>

namespace platform {

Exception::Exception(QString message)
    : message_(std::move(message))
    , utf8_(message_.toUtf8()) {}

namespace {

struct Notation {
    int radix;
    const char* name;         // "binary", as in "a binary digit"
    char prefixLetter;        // the letter after '0' in the optional prefix, or 0
    int maxSignificantDigits; // digits that fit in 64 bits
    const char* allowed;      // what the notation accepts, for the messages
    const char* example;
};

constexpr Notation binary{2,
                          "binary",
                          'b',
                          64,
                          "A binary number uses only the digits 0 and 1, optionally after 0b.",
                          "11111111"};
constexpr Notation decimal{
    10,   "decimal", 0, 19, "A decimal number is an optional + or - followed by the digits 0 to 9.",
    "255"};
constexpr Notation hexadecimal{
    16,
    "hexadecimal",
    'x',
    16,
    "A hexadecimal number uses the digits 0 to 9 and the letters A to F, optionally after 0x.",
    "FF"};

const Notation& notationFor(int radix) {
    switch (radix) {
    case 2:
        return binary;
    case 10:
        return decimal;
    case 16:
        return hexadecimal;
    default:
        throw ArgumentException(
            QStringLiteral("Radix %1 cannot be used: numbers are read and written in radix 2, "
                           "10 or 16.")
                .arg(radix));
    }
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isDigitOf(QChar c, const Notation& notation) {
    const char16_t u = c.unicode();
    if (notation.radix == 16)
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    return u >= u'0' && u < u'0' + notation.radix;
}

// The character at an index, as the user reads it: a whole code point, invisible ones by number.
QString describeCharacter(QStringView text, qsizetype index) {
    char32_t codePoint = text[index].unicode();
    if (text[index].isHighSurrogate() && index + 1 < text.size() &&
        text[index + 1].isLowSurrogate())
        codePoint = QChar::surrogateToUcs4(text[index], text[index + 1]);
    if (codePoint == U' ')
        return QStringLiteral("A space");
    const bool visible = QChar::isPrint(codePoint) && !QChar::isSpace(codePoint);
    if (!visible)
        return QStringLiteral("The invisible character U+%1")
            .arg(QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0'));
    return QStringLiteral("“%1”").arg(QString::fromUcs4(&codePoint, 1));
}

// Positions count from 1 in characters as the user sees them, so a surrogate pair is one.
qsizetype userPosition(QStringView text, qsizetype index) {
    qsizetype position = 1;
    for (qsizetype i = 0; i < index; ++i)
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++position;
    return position;
}

[[noreturn]] void throwStrayCharacter(QStringView text, qsizetype index, const Notation& notation) {
    throw FormatException(QStringLiteral("%1 at position %2 is not a %3 digit. %4")
                              .arg(describeCharacter(text, index))
                              .arg(userPosition(text, index))
                              .arg(QLatin1String(notation.name))
                              .arg(QLatin1String(notation.allowed)));
}

[[noreturn]] void throwEmpty(const Notation& notation) {
    throw FormatException(QStringLiteral("The box holds no number: type a %1 number such as %2.")
                              .arg(QLatin1String(notation.name), QLatin1String(notation.example)));
}

[[noreturn]] void throwMissingDigits(QStringView lead, const Notation& notation) {
    throw FormatException(QStringLiteral("“%1” must be followed by %2 digits. %3")
                              .arg(lead)
                              .arg(QLatin1String(notation.name))
                              .arg(QLatin1String(notation.allowed)));
}

[[noreturn]] void throwSigned(QChar sign, const Notation& notation) {
    throw ArgumentException(
        QStringLiteral("A %1 number takes no “%2” sign: write a negative number as its 64-bit "
                       "two's-complement pattern (-1 is %3).")
            .arg(QLatin1String(notation.name))
            .arg(sign)
            .arg(notation.radix == 2 ? QStringLiteral("64 ones") : QStringLiteral("16 F's")));
}

[[noreturn]] void throwTooManyDigits(qsizetype significant, const Notation& notation) {
    if (notation.radix == 10)
        throw OverflowException(
            QStringLiteral("The number is too large for 64 bits: a decimal number lies between "
                           "-9223372036854775808 and 9223372036854775807."));
    throw OverflowException(
        QStringLiteral(
            "A %1 number holds at most %2 significant digits (64 bits); this one has %3.")
            .arg(QLatin1String(notation.name))
            .arg(notation.maxSignificantDigits)
            .arg(significant));
}

// Digits that passed validation are ASCII, so each fits in one char.
template <std::size_t N>
std::size_t copyDigits(QStringView digits, std::array<char, N>& buffer, std::size_t at) {
    for (QChar c : digits)
        buffer[at++] = char(c.unicode());
    return at;
}

qint64 readSignificantDigits(QStringView digits, bool negative, const Notation& notation) {
    std::array<char, 66> buffer{};
    std::size_t length = 0;
    if (negative)
        buffer[length++] = '-';
    length = copyDigits(digits, buffer, length);
    const char* first = buffer.data();
    const char* last = first + length;

    if (notation.radix == 10) {
        std::int64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range)
            throwTooManyDigits(digits.size(), notation);
        return value;
    }
    // The digit count has been checked, so the pattern always fits in 64 bits.
    std::uint64_t pattern = 0;
    std::from_chars(first, last, pattern, notation.radix);
    return std::bit_cast<std::int64_t>(pattern);
}

} // namespace

namespace Convert {

qint64 ToInt64(QStringView text) {
    return ToInt64(text, 10);
}

// The checks run in a fixed order so that one text always earns the same verdict: a malformed
// text is reported as malformed even when it is also signed or too long.
qint64 ToInt64(QStringView text, int radix) {
    const Notation& notation = notationFor(radix);

    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (begin == end)
        throwEmpty(notation);

    const qsizetype leadBegin = begin;
    QChar sign;
    if (text[begin] == u'+' || text[begin] == u'-')
        sign = text[begin++];
    if (notation.prefixLetter != 0 && end - begin >= 2 && text[begin] == u'0' &&
        QChar(text[begin + 1]).toLower() == QLatin1Char(notation.prefixLetter))
        begin += 2;
    if (begin == end)
        throwMissingDigits(text.sliced(leadBegin, begin - leadBegin), notation);

    for (qsizetype i = begin; i < end; ++i)
        if (!isDigitOf(text[i], notation))
            throwStrayCharacter(text, i, notation);

    if (!sign.isNull() && notation.radix != 10)
        throwSigned(sign, notation);

    while (begin < end && text[begin] == u'0')
        ++begin;
    const QStringView significant = text.sliced(begin, end - begin);
    if (significant.isEmpty())
        return 0;
    if (significant.size() > notation.maxSignificantDigits)
        throwTooManyDigits(significant.size(), notation);
    return readSignificantDigits(significant, sign == u'-', notation);
}

QString ToString(qint64 value, int radix) {
    const Notation& notation = notationFor(radix);
    std::array<char, 65> buffer{};
    const auto result =
        notation.radix == 10
            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::int64_t{value})
            : std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                            std::bit_cast<std::uint64_t>(std::int64_t{value}), notation.radix);
    const auto length = qsizetype(result.ptr - buffer.data());
    if (notation.radix == 16)
        for (qsizetype i = 0; i < length; ++i)
            if (buffer[i] >= 'a')
                buffer[i] = char(buffer[i] - 'a' + 'A');
    return QString::fromLatin1(buffer.data(), length);
}

} // namespace Convert
} // namespace platform
