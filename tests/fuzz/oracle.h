// What a number text must read as, and what the user must be shown for it, worked out apart from
// the program's own reader: for the conversion and window fuzzers.
//
// The rules: spaces, tabs and line breaks around the number are ignored. Decimal takes one
// optional + or -, and its value lies in the signed 64-bit range. Binary and hexadecimal take an
// optional 0b or 0x (either case) and no sign; their digits are the 64-bit two's-complement
// pattern, so more than 64 significant bits is too large. A text is checked in a fixed order: no
// number at all; a sign or prefix without digits; the first character that is not a digit; a
// sign in front of binary or hexadecimal; too large.
//
// The value is read by std::from_chars and written by snprintf and a bit loop, so that no code is
// shared with the reader and writer under test.
#pragma once

#include <QChar>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace oracle {

enum class Verdict { Value, Empty, MissingDigits, StrayCharacter, Signed, TooLarge };

inline const char* nameOf(Verdict verdict) {
    switch (verdict) {
    case Verdict::Value:
        return "a value";
    case Verdict::Empty:
        return "no number";
    case Verdict::MissingDigits:
        return "a sign or prefix without digits";
    case Verdict::StrayCharacter:
        return "a character that is no digit";
    case Verdict::Signed:
        return "a signed binary or hexadecimal number";
    case Verdict::TooLarge:
        return "a number too large for 64 bits";
    }
    return "?";
}

struct Reading {
    Verdict verdict = Verdict::Value;
    qint64 value = 0;
    // StrayCharacter: where it is, counted from 1 in code points, and which it is.
    qsizetype strayPosition = 0;
    char32_t strayCodePoint = 0;
    // MissingDigits: the sign and prefix that stand alone.
    QString lead;
    // Signed: the sign.
    QChar sign;
    // TooLarge, binary and hexadecimal: the digits after the leading zeros.
    qsizetype significantDigits = 0;
};

inline const char* notationName(int radix) {
    return radix == 2 ? "binary" : radix == 16 ? "hexadecimal" : "decimal";
}

inline bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

inline bool isDigit(QChar c, int radix) {
    constexpr std::string_view digits = "0123456789abcdef";
    const char16_t u = c.unicode();
    if (u > 0x7F)
        return false;
    const char lower = u >= 'A' && u <= 'Z' ? char(u - 'A' + 'a') : char(u);
    const auto found = digits.find(lower);
    return found != std::string_view::npos && int(found) < radix;
}

inline bool isPrefix(QStringView text, qsizetype at, qsizetype end, int radix) {
    if (radix == 10 || end - at < 2 || text[at] != u'0')
        return false;
    const char16_t letter = text[at + 1].unicode();
    return radix == 2 ? letter == u'b' || letter == u'B' : letter == u'x' || letter == u'X';
}

inline Reading failed(Verdict verdict) {
    Reading reading;
    reading.verdict = verdict;
    return reading;
}

inline Reading stray(QStringView text, qsizetype index) {
    Reading reading = failed(Verdict::StrayCharacter);
    // Code points before it, a lone surrogate counting as one, plus one.
    reading.strayPosition = text.first(index).toUcs4().size() + 1;
    reading.strayCodePoint = text[index].unicode();
    if (text[index].isHighSurrogate() && index + 1 < text.size() &&
        text[index + 1].isLowSurrogate())
        reading.strayCodePoint = QChar::surrogateToUcs4(text[index], text[index + 1]);
    return reading;
}

// Reads a text in radix 2, 10 or 16.
inline Reading read(QStringView text, int radix) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (begin == end)
        return failed(Verdict::Empty);

    const qsizetype leadBegin = begin;
    QChar sign;
    if (text[begin] == u'+' || text[begin] == u'-')
        sign = text[begin++];
    if (isPrefix(text, begin, end, radix))
        begin += 2;
    if (begin == end) {
        Reading reading = failed(Verdict::MissingDigits);
        reading.lead = text.sliced(leadBegin, begin - leadBegin).toString();
        return reading;
    }
    for (qsizetype i = begin; i < end; ++i)
        if (!isDigit(text[i], radix))
            return stray(text, i);
    if (!sign.isNull() && radix != 10) {
        Reading reading = failed(Verdict::Signed);
        reading.sign = sign;
        return reading;
    }

    // Only ASCII digits are left.
    std::string digits;
    if (sign == u'-')
        digits += '-';
    for (qsizetype i = begin; i < end; ++i)
        digits += char(text[i].unicode());
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    Reading reading;
    if (radix == 10) {
        std::int64_t value = 0;
        const auto [ptr, error] = std::from_chars(first, last, value, 10);
        if (error == std::errc::result_out_of_range)
            return failed(Verdict::TooLarge);
        if (error != std::errc() || ptr != last)
            __builtin_trap(); // the oracle itself is wrong
        reading.value = value;
        return reading;
    }
    const auto significant =
        qsizetype(digits.size() - std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant > (radix == 2 ? 64 : 16)) {
        Reading tooLarge = failed(Verdict::TooLarge);
        tooLarge.significantDigits = significant;
        return tooLarge;
    }
    std::uint64_t pattern = 0;
    const auto [ptr, error] = std::from_chars(first, last, pattern, radix);
    if (error != std::errc() || ptr != last)
        __builtin_trap();
    reading.value = std::bit_cast<qint64>(pattern);
    return reading;
}

