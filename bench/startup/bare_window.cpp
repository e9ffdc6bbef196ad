// bare_window: the floor for the start-up and history benchmarks. The converter's 35 controls, of
// the same kinds, texts and places, in a window of the same fixed size, without any of the
// program's own work (icon, shared history, event filter, focus order, palettes, signals,
// conversion).

#include "bench/startup/bare_window.h"
#include "platform/designunits.h"

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>
#include <utility>

namespace {

// Builds the window from the inside out: the table of pages drives a loop that fills each tab,
// then the tab widget is measured, the button is placed from its rectangle and the window is sized
// around both. There are no layouts, so each size must be known before the step that uses it.
// Positions pass through one DesignUnits object, and the small helpers take rectangles it has
// already converted. Qt's parent links own the controls; the caller holds only the window and two
// pointers into its first page.
struct Radio {
    const char* text;
    int left, width;
};

struct Page {
    const char* title;
    // Left and width are design units inside the "To..." box; top and height are 16 for both
    // buttons.
    Radio to[2];
};

QPlainTextEdit* addTextBox(QWidget* parent, const QRect& geometry) {
    auto* box = new QPlainTextEdit(parent);
    // As in the converter: both bars are painted.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setGeometry(geometry);
    return box;
}

QGroupBox* addGroupBox(QWidget* parent, const char* title, const QRect& geometry) {
    auto* group = new QGroupBox(QLatin1String(title), parent);
    group->setGeometry(geometry);
    return group;
}

void addRadioButton(QWidget* parent, const char* text, const QRect& geometry) {
    auto* button = new QRadioButton(QLatin1String(text), parent);
    button->setGeometry(geometry);
}

} // namespace

BareWindow createBareWindow() {
    const platform::DesignUnits units;

    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Bare"));
    auto* tabs = new QTabWidget(window.get());

    const Page pages[] = {
        {"From Decimal", {{"Binary", 8, 56}, {"Hexadecimal", 72, 88}}},
        {"From Binary", {{"Decimal", 8, 64}, {"Hexadecimal", 88, 88}}},
        {"From Hexadecimal", {{"Decimal", 8, 64}, {"Binary", 88, 56}}},
    };
    QPlainTextEdit* firstHistory = nullptr;
    QPlainTextEdit* firstInput = nullptr;
    for (const Page& page : pages) {
        auto* content = new QWidget;
        // The children are placed by hand and give the page no size of its own, so this minimum is
        // what the tab widget's size hint has to go on. The boxes end at 376 + 192 = 568 across
        // and 8 + 225 = 233 down; the rest is margin.
        content->setMinimumSize(units.x(568 + 6), units.y(233 + 5));
        QPlainTextEdit* history = addTextBox(content, units.rect(8, 8, 360, 225));
        QGroupBox* bitWidth = addGroupBox(content, "Bit Width", units.rect(376, 8, 192, 80));
        addRadioButton(bitWidth, "Qword (64bit)", units.rect(8, 16, 88, 16));
        addRadioButton(bitWidth, "Dword (32bit)", units.rect(96, 16, 88, 16));
        addRadioButton(bitWidth, "Word (16bit)", units.rect(8, 48, 80, 16));
        addRadioButton(bitWidth, "Byte (8bit)", units.rect(96, 48, 72, 16));
        // Disabling the group disables its four radio buttons too.
        bitWidth->setEnabled(false);
        QGroupBox* to = addGroupBox(content, "To...", units.rect(376, 96, 192, 40));
        for (const Radio& radio : page.to)
            addRadioButton(to, radio.text, units.rect(radio.left, 16, radio.width, 16));
        QPlainTextEdit* input = addTextBox(content, units.rect(376, 144, 192, 88));
        tabs->addTab(content, QLatin1String(page.title));
        if (!firstHistory) {
            firstHistory = history;
            firstInput = input;
        }
    }

    // Asked only after every page is added, since the hint covers pages and tab bar together.
    const QSize tabsNeed = tabs->minimumSizeHint();
    tabs->setGeometry(0, 0, std::max(units.x(582), tabsNeed.width()), tabsNeed.height());
    auto* button = new QPushButton(QStringLiteral("Convert!"), window.get());
    const QRect tabArea = tabs->geometry();
    const int buttonWidth = units.x(110);
    // QRect's right() and bottom() are the last pixels inside, hence each + 1. At one pixel per
    // unit, a tab area 582 wide has right() 581, so the button starts at 472 and ends flush with
    // it.
    button->setGeometry(tabArea.right() + 1 - buttonWidth, tabArea.bottom() + 1 + units.y(3),
                        buttonWidth, units.y(24));
    window->setFixedSize(tabArea.width() + units.x(8),
                         button->geometry().bottom() + 1 + units.y(1));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen));
    // Both text boxes are descendants of the window, so these pointers dangle once it is
    // destroyed.
    return {std::move(window), firstHistory, firstInput};
}
