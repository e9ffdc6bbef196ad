// window: Form1, the converter's window: its controls, the Convert command, the width check and
// the reaction to a change of page.
#pragma once

#include "conversion/conversion.h"

#include <QWidget>

#include <array>

// Forward declarations are enough here because the header only holds pointers to these types. A
// source file that calls their methods must include the Qt headers itself.
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextDocument;

namespace platform {
class DesignUnits;
class TextBox;
} // namespace platform

class Form1 : public QWidget {
    Q_OBJECT

public:
    Form1();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Direction;
    // Each page's width indicators, 8 to 64 bits; the pages in the order decimal, binary, hex.
    using WidthIndicators = std::array<std::array<QRadioButton*, 4>, 3>;

    void InitializeComponent();
    void createControls();
    void placeControls();
    void placeTabsAndButton(const platform::DesignUnits& units);
    void setTabOrder();
    void setPageFocus();
    void setWindowProperties();
    QMargins frameMargins() const;
    bool fitsOnScreen() const;
    void fitToScreen();
    void refit();
    void placeOnScreen(const QRect& available);
    void applyColours();
    void keepNormalState(Qt::WindowState state);

    void btnConvert_Click();
    void followHistoryOnShownPage();
    void tabControl1_SelectedIndexChanged();
    void focusPageInput();
    void addPageKeys();
    void showPageBeside(int step);
    void display(const QString& input, const QString& output, platform::TextBox* destination);
    void focusBottom(platform::TextBox* txtBox);
    bool findBitWidth(const QString& input);
    Conversion::ReportInputError inputErrorBox();

    const Direction* checkedDirection() const;
    int sourceRadix() const;
    WidthIndicators widthIndicators() const;
    void showBitWidth(int bits);
    const QRadioButton* shownWidth() const;
    void announceResult(const QRadioButton* widthBefore);
    QString spokenNewestLine() const;
    void describeNewestLine(QObject* focused) const;

    // The control pointers start null, so nothing may use one before it is created. They are raw
    // pointers, and a widget with a Qt parent is deleted by that parent.
    QTabWidget* tabControl1 = nullptr;
    QWidget* tabBinary = nullptr;
    QWidget* tabHex = nullptr;
    QGroupBox* groupBox4 = nullptr;
    QGroupBox* groupBox1 = nullptr;
    QGroupBox* groupBox3 = nullptr;
    QRadioButton* radioButtonFromDecToHex = nullptr;
    QRadioButton* radioButtonFromDecToBin = nullptr;
    QPushButton* btnConvert = nullptr;
    platform::TextBox* txtFromDecResult = nullptr;
    platform::TextBox* txtFromDecInput = nullptr;
    platform::TextBox* txtFromBinInput = nullptr;
    platform::TextBox* txtFromBinResult = nullptr;
    QRadioButton* radioButtonFromBinToHex = nullptr;
    QRadioButton* radioButtonFromBinToDec = nullptr;
    platform::TextBox* txtFromHexInput = nullptr;
    platform::TextBox* txtFromHexResult = nullptr;
    QRadioButton* radioButtonFromHexToDec = nullptr;
    QRadioButton* radioButtonFromHexToBin = nullptr;
    QGroupBox* groupBoxFromDecBitWidth = nullptr;
    QGroupBox* groupBoxFromBinBitWidth = nullptr;
    QGroupBox* groupBoxFromHexBitWidth = nullptr;
    QRadioButton* radioButtonFromDec8Bit = nullptr;
    QRadioButton* radioButtonFromDec16Bit = nullptr;
    QRadioButton* radioButtonFromDec32Bit = nullptr;
    QRadioButton* radioButtonFromDec64Bit = nullptr;
    QRadioButton* radioButtonFromBin8bit = nullptr;
    QRadioButton* radioButtonFromBin16Bit = nullptr;
    QRadioButton* radioButtonFromBin32bit = nullptr;
    QRadioButton* radioButtonFromBin64bit = nullptr;
    QRadioButton* radioButtonFromHex8bit = nullptr;
    QRadioButton* radioButtonFromHex16bit = nullptr;
    QRadioButton* radioButtonFromHex32bit = nullptr;
    QRadioButton* radioButtonFromHex64Bit = nullptr;
    QWidget* tabDecimal = nullptr;

    // The one history that all three history boxes show: a line added once is in all three.
    QTextDocument* history = nullptr;
    // The history's newest line, kept in its parts: it is worded for a listener only when one may
    // hear it (spokenNewestLine). No direction before the first conversion.
    struct NewestLine {
        QString input;
        QString output;
        const QRadioButton* direction = nullptr;
        bool failed = false;
    } newestLine;
    // The width the indicators show, in bits; 0 before the first width check, which alone sets
    // them. Each command reads it, and sets the indicators only when it changes.
    int shownBits = 0;
};