// The value as the program must write it: decimal with a '-' for negatives, binary and
// hexadecimal as the 64-bit pattern without leading zeros, in capitals.
inline QString written(qint64 value, int radix) {
    char text[80];
    if (radix == 10) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
        return QString::fromLatin1(text);
    }
    if (radix == 16) {
        std::snprintf(text, sizeof text, "%llX",
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
        return QString::fromLatin1(text);
    }
    const auto pattern = std::bit_cast<std::uint64_t>(value);
    QString bits;
    for (int bit = 63; bit >= 0; --bit)
        if (!bits.isEmpty() || (pattern >> bit) & 1 || bit == 0)
            bits += QLatin1Char((pattern >> bit) & 1 ? '1' : '0');
    return bits;
}

// The smallest of 8, 16, 32 and 64 bits that holds the value: as an unsigned number when it is 0
// or more, as a signed one when negative.
inline int bitWidth(qint64 value) {
    const auto pattern = std::bit_cast<std::uint64_t>(value);
    const int magnitudeBits =
        value < 0 ? int(std::bit_width(~pattern)) + 1 : int(std::bit_width(pattern));
    for (int width : {8, 16, 32})
        if (magnitudeBits <= width)
            return width;
    return 64;
}

// Whether a failure's message tells what the reading found; empty when it does, else why not.
// Only the kind and its particulars are checked (the position, the sign, the lead, the count), not
// the wording around them, which the number-text suite checks case by case.
inline QString disagreement(const QString& message, const Reading& expected, int radix) {
    const QString name = QLatin1String(notationName(radix));
    const auto matches = [&](const QString& pattern) {
        return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
            .match(message);
    };
    switch (expected.verdict) {
    case Verdict::Value:
        return QStringLiteral("a value must not fail");
    case Verdict::Empty:
        if (!message.startsWith(
                QStringLiteral("The box holds no number: type a %1 number").arg(name)))
            return QStringLiteral("not told as an empty box");
        return {};
    case Verdict::MissingDigits:
        if (!message.startsWith(
                QStringLiteral("“%1” must be followed by %2 digits.").arg(expected.lead, name)))
            return QStringLiteral("not told as “%1” without digits").arg(expected.lead);
        return {};
    case Verdict::StrayCharacter: {
        const auto found =
            matches(QStringLiteral("^(.+) at position (\\d+) is not a %1 digit\\. ").arg(name));
        if (!found.hasMatch())
            return QStringLiteral("not told as a stray character");
        if (found.captured(2).toLongLong() != expected.strayPosition)
            return QStringLiteral("the position should be %1").arg(expected.strayPosition);
        // The character is shown, or named by its code point, or a space by its name.
        const QString described = found.captured(1);
        const QString codePoint = QStringLiteral("U+%1")
                                      .arg(uint(expected.strayCodePoint), 4, 16, QLatin1Char('0'))
                                      .toUpper();
        const bool named = described.contains(QString::fromUcs4(&expected.strayCodePoint, 1)) ||
                           described.contains(codePoint) ||
                           (expected.strayCodePoint == U' ' && described.contains(u"space"));
        if (!named)
            return QStringLiteral("the character should be shown or named %1").arg(codePoint);
        return {};
    }
    case Verdict::Signed:
        if (!message.startsWith(
                QStringLiteral("A %1 number takes no “%2” sign").arg(name, expected.sign)))
            return QStringLiteral("not told as a “%1” sign").arg(expected.sign);
        return {};
    case Verdict::TooLarge:
        if (radix == 10) {
            if (!message.startsWith(QStringLiteral("The number is too large for 64 bits")))
                return QStringLiteral("not told as too large");
            return {};
        }
        if (!matches(QStringLiteral("^A %1 number holds at most %2 significant digits \\(64 "
                                    "bits\\); this one has %3\\.$")
                         .arg(name)
                         .arg(radix == 2 ? 64 : 16)
                         .arg(expected.significantDigits))
                 .hasMatch())
            return QStringLiteral("not told as %1 significant digits, too many")
                .arg(expected.significantDigits);
        return {};
    }
    return QStringLiteral("?");
}

// A text for a report: printable ASCII as it is, everything else by its UTF-16 code unit.
inline std::string printable(QStringView text, qsizetype limit = 200) {
    std::string out;
    for (qsizetype i = 0; i < text.size() && i < limit; ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            out += char(u);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(u));
            out += escaped;
        }
    }
    if (text.size() > limit)
        out += "... (" + std::to_string(text.size()) + " UTF-16 code units)";
    return out;
}

} // namespace oracle
