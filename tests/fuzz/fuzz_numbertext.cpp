// Fuzzes reading and writing number texts in radix 2, 10 and 16.
//
// Input layout: the first byte is a control byte, the rest is the text.
//   bits 0-3  radix: 15 of the 16 values pick 2, 10 or 16; the value 15 picks an unusable radix,
//             chosen by bits 5-7
//   bit 4     besides the UTF-8 reading of the text, also read its bytes as raw UTF-16LE code
//             units, so lone surrogates and other odd code units reach the reader
//
// Every text is checked against a small reference reader written from the rules in numbertext.h,
// and every value read or taken from the input is written in all three radixes and read back.
// A violated expectation prints what went wrong and traps.

#include "platform/numbertext.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

using namespace platform;

namespace {

constexpr int usableRadixes[] = {2, 10, 16};
constexpr int unusableRadixes[] = {0, 1, 8, 36, -2, -16, INT_MIN, INT_MAX};

enum class Kind { Value, Overflow, Format, Argument };

const char* nameOf(Kind kind) {
    switch (kind) {
    case Kind::Value:
        return "a value";
    case Kind::Overflow:
        return "OverflowException";
    case Kind::Format:
        return "FormatException";
    case Kind::Argument:
        return "ArgumentException";
    }
    return "?";
}

struct Outcome {
    Kind kind = Kind::Value;
    qint64 value = 0;
    QString message;
};

// What the text under test was, for the report of a violation.
struct Context {
    QStringView text;
    int radix = 0;
    const char* decoding = "";
};

void printText(QStringView text) {
    std::fprintf(stderr, "  text (%lld UTF-16 code units):", static_cast<long long>(text.size()));
    for (QChar c : text)
        std::fprintf(stderr, " %04X", unsigned(c.unicode()));
    std::fprintf(stderr, "\n  as UTF-8: \"%s\"\n", text.toUtf8().constData());
}

[[noreturn]] void fail(const Context& context, const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "\nfuzz_numbertext: %s\n  radix %d, text decoded as %s\n", what,
                 context.radix, context.decoding);
    printText(context.text);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    __builtin_trap();
}

QString describe(const Outcome& outcome) {
    if (outcome.kind == Kind::Value)
        return QStringLiteral("value %1").arg(outcome.value);
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(nameOf(outcome.kind)), outcome.message);
}

template <typename Read> Outcome attempt(const Context& context, Read read) {
    const auto failure = [&](Kind kind, const Exception& e) {
        if (e.Message().isEmpty())
            fail(context, "a failed read has an empty message", QLatin1String(nameOf(kind)));
        if (std::strcmp(e.what(), e.Message().toUtf8().constData()) != 0)
            fail(context, "what() differs from the UTF-8 of Message()", e.Message());
        return Outcome{kind, 0, e.Message()};
    };
    try {
        return Outcome{Kind::Value, read(), {}};
    } catch (const OverflowException& e) {
        return failure(Kind::Overflow, e);
    } catch (const FormatException& e) {
        return failure(Kind::Format, e);
    } catch (const ArgumentException& e) {
        return failure(Kind::Argument, e);
    } catch (const Exception& e) {
        fail(context, "a platform::Exception of none of the three kinds", e.Message());
    } catch (const std::exception& e) {
        fail(context, "an exception that is not a platform::Exception",
             QString::fromUtf8(e.what()));
    } catch (...) {
        fail(context, "an exception of unknown type");
    }
}

// The reader's rules, written out independently: blanks around the number are ignored; decimal
// takes one optional sign; binary and hexadecimal take an optional 0b/0x prefix and no sign. A
// malformed text is malformed even when it is also signed or too long, and a signed binary or
// hexadecimal text is rejected for its sign even when it is also too long.
struct Expected {
    Kind kind;
    qint64 value;
};

