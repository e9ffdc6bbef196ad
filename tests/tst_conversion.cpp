/*
 * Checks six routines that convert a number's text between decimal, hexadecimal and binary, by
 * their result, the two static fields they store and the message they report. Each call gets
 * show_, which collects messages in shown_ instead of opening a box. The fields outlive a row, so
 * the success test resets them first and the failure test fills them with a known good conversion.
 * The test of the untouched fields has to stay the first one declared, as Qt Test runs the slots
 * in that order.
 */
#include "conversion/conversion.h"

#include <QTest>

#include <limits>

using Routine = QString (*)(const QString&, const Conversion::ReportInputError&);
Q_DECLARE_METATYPE(Routine)

class TestConversion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void firstFailureLeavesTheFieldsAtTheirStart();
    void convertsAndStores_data();
    void convertsAndStores();
    void failureShowsOneBoxAndKeepsTheFields_data();
    void failureShowsOneBoxAndKeepsTheFields();

private:
    static qint64 userNum() {
        return Conversion::userNum;
    }
    static QString output() {
        return Conversion::output;
    }
    static void resetFields() {
        Conversion::userNum = 0;
        Conversion::output = QString();
    }

    // What the routines would have shown the user, in order.
    QStringList shown_;
    const Conversion::ReportInputError show_ = [this](const QString& message) {
        shown_ << message;
    };
};

// Runs before each table row, so shown_ counts the messages of one row only.
void TestConversion::init() {
    shown_.clear();
}

// Runs first, while no call has succeeded yet in this process.
void TestConversion::firstFailureLeavesTheFieldsAtTheirStart() {
    QCOMPARE(Conversion::hex2Decimal("G", show_), "Error");
    QCOMPARE(userNum(), 0);
    // isNull() is stricter than isEmpty(): a failed call that stored an empty string "" would not
    // pass.
    QVERIFY(output().isNull());
    QCOMPARE(shown_.size(), 1);
}

void TestConversion::convertsAndStores_data() {
    QTest::addColumn<Routine>("routine");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<qint64>("value");

    const qint64 max64 = std::numeric_limits<qint64>::max();
    QTest::newRow("decimal2Binary 255") << &Conversion::decimal2Binary << "255"
                                        << "11111111" << qint64(255);
    QTest::newRow("decimal2Hex 4096") << &Conversion::decimal2Hex << "4096"
                                      << "1000" << qint64(4096);
    QTest::newRow("hex2Decimal FF") << &Conversion::hex2Decimal << "FF"
                                    << "255" << qint64(255);
    QTest::newRow("binary2Decimal 1010") << &Conversion::binary2Decimal << "1010"
                                         << "10" << qint64(10);
    QTest::newRow("hex2Binary 10") << &Conversion::hex2Binary << "10"
                                   << "10000" << qint64(16);
    QTest::newRow("binary2Hex 100000000") << &Conversion::binary2Hex << "100000000"
                                          << "100" << qint64(256);
    // The greatest qint64, 2^63 - 1, is 63 ones; no leading zero is written for the sign bit.
    QTest::newRow("decimal2Binary max")
        << &Conversion::decimal2Binary << "9223372036854775807" << QString(63, u'1') << max64;
    // Negative numbers are written as 64-bit two's complement, so -1 is sixteen F digits. The two
    // rows after this one read such patterns back: 8000000000000000 has the top bit alone, which
    // is -2^63.
    QTest::newRow("decimal2Hex -1") << &Conversion::decimal2Hex << "-1"
                                    << "FFFFFFFFFFFFFFFF" << qint64(-1);
    QTest::newRow("binary2Decimal 64 ones")
        << &Conversion::binary2Decimal << QString(64, u'1') << "-1" << qint64(-1);
    QTest::newRow("hex2Decimal min")
        << &Conversion::hex2Decimal << "8000000000000000"
        << "-9223372036854775808" << std::numeric_limits<qint64>::min();
    const Routine all[] = {&Conversion::decimal2Binary, &Conversion::decimal2Hex,
                           &Conversion::hex2Binary,     &Conversion::hex2Decimal,
                           &Conversion::binary2Decimal, &Conversion::binary2Hex};
    // Zero must give the single digit 0, not an empty string.
    for (std::size_t i = 0; i < std::size(all); ++i)
        QTest::addRow("zero, routine %d", int(i)) << all[i] << "0"
                                                  << "0" << qint64(0);
}

void TestConversion::convertsAndStores() {
    QFETCH(Routine, routine);
    QFETCH(QString, input);
    QFETCH(QString, result);
    QFETCH(qint64, value);

    // Without the reset, a routine that stored nothing could pass on what the row before left in
    // the fields.
    resetFields();
    QCOMPARE(routine(input, show_), result);
    QCOMPARE(userNum(), value);
    QCOMPARE(output(), result);
    QVERIFY(shown_.isEmpty());
}

void TestConversion::failureShowsOneBoxAndKeepsTheFields_data() {
    QTest::addColumn<Routine>("routine");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("messageStart");

    QTest::newRow("decimal past max") << &Conversion::decimal2Binary << "9223372036854775808"
                                      << "The number is too large";
    QTest::newRow("decimal empty") << &Conversion::decimal2Hex << ""
                                   << "The box holds no number";
    // Positions count from 1: in 102 the 2 is the third character.
    QTest::newRow("binary digit 2, to decimal") << &Conversion::binary2Decimal << "102"
                                                << "“2” at position 3";
    QTest::newRow("binary digit 2, to hex") << &Conversion::binary2Hex << "2"
                                            << "“2” at position 1";
    QTest::newRow("binary signed") << &Conversion::binary2Hex << "-1"
                                   << "A binary number takes no";
    QTest::newRow("hex letter G, to binary") << &Conversion::hex2Binary << "G"
                                             << "“G” at position 1";
    // 17 digits of 4 bits each are 68 bits, more than the 64 a value has.
    QTest::newRow("hex too long") << &Conversion::hex2Decimal << QString(17, u'F')
                                  << "A hexadecimal number holds at most 16";
    QTest::newRow("hex empty") << &Conversion::hex2Binary << ""
                               << "The box holds no number";
}

void TestConversion::failureShowsOneBoxAndKeepsTheFields() {
    QFETCH(Routine, routine);
    QFETCH(QString, input);
    QFETCH(QString, messageStart);

    // Stores known values first: 48879 is 11*4096 + 14*256 + 14*16 + 15, so BEEF. The failing call
    // must leave both in place, which fields still at their start could not show as clearly.
    Conversion::decimal2Hex("48879", show_);
    QCOMPARE(shown_.size(), 0);
    QCOMPARE(routine(input, show_), "Error");
    QCOMPARE(shown_.size(), 1);
    QVERIFY2(shown_.first().startsWith(messageStart), qPrintable(shown_.first()));
    QCOMPARE(userNum(), 48879);
    QCOMPARE(output(), "BEEF");
}

// No application object is created; the messages go to show_, so no widget is needed.
QTEST_APPLESS_MAIN(TestConversion)
#include "tst_conversion.moc"
