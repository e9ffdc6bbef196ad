#include "platform/numbertext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <utility>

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

// The value of each ASCII character as a hexadecimal digit, or -1 where it is none.
constexpr std::array<signed char, 128> digitValues = [] {
    std::array<signed char, 128> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i)
        values[std::size_t('0' + i)] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        values[std::size_t('a' + i)] = static_cast<signed char>(10 + i);
        values[std::size_t('A' + i)] = static_cast<signed char>(10 + i);
    }
    return values;
}();

int digitValue(QChar c, int radix) {
    const char16_t u = c.unicode();
    const int value = u < digitValues.size() ? digitValues[u] : -1;
    return value < radix ? value : -1;
}

// Code points that Unicode makes default-ignorable, so that they show nothing, other than those
// QChar already calls unprintable (the format characters): the variation selectors, Mongolian's,
// the combining grapheme joiner, two Khmer vowels and the Hangul fillers
// (DerivedCoreProperties.txt, Unicode 15). QChar has no such property.
bool isDefaultIgnorable(char32_t c) {
    constexpr std::array<std::pair<char32_t, char32_t>, 9> ranges{{{0x034F, 0x034F},
                                                                   {0x115F, 0x1160},
                                                                   {0x17B4, 0x17B5},
                                                                   {0x180B, 0x180D},
                                                                   {0x180F, 0x180F},
                                                                   {0x3164, 0x3164},
                                                                   {0xFE00, 0xFE0F},
                                                                   {0xFFA0, 0xFFA0},
                                                                   {0xE0100, 0xE01EF}}};
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const auto& range) { return range.first <= c && c <= range.second; });
}

bool showsNothing(char32_t c) {
    return !QChar::isPrint(c) || QChar::isSpace(c) || isDefaultIgnorable(c);
}

// A mark joins the character before it: quoted, it would be drawn on the opening quote mark.
bool isMark(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Whether a character sits in a left-to-right sentence as it would in its own text: letters
// written left to right, European digits, and the neutral signs and punctuation.
bool readsLeftToRight(char32_t c) {
    switch (QChar::direction(c)) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirON:
        return true;
    default:
        return false;
    }
}

// The character at an index, as the user reads it: a whole code point; one that shows nothing of
// its own, or joins the one before it, by number. Any other character that is not read left to
// right (a Hebrew or Arabic letter, an Arabic digit) is set apart by Unicode's directional
// isolates, so that it cannot turn the message around: the message is read from its first
// strong character, and isolated characters do not count.
QString describeCharacter(QStringView text, qsizetype index) {
    char32_t codePoint = text[index].unicode();
    if (text[index].isHighSurrogate() && index + 1 < text.size() &&
        text[index + 1].isLowSurrogate())
        codePoint = QChar::surrogateToUcs4(text[index], text[index + 1]);
    if (codePoint == U' ')
        return QStringLiteral("A space");
    const QString number = QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0');
    if (showsNothing(codePoint))
        return QStringLiteral("The invisible character U+%1").arg(number);
    if (isMark(codePoint))
        return QStringLiteral("The combining character U+%1").arg(number);
    const QString character = QString::fromUcs4(&codePoint, 1);
    if (readsLeftToRight(codePoint))
        return QStringLiteral("“%1”").arg(character);
    constexpr QChar firstStrongIsolate(0x2068);
    constexpr QChar popDirectionalIsolate(0x2069);
    return QStringLiteral("“%1”").arg(firstStrongIsolate + character + popDirectionalIsolate);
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

// What one pass over the digits found: the magnitude (decimal) or the 64-bit pattern (binary,
// hexadecimal), and whether the digits ran past what 64 bits hold.
struct Digits {
    std::uint64_t value = 0;
    bool tooLarge = false;
};

// Reads the digits in one pass. A stray character is reported at once; running past 64 bits is
// only noted, because a stray character further on still outranks it.
template <int Radix>
Digits readDigits(QStringView text, qsizetype begin, qsizetype end, const Notation& notation) {
    // Decimal magnitudes reach 2^63, that of the smallest value; patterns fill all 64 bits.
    constexpr std::uint64_t decimalLimit = std::uint64_t{1} << 63;
    constexpr int bitsPerDigit = Radix == 2 ? 1 : 4;
    Digits digits;
    for (qsizetype i = begin; i < end; ++i) {
        const int digit = digitValue(text[i], Radix);
        if (digit < 0)
            throwStrayCharacter(text, i, notation);
        if constexpr (Radix == 10) {
            if (digits.value > (decimalLimit - unsigned(digit)) / 10)
                digits.tooLarge = true;
            else
                digits.value = digits.value * 10 + unsigned(digit);
        } else {
            digits.tooLarge |= (digits.value >> (64 - bitsPerDigit)) != 0;
            digits.value = (digits.value << bitsPerDigit) | unsigned(digit);
        }
    }
    return digits;
}

qsizetype significantDigits(QStringView text, qsizetype begin, qsizetype end) {
    while (begin < end && text[begin] == u'0')
        ++begin;
    return end - begin;
}

template <int Radix>
qint64 readNumber(QStringView text, qsizetype begin, qsizetype end, QChar sign,
                  const Notation& notation) {
    const Digits digits = readDigits<Radix>(text, begin, end, notation);
    if constexpr (Radix == 10) {
        const bool negative = sign == u'-';
        const std::uint64_t limit = (std::uint64_t{1} << 63) - (negative ? 0 : 1);
        if (digits.tooLarge || digits.value > limit)
            throwTooManyDigits(significantDigits(text, begin, end), notation);
        return std::bit_cast<std::int64_t>(negative ? 0 - digits.value : digits.value);
    } else {
        if (!sign.isNull())
            throwSigned(sign, notation);
        if (digits.tooLarge)
            throwTooManyDigits(significantDigits(text, begin, end), notation);
        return std::bit_cast<std::int64_t>(digits.value);
    }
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

    switch (notation.radix) {
    case 2:
        return readNumber<2>(text, begin, end, sign, notation);
    case 16:
        return readNumber<16>(text, begin, end, sign, notation);
    default:
        return readNumber<10>(text, begin, end, sign, notation);
    }
}

QString ToString(qint64 value, int radix) {
    QString text;
    ToString(value, radix, text);
    return text;
}

void ToString(qint64 value, int radix, QString& text) {
    const Notation& notation = notationFor(radix);
    std::array<char, 64> digits;
    const auto written =
        notation.radix == 10
            ? std::to_chars(digits.data(), digits.data() + digits.size(), std::int64_t{value})
            : std::to_chars(digits.data(), digits.data() + digits.size(),
                            std::bit_cast<std::uint64_t>(std::int64_t{value}), notation.radix);
    const auto length = qsizetype(written.ptr - digits.data());
    // Resizing keeps the string's own storage when nothing else shares it, so writing into the
    // same string again and again allocates nothing.
    text.resize(length);
    QChar* out = text.data();
    for (qsizetype i = 0; i < length; ++i) {
        const char digit = digits[std::size_t(i)];
        out[i] = QLatin1Char(digit >= 'a' ? char(digit - 'a' + 'A') : digit);
    }
}

} // namespace Convert
} // namespace platform
