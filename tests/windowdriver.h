// What the window tests know of the window: its controls by name, page by page, and a command
// given as a user gives it.
#pragma once

#include "platform/textbox.h"

#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTabWidget>

#include <array>

namespace driver {

// One page: its input and history boxes, its two direction buttons, its width indicators from
// 8 to 64 bits, and the radix it reads.
struct Page {
    const char* input;
    const char* history;
    std::array<const char*, 2> directions;
    std::array<const char*, 4> indicators;
    int radix;
};

// The pages in the order of their tabs.
inline constexpr std::array<Page, 3> pages = {{
    {"txtFromDecInput",
     "txtFromDecResult",
     {"radioButtonFromDecToBin", "radioButtonFromDecToHex"},
     {"radioButtonFromDec8Bit", "radioButtonFromDec16Bit", "radioButtonFromDec32Bit",
      "radioButtonFromDec64Bit"},
     10},
    {"txtFromBinInput",
     "txtFromBinResult",
     {"radioButtonFromBinToDec", "radioButtonFromBinToHex"},
     {"radioButtonFromBin8bit", "radioButtonFromBin16Bit", "radioButtonFromBin32bit",
      "radioButtonFromBin64bit"},
     2},
    {"txtFromHexInput",
     "txtFromHexResult",
     {"radioButtonFromHexToDec", "radioButtonFromHexToBin"},
     {"radioButtonFromHex8bit", "radioButtonFromHex16bit", "radioButtonFromHex32bit",
      "radioButtonFromHex64Bit"},
     16},
}};

// The index of the page that holds the direction button; a test cannot go on without one.
inline int pageOf(const QString& direction) {
    for (int page = 0; page < int(pages.size()); ++page)
        for (const char* name : pages[page].directions)
            if (direction == QLatin1String(name))
                return page;
    qFatal("no direction button %s", qPrintable(direction));
}

// The window's control of that name and kind; a test cannot go on without it.
template <typename Control = QWidget> Control* control(const QWidget& window, const QString& name) {
    auto* found = window.findChild<Control*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// A command as a user gives it: the direction's page shown, the direction checked, the number in
// the page's input box, and "Convert!" pressed.
inline void convert(const QWidget& window, const QString& direction, const QString& input) {
    const int page = pageOf(direction);
    control<QTabWidget>(window, QStringLiteral("tabControl1"))->setCurrentIndex(page);
    control<QRadioButton>(window, direction)->setChecked(true);
    control<platform::TextBox>(window, QLatin1String(pages[page].input))->setText(input);
    control<QPushButton>(window, QStringLiteral("btnConvert"))->click();
}

} // namespace driver
