// platform: reading and writing number texts in radix 2, 10 and 16, and the three ways a read
// fails.
#pragma once

#include <QString>
#include <QStringView>

#include <exception>

namespace platform {

// A failed read of a number text. The message is written for the user: it says what is wrong
// with the text and what is allowed, and is shown unchanged.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept {
        return message_;
    }
    const char* what() const noexcept override {
        return utf8_.constData();
    }

private:
    QString message_;
    QByteArray utf8_;
};

// The value lies outside the signed 64-bit range, or has more than 64 significant bits.
class OverflowException : public Exception {
    using Exception::Exception;
};

// The text is not a number in the radix: empty, blank, a prefix without digits, or a character
// that does not belong.
class FormatException : public Exception {
    using Exception::Exception;
};

// An argument the operation cannot use: a radix other than 2, 10 or 16, or a sign in front of a
// binary or hexadecimal number (those are written in two's complement).
class ArgumentException : public Exception {
    using Exception::Exception;
};

// Runs a block that reads number texts. A failure of one of the three kinds is caught, in the
// order overflow, format, argument, and each is handled alike: its message goes to report, and
// the result is false. No other failure is caught. True when the block ran to its end.
template <typename Block, typename Report> bool tryReading(Block&& block, Report&& report) {
    try {
        block();
        return true;
    } catch (const OverflowException& e) {
        report(e.Message());
    } catch (const FormatException& e) {
        report(e.Message());
    } catch (const ArgumentException& e) {
        report(e.Message());
    }
    return false;
}

namespace Convert {

// Reads a decimal text; accepts exactly what ToInt64(text, 10) accepts.
qint64 ToInt64(QStringView text);

// Reads a text in radix 2, 10 or 16. Spaces, tabs and line breaks around the number are ignored.
// Decimal takes an optional sign; binary takes an optional 0b and hexadecimal an optional 0x
// prefix, and their digits are the 64-bit two's-complement pattern, so bit 63 makes them negative.
qint64 ToInt64(QStringView text, int radix);

// Writes a value in radix 2, 10 or 16: decimal with a leading '-' for negatives, binary and
// hexadecimal as the 64-bit two's-complement pattern without leading zeros, in capitals.
QString ToString(qint64 value, int radix);
// The same, written into text, whose storage is reused when nothing else shares it.
void ToString(qint64 value, int radix, QString& text);

} // namespace Convert

} // namespace platform
