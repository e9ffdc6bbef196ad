/*
 * Data-driven tests of turning text into signed 64-bit numbers and back in radix 2, 10 and 16.
 * Valid rows compare the number read. Invalid rows go through one helper that turns the thrown
 * exception into an enum value and hands out its message, so that the kind of failure and its
 * exact wording can be checked separately. Further tests compare the two ways of reading decimal,
 * feed written text back into the reader, and try radixes that both directions must refuse.
 */
#include "platform/numbertext.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>

using namespace platform;

namespace {
// One value per exception type that the tests tell apart. Unusable covers input that is readable
// but not accepted in that form: a sign on a binary or hexadecimal number, or a radix other than
// 2, 10 and 16.
enum class Failure { None, OutOfRange, Malformed, Unusable };

// Runs one read, drops the number and reports only how the read ended. The message is written only
// when an exception is caught, so after a success the caller's string is unchanged. An exception
// of a type not listed here leaves the function and is not turned into a Failure.
Failure failureOf(const QString& text, int radix, QString* message = nullptr) {
    try {
        Convert::ToInt64(text, radix);
        return Failure::None;
    } catch (const OverflowException& e) {
        if (message)
            *message = e.Message();
        return Failure::OutOfRange;
    } catch (const FormatException& e) {
        if (message)
            *message = e.Message();
        return Failure::Malformed;
    } catch (const ArgumentException& e) {
        if (message)
            *message = e.Message();
        return Failure::Unusable;
    }
}

// The two limits are not symmetric: min64 is -9223372036854775808, one further from zero than
// max64, so negating min64 would overflow.
constexpr qint64 min64 = std::numeric_limits<qint64>::min();
constexpr qint64 max64 = std::numeric_limits<qint64>::max();
} // namespace

// Lets the enum travel through a test data column, which stores its values by meta type. The macro
// has to stand at global scope, hence its place after the namespace.
Q_DECLARE_METATYPE(Failure)

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot
    // of the same name, which then runs once per row; a slot without such a partner runs once.
    void readsValidText_data();
    void readsValidText();
    void rejectsText_data();
    void rejectsText();
    void messagesPointAtTheProblem_data();
    void messagesPointAtTheProblem();
    void decimalReadsAgreeWithTheRadixTenRead_data();
    void decimalReadsAgreeWithTheRadixTenRead();
    void writesText_data();
    void writesText();
    void unusableRadix();
    void roundTripsRandomAndBoundaryValues();
    void answersAMegabyteAtOnce();
};

// In decimal the sign is part of the text. In binary and hexadecimal the digits are the 64-bit
// two's-complement pattern, so a number with bit 63 set reads as negative without any sign.
void TestNumberText::readsValidText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("radix");
    QTest::addColumn<qint64>("value");

    QTest::newRow("dec zero") << "0" << 10 << qint64(0);
    QTest::newRow("dec minus zero") << "-0" << 10 << qint64(0);
    QTest::newRow("dec plus sign") << "+255" << 10 << qint64(255);
    QTest::newRow("dec negative") << "-5000000000" << 10 << qint64(-5000000000);
    // Leading zeros must not count towards the length: these 27 digits hold the value 42.
    QTest::newRow("dec leading zeros") << "000000000000000000000000042" << 10 << qint64(42);
    QTest::newRow("dec max") << "9223372036854775807" << 10 << max64;
    QTest::newRow("dec min") << "-9223372036854775808" << 10 << min64;
    QTest::newRow("dec max, leading zeros") << "+0009223372036854775807" << 10 << max64;
    QTest::newRow("dec surrounding blanks") << " \t\r\n17\n\r\t " << 10 << qint64(17);

    QTest::newRow("bin eight ones") << "11111111" << 2 << qint64(255);
    QTest::newRow("bin prefix") << "0b1010" << 2 << qint64(10);
    QTest::newRow("bin capital prefix") << "0B1010" << 2 << qint64(10);
    QTest::newRow("bin prefix then zeros") << "0b0000" << 2 << qint64(0);
    QTest::newRow("bin 63 ones") << QString(63, u'1') << 2 << max64;
    QTest::newRow("bin 64 ones is -1") << QString(64, u'1') << 2 << qint64(-1);
    QTest::newRow("bin bit 63 alone is min") << "1" + QString(63, u'0') << 2 << min64;
    // Of these 164 digits only the last 64 are significant, so the text still fits and gives -1.
    // Counting all the digits would wrongly report it as out of range.
    QTest::newRow("bin 64 digits behind zeros")
        << QString(100, u'0') + QString(64, u'1') << 2 << qint64(-1);
    QTest::newRow("bin blanks") << "\t101 " << 2 << qint64(5);

    QTest::newRow("hex small letters") << "ff" << 16 << qint64(255);
    QTest::newRow("hex mixed") << "0xDeadBeef" << 16 << qint64(0xDEADBEEF);
    QTest::newRow("hex capital prefix") << "0X10" << 16 << qint64(16);
    // The binary prefix has no meaning in radix 16, where b is an ordinary digit: 0b1 reads as
    // 0xB1, which is 177.
    QTest::newRow("hex 0b1 is digits") << "0b1" << 16 << qint64(0xB1);
    QTest::newRow("hex max") << "7FFFFFFFFFFFFFFF" << 16 << max64;
    QTest::newRow("hex sixteen Fs is -1") << "FFFFFFFFFFFFFFFF" << 16 << qint64(-1);
    QTest::newRow("hex min") << "8000000000000000" << 16 << min64;
    QTest::newRow("hex 16 digits behind zeros") << "0x0000" + QString(16, u'f') << 16 << qint64(-1);
}