Expected referenceRead(QStringView text, int radix) {
    const auto isBlank = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    const auto digitValue = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return 99;
    };

    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(text[end - 1].unicode()))
        --end;
    if (begin == end)
        return {Kind::Format, 0};

    bool hasSign = false;
    bool negative = false;
    if (text[begin] == u'+' || text[begin] == u'-') {
        hasSign = true;
        negative = text[begin] == u'-';
        ++begin;
    }
    if (radix != 10 && end - begin >= 2 && text[begin] == u'0') {
        const char16_t letter = text[begin + 1].unicode();
        if ((radix == 2 && (letter == u'b' || letter == u'B')) ||
            (radix == 16 && (letter == u'x' || letter == u'X')))
            begin += 2;
    }
    if (begin == end)
        return {Kind::Format, 0};
    for (qsizetype i = begin; i < end; ++i)
        if (digitValue(text[i].unicode()) >= radix)
            return {Kind::Format, 0};
    if (hasSign && radix != 10)
        return {Kind::Argument, 0};

    // Accumulate in 128 bits, stopping once the magnitude is beyond any 64-bit reading.
    constexpr unsigned __int128 beyond = static_cast<unsigned __int128>(1) << 65;
    unsigned __int128 magnitude = 0;
    for (qsizetype i = begin; i < end && magnitude < beyond; ++i)
        magnitude = magnitude * unsigned(radix) + unsigned(digitValue(text[i].unicode()));

    if (radix != 10) {
        if (magnitude > UINT64_MAX)
            return {Kind::Overflow, 0};
        return {Kind::Value, std::bit_cast<qint64>(static_cast<std::uint64_t>(magnitude))};
    }
    constexpr unsigned __int128 limit = static_cast<unsigned __int128>(1) << 63;
    if (negative) {
        if (magnitude > limit)
            return {Kind::Overflow, 0};
        return {Kind::Value, std::bit_cast<qint64>(static_cast<std::uint64_t>(
                                 0 - static_cast<std::uint64_t>(magnitude)))};
    }
    if (magnitude >= limit)
        return {Kind::Overflow, 0};
    return {Kind::Value, static_cast<qint64>(magnitude)};
}

// A written number is canonical: no leading zeros (zero is "0"), upper-case hexadecimal digits,
// a '-' only in front of a non-zero decimal, and no more digits than 64 bits need.
bool isCanonical(const QString& written, int radix) {
    qsizetype i = 0;
    if (radix == 10 && written.startsWith(u'-'))
        i = 1;
    const qsizetype digits = written.size() - i;
    if (digits == 0)
        return false;
    if (written[i] == u'0' && (digits > 1 || i == 1))
        return false;
    const qsizetype maxDigits = radix == 2 ? 64 : radix == 16 ? 16 : 19;
    if (digits > maxDigits)
        return false;
    for (; i < written.size(); ++i) {
        const char16_t c = written[i].unicode();
        const bool ok =
            (c >= u'0' && c <= u'9' && c - u'0' < radix) || (radix == 16 && c >= u'A' && c <= u'F');
        if (!ok)
            return false;
    }
    return true;
}

// Writes the value in every radix and reads each text back in its radix.
void checkWritesAndReadsBack(qint64 value, const Context& context) {
    for (int radix : usableRadixes) {
        QString written;
        try {
            written = Convert::ToString(value, radix);
        } catch (...) {
            fail(context, "ToString threw for a usable radix",
                 QStringLiteral("value %1, radix %2").arg(value).arg(radix));
        }
        if (!isCanonical(written, radix))
            fail(context, "ToString wrote a text that is not canonical",
                 QStringLiteral("value %1, radix %2 wrote \"%3\"")
                     .arg(value)
                     .arg(radix)
                     .arg(written));
        const Context writtenContext{written, radix, "the written text"};
        const Outcome back =
            attempt(writtenContext, [&] { return Convert::ToInt64(written, radix); });
        if (back.kind != Kind::Value || back.value != value)
            fail(context, "a written text does not read back to its value",
                 QStringLiteral("value %1, radix %2 wrote \"%3\", which reads as %4")
                     .arg(value)
                     .arg(radix)
                     .arg(written, describe(back)));
    }
}

