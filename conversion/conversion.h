// conversion: the six routines that turn a number's text in one notation into its text in another.
#pragma once

#include <QString>

class Conversion {
public:
    Conversion() = default;

    static QString decimal2Binary(const QString& text);
    static QString decimal2Hex(const QString& text);
    static QString hex2Binary(const QString& text);
    static QString hex2Decimal(const QString& text);
    static QString binary2Decimal(const QString& text);
    static QString binary2Hex(const QString& text);

private:
    friend class TestConversion;

    template <qint64 (*Read)(QStringView), int OutputRadix>
    static QString convert(const QString& text);

    // What the last successful call read and returned. A failed call leaves both as they were.
    static qint64 userNum;
    static QString output;
};