void TestNumberText::readsValidText() {
    QFETCH(QString, text);
    QFETCH(int, radix);
    QFETCH(qint64, value);
    QCOMPARE(Convert::ToInt64(text, radix), value);
}

void TestNumberText::rejectsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("radix");
    QTest::addColumn<Failure>("failure");

    // These inputs are malformed in each of the three radixes. The radix is added to the row name
    // to keep the names distinct.
    for (int radix : {2, 10, 16}) {
        const QByteArray r = QByteArray::number(radix);
        QTest::newRow("empty, radix " + r) << "" << radix << Failure::Malformed;
        QTest::newRow("blank, radix " + r) << " \t\r\n " << radix << Failure::Malformed;
        QTest::newRow("inner space, radix " + r) << "1 0" << radix << Failure::Malformed;
        // Only some blanks are trimmed from the ends: space, tab, carriage return and line feed
        // are, as the valid rows show, but a non-breaking space counts as a stray character.
        QTest::newRow("non-breaking space, radix " + r) << "1\u00A0" << radix << Failure::Malformed;
        QTest::newRow("control char, radix " + r) << "1\x01" << radix << Failure::Malformed;
        // Unicode classes this as a decimal digit with the value 1, as it does the full-width one
        // below, yet only ASCII digits are accepted.
        QTest::newRow("Arabic-Indic digit, radix " + r) << "\u0661" << radix << Failure::Malformed;
        QTest::newRow("full-width digit, radix " + r) << "\uFF11" << radix << Failure::Malformed;
        QTest::newRow("emoji, radix " + r) << "1\U0001F600" << radix << Failure::Malformed;
        // A sign with nothing to follow is malformed even in radix 2 and 16, where a sign before
        // real digits is Unusable instead.
        QTest::newRow("lone sign, radix " + r) << "-" << radix << Failure::Malformed;
        QTest::newRow("double sign, radix " + r) << "--1" << radix << Failure::Malformed;
    }

    QTest::newRow("dec max + 1") << "9223372036854775808" << 10 << Failure::OutOfRange;
    QTest::newRow("dec min - 1") << "-9223372036854775809" << 10 << Failure::OutOfRange;
    // This is 10^19, which would fit an unsigned 64-bit integer but lies above max64, so a check
    // against the unsigned range alone would let it through.
    QTest::newRow("dec 20 digits") << "10000000000000000000" << 10 << Failure::OutOfRange;
    QTest::newRow("dec megadigits") << QString(1 << 20, u'9') << 10 << Failure::OutOfRange;
    QTest::newRow("dec hex letter") << "12A" << 10 << Failure::Malformed;
    QTest::newRow("dec hex prefix") << "0x10" << 10 << Failure::Malformed;
    QTest::newRow("dec decimal point") << "1.5" << 10 << Failure::Malformed;
    QTest::newRow("dec sign after digits") << "5-" << 10 << Failure::Malformed;
    // The whole text has to be checked for stray characters before a range error is reported:
    // thirty nines already overflow, but the x after them decides the outcome.
    QTest::newRow("dec malformed beats overflow")
        << QString(30, u'9') + "x" << 10 << Failure::Malformed;

    QTest::newRow("bin digit 2") << "1021" << 2 << Failure::Malformed;
    QTest::newRow("bin hex prefix") << "0x101" << 2 << Failure::Malformed;
    QTest::newRow("bin prefix only") << "0b" << 2 << Failure::Malformed;
    // A one and 64 zeros is 2^64, the smallest value that needs 65 bits. The 17-digit hexadecimal
    // row further down is the same value.
    QTest::newRow("bin 65 digits") << "1" + QString(64, u'0') << 2 << Failure::OutOfRange;
    QTest::newRow("bin minus") << "-101" << 2 << Failure::Unusable;
    QTest::newRow("bin plus") << "+101" << 2 << Failure::Unusable;
    // The stray 2 outranks the sign: -101 is Unusable, but -102 is Malformed.
    QTest::newRow("bin malformed beats sign") << "-102" << 2 << Failure::Malformed;
    QTest::newRow("bin malformed beats length")
        << QString(70, u'1') + "2" << 2 << Failure::Malformed;

    QTest::newRow("hex letter G") << "FG" << 16 << Failure::Malformed;
    QTest::newRow("hex prefix only") << "0x" << 16 << Failure::Malformed;
    QTest::newRow("hex sign and prefix only") << "-0x" << 16 << Failure::Malformed;
    QTest::newRow("hex 17 digits") << "1" + QString(16, u'0') << 16 << Failure::OutOfRange;
    QTest::newRow("hex minus") << "-FF" << 16 << Failure::Unusable;
    // The sign is recognised in front of the prefix, so this is reported as a sign problem and not
    // as a stray character.
    QTest::newRow("hex signed prefix") << "+0xFF" << 16 << Failure::Unusable;
    QTest::newRow("hex malformed beats length")
        << QString(20, u'F') + "G" << 16 << Failure::Malformed;
}