// The text must live in a buffer of exactly its own length, so that the address sanitizer sees
// any read past its end: a QString would hide it behind its terminating null.
void checkText(QStringView text, int radix, const char* decoding) {
    const Context context{text, radix, decoding};
    const bool usable = radix == 2 || radix == 10 || radix == 16;

    const Outcome outcome = attempt(context, [&] { return Convert::ToInt64(text, radix); });
    if (!usable) {
        if (outcome.kind != Kind::Argument)
            fail(context, "an unusable radix was not rejected with ArgumentException",
                 describe(outcome));
        const Outcome written = attempt(context, [&] {
            (void)Convert::ToString(0, radix);
            return qint64{0};
        });
        if (written.kind != Kind::Argument)
            fail(context, "ToString did not reject an unusable radix with ArgumentException");
    } else {
        const Expected expected = referenceRead(text, radix);
        if (outcome.kind != expected.kind ||
            (expected.kind == Kind::Value && outcome.value != expected.value))
            fail(context, "the read disagrees with the reference reader",
                 QStringLiteral("got %1, expected %2")
                     .arg(describe(outcome),
                          describe(Outcome{expected.kind, expected.value, QStringLiteral("…")})));
        if (outcome.kind == Kind::Value)
            checkWritesAndReadsBack(outcome.value, context);
    }

    // The one-argument read is the decimal read, verdict and message alike.
    const Outcome plain = attempt(context, [&] { return Convert::ToInt64(text); });
    const Outcome decimal =
        radix == 10 ? outcome : attempt(context, [&] { return Convert::ToInt64(text, 10); });
    if (plain.kind != decimal.kind || plain.value != decimal.value ||
        plain.message != decimal.message)
        fail(context, "ToInt64(text) disagrees with ToInt64(text, 10)",
             QStringLiteral("ToInt64(text) gave %1, ToInt64(text, 10) gave %2")
                 .arg(describe(plain), describe(decimal)));
}

// Checks a copy of the text in a heap buffer of exactly its length; an empty text is an empty view.
void checkCopy(QStringView source, int radix, const char* decoding) {
    const auto count = std::size_t(source.size());
    std::unique_ptr<char16_t[]> copy(count ? new char16_t[count] : nullptr);
    if (count)
        std::memcpy(copy.get(), source.utf16(), count * sizeof(char16_t));
    checkText(QStringView(copy.get(), qsizetype(count)), radix, decoding);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t control = size > 0 ? data[0] : 0;
    const std::uint8_t* payload = size > 0 ? data + 1 : data;
    const std::size_t payloadSize = size > 0 ? size - 1 : 0;

    const unsigned radixChoice = control & 0x0Fu;
    const int radix =
        radixChoice == 0x0Fu ? unusableRadixes[control >> 5] : usableRadixes[radixChoice % 3];

    // UTF-8, with malformed sequences replaced as Qt replaces them.
    const QString utf8 =
        QString::fromUtf8(reinterpret_cast<const char*>(payload), qsizetype(payloadSize));
    checkCopy(utf8, radix, "UTF-8");

    // Raw UTF-16LE code units; an odd last byte is dropped.
    if (control & 0x10u) {
        const std::size_t count = payloadSize / 2;
        std::unique_ptr<char16_t[]> units(count ? new char16_t[count] : nullptr);
        for (std::size_t i = 0; i < count; ++i)
            units[i] = char16_t(payload[2 * i] | (payload[2 * i + 1] << 8));
        checkText(QStringView(units.get(), qsizetype(count)), radix, "raw UTF-16LE");
    }

    // The payload's first eight bytes as a value, so that every bit pattern gets written.
    if (payloadSize >= 8) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, payload, sizeof bits);
        const qint64 value = std::bit_cast<qint64>(bits);
        const QString asDecimal = QString::number(value);
        checkWritesAndReadsBack(value, Context{asDecimal, 10, "a raw 64-bit value"});
    }
    return 0;
}
