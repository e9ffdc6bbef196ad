// conversion: the six routines that turn a number's text in one notation into its text in another.
#pragma once

#include <QString>

#include <functional>

class Conversion {
public:
    // Shows the user a failure's message and returns once it has been seen. The window passes
    // its input-error box; the routines themselves know nothing of windows.
    using ReportInputError = std::function<void(const QString& message)>;

    Conversion() = default;

    static QString decimal2Binary(const QString& text, const ReportInputError& reportInputError);
    static QString decimal2Hex(const QString& text, const ReportInputError& reportInputError);
    static QString hex2Binary(const QString& text, const ReportInputError& reportInputError);
    static QString hex2Decimal(const QString& text, const ReportInputError& reportInputError);
    static QString binary2Decimal(const QString& text, const ReportInputError& reportInputError);
    static QString binary2Hex(const QString& text, const ReportInputError& reportInputError);

private:
    friend class TestConversion;

    template <qint64 (*Read)(QStringView), int OutputRadix>
    static QString convert(const QString& text, const ReportInputError& reportInputError);

    // What the last successful call read and returned. A failed call leaves both as they were.
    static qint64 userNum;
    static QString output;
};