// Each row must expect a real failure: with Failure::None the message would stay empty and the
// last check would fail.
void TestNumberText::rejectsText() {
    QFETCH(QString, text);
    QFETCH(int, radix);
    QFETCH(Failure, failure);
    QString message;
    QCOMPARE(failureOf(text, radix, &message), failure);
    QVERIFY(!message.isEmpty());
}

// The messages are compared in full, so a change of wording in the converter has to be repeated
// here. Positions count from 1.
void TestNumberText::messagesPointAtTheProblem_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("radix");
    QTest::addColumn<QString>("message");

    QTest::newRow("stray binary digit")
        << "1021" << 2
        << "“2” at position 3 is not a binary digit. A binary number uses only the digits 0 and "
           "1, optionally after 0b.";
    // The two blanks are skipped in reading but still counted, so x is at position 4 of the text
    // as typed, not 2.
    QTest::newRow("position counts the blanks before")
        << "  7x" << 10
        << "“x” at position 4 is not a decimal digit. A decimal number is an optional + or - "
           "followed by the digits 0 to 9.";
    QTest::newRow("space inside")
        << "F F" << 16
        << "A space at position 2 is not a hexadecimal digit. A hexadecimal number uses the digits "
           "0 to 9 and the letters A to F, optionally after 0x.";
    QTest::newRow("invisible character")
        << "1\x07" << 2
        << "The invisible character U+0007 at position 2 is not a binary digit. A binary number "
           "uses only the digits 0 and 1, optionally after 0b.";
    // The emoji takes two UTF-16 units but must be quoted whole, not as half a surrogate pair. It
    // is also the first stray character, so it is named and the G after it is not.
    QTest::newRow("character outside the BMP counts once")
        << "\U0001F600G" << 16
        << "“\U0001F600” at position 1 is not a hexadecimal digit. A hexadecimal number uses the "
           "digits 0 to 9 and the letters A to F, optionally after 0x.";
    // Characters that are not plain: each is named or set apart as the others are, and the
    // message stays a left-to-right sentence.
    const QString decimalAllowed = " is not a decimal digit. A decimal number is an optional + or "
                                   "- followed by the digits 0 to 9.";
    QTest::newRow("Hebrew letter first, isolated")
        << "\u05D05" << 10 << "“\u2068\u05D0\u2069” at position 1" + decimalAllowed;
    QTest::newRow("Arabic letter, isolated")
        << "5\u0628" << 10 << "“\u2068\u0628\u2069” at position 2" + decimalAllowed;
    QTest::newRow("Arabic-Indic digit, isolated")
        << "\u0661" << 10 << "“\u2068\u0661\u2069” at position 1" + decimalAllowed;
    QTest::newRow("variation selector")
        << "5\uFE0F" << 10 << "The invisible character U+FE0F at position 2" + decimalAllowed;
    // A code point above U+FFFF is written with all five hex digits, not as its two surrogates.
    QTest::newRow("variation selector outside the BMP")
        << "5\U000E0100" << 10 << "The invisible character U+E0100 at position 2" + decimalAllowed;
    QTest::newRow("Hangul filler")
        << "\u3164" << 10 << "The invisible character U+3164 at position 1" + decimalAllowed;
    QTest::newRow("combining grapheme joiner")
        << "5\u034F" << 10 << "The invisible character U+034F at position 2" + decimalAllowed;
    QTest::newRow("zero-width joiner")
        << "5\u200D" << 10 << "The invisible character U+200D at position 2" + decimalAllowed;
    QTest::newRow("zero-width non-joiner")
        << "5\u200C" << 10 << "The invisible character U+200C at position 2" + decimalAllowed;
    // A combining mark is given by its code point, since printed between quotes it would attach to
    // the opening quote mark.
    QTest::newRow("combining accent")
        << "5\u0301" << 10 << "The combining character U+0301 at position 2" + decimalAllowed;
    QTest::newRow("enclosing mark")
        << "5\u20DD" << 10 << "The combining character U+20DD at position 2" + decimalAllowed;
    QTest::newRow("spacing combining mark")
        << "5\u0903" << 10 << "The combining character U+0903 at position 2" + decimalAllowed;
    QTest::newRow("empty") << "" << 2
                           << "The box holds no number: type a binary number such as 11111111.";
    QTest::newRow("prefix alone")
        << "0x" << 16
        << "“0x” must be followed by hexadecimal digits. A hexadecimal number uses the digits 0 to "
           "9 and the letters A to F, optionally after 0x.";
    // The message gives the count of significant digits found, here 65, one over the limit.
    QTest::newRow("too many binary digits")
        << QString(65, u'1') << 2
        << "A binary number holds at most 64 significant digits (64 bits); this one has 65.";
    QTest::newRow("decimal out of range")
        << "-9223372036854775809" << 10
        << "The number is too large for 64 bits: a decimal number lies between "
           "-9223372036854775808 and 9223372036854775807.";
    QTest::newRow("signed hexadecimal")
        << "-1" << 16
        << "A hexadecimal number takes no “-” sign: write a negative number as its 64-bit "
           "two's-complement pattern (-1 is 16 F's).";
}

void TestNumberText::messagesPointAtTheProblem() {
    QFETCH(QString, text);
    QFETCH(int, radix);
    QFETCH(QString, message);
    QString actual;
    // Makes sure that an exception was thrown, since otherwise the message would be empty for a
    // reason the comparison does not show.
    QVERIFY(failureOf(text, radix, &actual) != Failure::None);
    QCOMPARE(actual, message);
    // Read by Unicode's rules (its first strong character outside isolates), every message is a
    // left-to-right paragraph.
    QVERIFY2(!actual.isRightToLeft(), qPrintable(actual));
}

// A mix of valid, blank, malformed and out-of-range text. The last entry is an Arabic-Indic digit
// outside ASCII, so the literals are decoded as UTF-8.
void TestNumberText::decimalReadsAgreeWithTheRadixTenRead_data() {
    QTest::addColumn<QString>("text");
    for (const char* text : {"0", "+1", "-1", " 42\n", "", " ", "1 2", "9223372036854775808",
                             "-9223372036854775808", "0x1", "١"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TestNumberText::decimalReadsAgreeWithTheRadixTenRead() {
    QFETCH(QString, text);
    // Reduces a read to one string, either the number or the exception's type name and message.
    // Two reads therefore agree only if they give the same value or fail with the same type name
    // and the same wording.
    auto outcome = [](auto read) -> QString {
        try {
            return QString::number(read());
        } catch (const Exception& e) {
            return QString::fromLatin1(typeid(e).name()) + e.Message();
        }
    };
    QCOMPARE(outcome([&] { return Convert::ToInt64(text); }),
             outcome([&] { return Convert::ToInt64(text, 10); }));
}

// Written text has no prefix and no padding, and hexadecimal letters are capitals. Only decimal
// uses a minus sign: -42 is written as such, while -1 in radix 16 becomes sixteen Fs.
void TestNumberText::writesText_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("radix");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero bin") << qint64(0) << 2 << "0";
    QTest::newRow("zero dec") << qint64(0) << 10 << "0";
    QTest::newRow("zero hex") << qint64(0) << 16 << "0";
    QTest::newRow("255 bin") << qint64(255) << 2 << "11111111";
    QTest::newRow("dec negative") << qint64(-42) << 10 << "-42";
    QTest::newRow("hex capitals") << qint64(0xABCDEF) << 16 << "ABCDEF";
    QTest::newRow("-1 bin") << qint64(-1) << 2 << QString(64, u'1');
    QTest::newRow("-1 hex") << qint64(-1) << 16 << "FFFFFFFFFFFFFFFF";
    QTest::newRow("min dec") << min64 << 10 << "-9223372036854775808";
    QTest::newRow("min bin") << min64 << 2 << "1" + QString(63, u'0');
    QTest::newRow("min hex") << min64 << 16 << "8000000000000000";
    QTest::newRow("max dec") << max64 << 10 << "9223372036854775807";
    QTest::newRow("max hex") << max64 << 16 << "7FFFFFFFFFFFFFFF";
}

void TestNumberText::writesText() {
    QFETCH(qint64, value);
    QFETCH(int, radix);
    QFETCH(QString, text);
    QCOMPARE(Convert::ToString(value, radix), text);
}

void TestNumberText::unusableRadix() {
    // Radixes such as 3, 8 and 36 are ordinary bases that Qt's own number functions accept, but
    // here both reading and writing must refuse them.
    for (int radix : {0, 1, 3, 8, 36, -10}) {
        QCOMPARE(failureOf("1", radix), Failure::Unusable);
        QVERIFY_THROWS_EXCEPTION(ArgumentException, Convert::ToString(1, radix));
    }
}

void TestNumberText::roundTripsRandomAndBoundaryValues() {
    QList<qint64> values = {min64, min64 + 1, -1, 0, 1, max64 - 1, max64};
    // Adds the numbers around each power of two in both signs, where a digit is gained or lost:
    // for bits = 3 these are 7, 8, 9, -8, -9 and -7. The loop ends at 62 because 2^63 does not fit
    // qint64; the limits themselves are in the list above.
    for (int bits = 1; bits < 63; ++bits) {
        const qint64 power = qint64(1) << bits;
        values << power - 1 << power << power + 1 << -power << -power - 1 << -power + 1;
    }
    // The fixed seed gives the same numbers in each run, so a failure can be repeated.
    QRandomGenerator random(20261218);
    for (int i = 0; i < 20000; ++i)
        values << (qint64(random.generate64()) >> random.bounded(64));

    // Goes through text and back in all three radixes, which for negative numbers in radix 2 and
    // 16 depends on writer and reader using the same 64-bit pattern.
    for (qint64 value : std::as_const(values))
        for (int radix : {2, 10, 16})
            QCOMPARE(Convert::ToInt64(Convert::ToString(value, radix), radix), value);
}

void TestNumberText::answersAMegabyteAtOnce() {
    // One stray character at the very end of a pasted megabyte must still be found and named.
    const QString pasted = QString(1 << 20, u'1') + u'2';
    QString message;
    QCOMPARE(failureOf(pasted, 2, &message), Failure::Malformed);
    // The stray 2 is the last of 1048577 characters, so its position, counted from 1, equals the
    // length of the text.
    QVERIFY2(message.contains(QStringLiteral("position %1").arg(pasted.size())),
             qPrintable(message));
    // Without the stray character the same megabyte of ones is well formed, and only then is its
    // length the error.
    QCOMPARE(failureOf(QString(1 << 20, u'1'), 2), Failure::OutOfRange);
}

// Starts the tests without creating an application object.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
