#include "window/form1.h"

#include "platform/designunits.h"
#include "platform/inputerror.h"
#include "platform/newline.h"
#include "platform/numbertext.h"
#include "platform/radiobutton.h"
#include "platform/textbox.h"
#include "qtfixes/accessible.h"
#include "resources/windowicon.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStringBuilder>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <map>

using platform::TextBox;

namespace {

const char* const tabIndexProperty = "tabIndex";

template <typename Control>
Control* createControl(QWidget* parent, const char* name, int tabIndex) {
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setProperty(tabIndexProperty, tabIndex);
    return control;
}

QRadioButton* createRadioButton(QWidget* parent, const char* name, const char* text, int tabIndex) {
    auto* button = createControl<platform::RadioButton>(parent, name, tabIndex);
    button->setText(QLatin1String(text));
    return button;
}

QGroupBox* createGroupBox(QWidget* parent, const char* name, const char* text, int tabIndex) {
    auto* group = createControl<QGroupBox>(parent, name, tabIndex);
    group->setTitle(QLatin1String(text));
    group->setFocusPolicy(Qt::NoFocus);
    return group;
}

// The group of directions, whose buttons the user checks: told as their group.
QGroupBox* createChoiceGroup(QWidget* parent, const char* name, int tabIndex) {
    auto* group = createControl<QGroupBox>(parent, name, tabIndex);
    qtfixes::tellAsChoiceGroup(group);
    group->setTitle(QStringLiteral("To..."));
    group->setFocusPolicy(Qt::NoFocus);
    return group;
}

QWidget* createPage(const char* name, int tabIndex) {
    auto* page = createControl<QWidget>(nullptr, name, tabIndex);
    page->setBackgroundRole(QPalette::Window);
    page->setAutoFillBackground(true);
    return page;
}

// Assistive clients tell a page by its tab's text, as a sighted user does.
void addPage(QTabWidget* tabs, QWidget* page, const char* title) {
    tabs->addTab(page, QLatin1String(title));
    page->setAccessibleName(QLatin1String(title));
}

TextBox* createTextBox(QWidget* parent, const char* name, int tabIndex,
                       const char* accessibleName) {
    auto* box = createControl<TextBox>(parent, name, tabIndex);
    box->setAccessibleName(QLatin1String(accessibleName));
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box instead of typing a tab character.
    box->setTabChangesFocus(true);
    box->setText(QString());
    return box;
}

const QPalette::ColorGroup colourGroups[] = {QPalette::Active, QPalette::Inactive,
                                             QPalette::Disabled};

// x to the power 2.4 for x in [0, 1], as x² times the fifth root of x², the root by Newton's
// method from above. std::pow would be the program's one call into libm's pow, whose code and
// tables add some 240 KiB to the memory the running program holds (glibc 2.36 and 2.41).
double toThePower2Point4(double x) {
    const double square = x * x;
    double root = 1; // no less than the fifth root of anything up to 1
    while (true) {
        const double next = (4 * root + square / (root * root * root * root)) / 5;
        if (next >= root)
            return square * root;
        root = next;
    }
}

// The relative luminance of a colour, as WCAG 2 defines it: 0 for black, 1 for white.
double luminance(const QColor& colour) {
    auto linear = [](float channel) {
        return channel <= 0.04045 ? channel / 12.92 : toThePower2Point4((channel + 0.055) / 1.055);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

// The WCAG 2 contrast ratio of two colours, from 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The history is drawn in the tooltip (Info) colours where they read, else in the text-area
// pair, else in the active group's readable pair: some themes ship pairs that do not read.
QPalette historyColours(const QPalette& theme) {
    struct Pair {
        QPalette::ColorGroup group;
        QPalette::ColorRole background;
        QPalette::ColorRole text;
    };
    auto reads = [&theme](const Pair& pair) {
        const double readable = 4.5; // WCAG 2 AA for normal text
        return contrast(theme.color(pair.group, pair.text),
                        theme.color(pair.group, pair.background)) >= readable;
    };
    QPalette colours = theme;
    for (auto group : colourGroups) {
        const Pair candidates[] = {
            {group, QPalette::ToolTipBase, QPalette::ToolTipText},
            {group, QPalette::Base, QPalette::Text},
            {QPalette::Active, QPalette::ToolTipBase, QPalette::ToolTipText},
            {QPalette::Active, QPalette::Base, QPalette::Text},
        };
        const auto chosen = std::find_if(std::begin(candidates), std::end(candidates), reads);
        const Pair pair = chosen != std::end(candidates) ? *chosen : candidates[1];
        colours.setBrush(group, QPalette::Base, theme.brush(pair.group, pair.background));
        colours.setBrush(group, QPalette::Text, theme.brush(pair.group, pair.text));
    }
    return colours;
}

// The disabled width indicators show a result the user must read: active colours, not faint.
QPalette readableWhenDisabled(const QPalette& theme) {
    QPalette colours = theme;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colourRole = QPalette::ColorRole(role);
        colours.setBrush(QPalette::Disabled, colourRole, theme.brush(QPalette::Active, colourRole));
    }
    return colours;
}

TextBox* createHistoryBox(QWidget* parent, const char* name, int tabIndex, QTextDocument* history) {
    auto* box = createTextBox(parent, name, tabIndex, "History");
    box->showSharedDocument(history);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setUpperCaseCharacterCasing(true);
    return box;
}

// The width indicator of each page, from 8 bits (0) to 64 bits (3).
std::size_t widthColumn(int bits) {
    return bits == 8 ? 0 : bits == 16 ? 1 : bits == 32 ? 2 : 3;
}

// The smallest width that holds the value: unsigned range for values >= 0, signed for negatives.
int bitWidthOf(qint64 value) {
    if (value < 0) {
        if (value >= std::numeric_limits<qint8>::min())
            return 8;
        if (value >= std::numeric_limits<qint16>::min())
            return 16;
        if (value >= std::numeric_limits<qint32>::min())
            return 32;
        return 64;
    }
    if (value < 256)
        return 8;
    if (value < 65536)
        return 16;
    if (value < 4294967296)
        return 32;
    return 64;
}

// A history line worded for a listener: Orca reads the arrow as "4 - characters>". Built by
// QStringBuilder, in one allocation.
QString resultSpoken(const QString& input, const QString& output, const QString& target) {
    return input % QLatin1String(" is ") % output % QLatin1String(" in ") % target.toLower();
}
QString noResultSpoken(const QString& input) {
    return QStringLiteral("No result for ") +
           (input.isEmpty() ? QStringLiteral("an empty input") : input);
}

// The focus order under a parent: by tab index, then creation; each container before its
// controls; a tab control by its tab strip.
void appendFocusOrder(QWidget* parent, QList<QWidget*>& order) {
    QList<QWidget*> children;
    if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
        for (int i = 0; i < tabs->count(); ++i)
            children << tabs->widget(i);
    } else {
        children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }
    children.removeIf([](QWidget* w) { return !w->property(tabIndexProperty).isValid(); });
    std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
        return a->property(tabIndexProperty).toInt() < b->property(tabIndexProperty).toInt();
    });
    for (QWidget* child : std::as_const(children)) {
        if (auto* tabs = qobject_cast<QTabWidget*>(child))
            order << static_cast<QWidget*>(tabs->tabBar());
        else if (child->focusPolicy() & Qt::TabFocus)
            order << child;
        appendFocusOrder(child, order);
    }
}

// A control and where the design puts it in its parent, in pixels.
struct Designed {
    QWidget* control;
    QRect rect;
};

// Qt 6.4 to 6.11 keep initStyleOption protected; a pointer to the member reaches it.
struct GroupBoxOption : QGroupBox {
    static QStyleOptionGroupBox of(const QGroupBox* group) {
        QStyleOptionGroupBox option;
        (group->*&GroupBoxOption::initStyleOption)(&option);
        return option;
    }
};

// The lowest pixel row of a group's caption, as its style places it.
int captionBottom(const QGroupBox* group) {
    const QStyleOptionGroupBox option = GroupBoxOption::of(group);
    return group->style()
        ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group)
        .bottom();
}

// Places controls as designed, each at least as large as its style needs (its size hint, as a
// radio button's indicator and label), and none left of or above `least`. Whatever grows pushes
// the columns right of it and the rows below it along, so rows keep one top, columns one left
// edge, and the gaps between them stay. Returns how far the right and bottom edges moved.
QSize placeGrown(std::initializer_list<Designed> controls, QPoint least) {
    std::map<int, int> rowHeights;
    for (const Designed& designed : controls) {
        int& height = rowHeights[designed.rect.top()];
        height = std::max({height, designed.rect.height(), designed.control->sizeHint().height()});
    }
    auto widthOf = [](const Designed& designed) {
        return std::max(designed.rect.width(), designed.control->sizeHint().width());
    };
    // How far each column (by its designed left edge) and each row (by its top) moves.
    std::map<int, int> columnShifts;
    std::map<int, int> rowShifts;
    for (const Designed& designed : controls) {
        columnShifts[designed.rect.left()] = 0;
        rowShifts[designed.rect.top()] = 0;
    }
    int shift = std::max(0, least.x() - columnShifts.begin()->first);
    for (auto& [left, columnShift] : columnShifts) {
        for (const Designed& before : controls)
            if (before.rect.left() < left)
                shift = std::max(shift, columnShifts[before.rect.left()] + widthOf(before) -
                                            before.rect.width());
        columnShift = shift;
    }
    shift = std::max(0, least.y() - rowShifts.begin()->first);
    for (auto& [top, rowShift] : rowShifts) {
        for (const Designed& above : controls)
            if (above.rect.top() < top)
                shift = std::max(shift, rowShifts[above.rect.top()] + rowHeights[above.rect.top()] -
                                            above.rect.height());
        rowShift = shift;
    }
    QSize growth;
    for (const Designed& designed : controls) {
        const QRect placed(designed.rect.topLeft() + QPoint(columnShifts[designed.rect.left()],
                                                            rowShifts[designed.rect.top()]),
                           QSize(widthOf(designed), rowHeights[designed.rect.top()]));
        designed.control->setGeometry(placed);
        growth = growth.expandedTo(
            {placed.right() - designed.rect.right(), placed.bottom() - designed.rect.bottom()});
    }
    return growth;
}
// One page's controls.
struct Page {
    QWidget* page;
    TextBox* history;
    QGroupBox* bitWidth;
    QGroupBox* to;
    TextBox* input;
};

// A group's buttons where the design puts them, grown as their style needs and kept below the
// caption; the group grows by as much as they do, and to hold its caption.
void placeGroup(QGroupBox* group, QSize designed, std::initializer_list<Designed> buttons,
                const platform::DesignUnits& units) {
    group->resize(designed);
    const QPoint least(units.x(1), captionBottom(group) + 1);
    const QSize growth = placeGrown(buttons, least);
    group->resize(
        (designed + QSize(growth.width(), growth.height())).expandedTo(group->minimumSizeHint()));
}

// The history on the left; on the right, one below the other and all as wide, the bit width, the
// direction and the input box. Whatever grows pushes the controls below it down, and the history
// reaches as low as the input box.
void placePage(const Page& page, const platform::DesignUnits& units) {
    const QRect history = units.rect(8, 8, 360, 225);
    const int left = units.x(376);
    const int width = std::max({units.x(192), page.bitWidth->width(), page.to->width(),
                                page.input->minimumSizeHint().width()});
    const int gap = units.y(8);
    page.bitWidth->setGeometry(left, units.y(8), width, page.bitWidth->height());
    const int toTop = std::max(units.y(96), page.bitWidth->geometry().bottom() + 1 + gap);
    page.to->setGeometry(left, toTop, width, page.to->height());
    const int inputTop = std::max(units.y(144), page.to->geometry().bottom() + 1 + gap);
    const QRect designedInput = units.rect(376, 144, 192, 88);
    page.input->setGeometry(
        left, inputTop, width,
        std::max(designedInput.height(), page.input->minimumSizeHint().height()));
    const int lower = page.input->geometry().bottom() - designedInput.bottom();
    page.history->setGeometry(history.adjusted(0, 0, 0, lower));
    // Each page's content reaches 568 × 233 units, plus 6 units to its right and 5 below.
    page.page->setMinimumSize(left + width + units.x(6),
                              page.history->geometry().bottom() + 1 + units.y(5));
}

// The newest line at the bottom, as a command leaves its own box: scrolled to its caret, which the
// history's growth keeps at the end. The scroll range can reach a line further (QPlainTextEdit,
// Qt 6.11), so the range's end is taken only where the caret is elsewhere.
void scrollToNewestLine(TextBox* box) {
    if (box->textCursor().atEnd())
        box->scrollToCaret();
    else
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

} // namespace

struct Form1::Direction {
    // One of the window's controls, by the member that holds it.
    template <typename Control> using Member = Control* Form1::*;

    Member<QRadioButton> button;
    int sourceRadix;
    Member<TextBox> input;
    QString (*routine)(const QString&, const Conversion::ReportInputError&);
    Member<TextBox> history;
};

Form1::Form1() {
    InitializeComponent();
}

void Form1::InitializeComponent() {
    createControls();
    placeControls();
    setTabOrder();
    setPageFocus();
    setWindowProperties();

    tabControl1->setCurrentIndex(0);
    followHistoryOnShownPage();
    connect(tabControl1, &QTabWidget::currentChanged, this, &Form1::followHistoryOnShownPage);
    connect(tabControl1, &QTabWidget::currentChanged, this,
            &Form1::tabControl1_SelectedIndexChanged);
    connect(tabControl1, &QTabWidget::currentChanged, this, &Form1::focusPageInput);
    connect(btnConvert, &QPushButton::clicked, this, &Form1::btnConvert_Click);
    addPageKeys();
}

// Creates the controls in the order of the window's tree, each parent before its children.
void Form1::createControls() {
    history = new QTextDocument(this);
    history->setDocumentLayout(new QPlainTextDocumentLayout(history));

    tabControl1 = createControl<QTabWidget>(this, "tabControl1", 7);

    tabDecimal = createPage("tabDecimal", 2);
    txtFromDecResult = createHistoryBox(tabDecimal, "txtFromDecResult", 10, history);
    groupBox4 = createChoiceGroup(tabDecimal, "groupBox4", 11);
    radioButtonFromDecToHex =
        createRadioButton(groupBox4, "radioButtonFromDecToHex", "Hexadecimal", 2);
    radioButtonFromDecToBin = createRadioButton(groupBox4, "radioButtonFromDecToBin", "Binary", 1);
    groupBoxFromDecBitWidth = createGroupBox(tabDecimal, "groupBoxFromDecBitWidth", "Bit Width", 9);
    radioButtonFromDec8Bit =
        createRadioButton(groupBoxFromDecBitWidth, "radioButtonFromDec8Bit", "Byte (8bit)", 3);
    radioButtonFromDec16Bit =
        createRadioButton(groupBoxFromDecBitWidth, "radioButtonFromDec16Bit", "Word (16bit)", 2);
    radioButtonFromDec32Bit =
        createRadioButton(groupBoxFromDecBitWidth, "radioButtonFromDec32Bit", "Dword (32bit)", 1);
    radioButtonFromDec64Bit =
        createRadioButton(groupBoxFromDecBitWidth, "radioButtonFromDec64Bit", "Qword (64bit)", 0);
    txtFromDecInput = createTextBox(tabDecimal, "txtFromDecInput", 8, "Decimal input");
    addPage(tabControl1, tabDecimal, "From Decimal");

    tabBinary = createPage("tabBinary", 0);
    txtFromBinInput = createTextBox(tabBinary, "txtFromBinInput", 17, "Binary input");
    txtFromBinResult = createHistoryBox(tabBinary, "txtFromBinResult", 15, history);
    groupBox3 = createChoiceGroup(tabBinary, "groupBox3", 16);
    radioButtonFromBinToHex =
        createRadioButton(groupBox3, "radioButtonFromBinToHex", "Hexadecimal", 2);
    radioButtonFromBinToDec = createRadioButton(groupBox3, "radioButtonFromBinToDec", "Decimal", 1);
    groupBoxFromBinBitWidth = createGroupBox(tabBinary, "groupBoxFromBinBitWidth", "Bit Width", 14);
    radioButtonFromBin8bit =
        createRadioButton(groupBoxFromBinBitWidth, "radioButtonFromBin8bit", "Byte (8bit)", 3);
    radioButtonFromBin16Bit =
        createRadioButton(groupBoxFromBinBitWidth, "radioButtonFromBin16Bit", "Word (16bit)", 2);
    radioButtonFromBin32bit =
        createRadioButton(groupBoxFromBinBitWidth, "radioButtonFromBin32bit", "Dword (32bit)", 1);
    radioButtonFromBin64bit =
        createRadioButton(groupBoxFromBinBitWidth, "radioButtonFromBin64bit", "Qword (64bit)", 0);
    addPage(tabControl1, tabBinary, "From Binary");

    tabHex = createPage("tabHex", 1);
    txtFromHexInput = createTextBox(tabHex, "txtFromHexInput", 17, "Hexadecimal input");
    txtFromHexInput->setUpperCaseCharacterCasing(true);
    txtFromHexResult = createHistoryBox(tabHex, "txtFromHexResult", 15, history);
    groupBox1 = createChoiceGroup(tabHex, "groupBox1", 16);
    radioButtonFromHexToDec = createRadioButton(groupBox1, "radioButtonFromHexToDec", "Decimal", 2);
    radioButtonFromHexToBin = createRadioButton(groupBox1, "radioButtonFromHexToBin", "Binary", 1);
    groupBoxFromHexBitWidth = createGroupBox(tabHex, "groupBoxFromHexBitWidth", "Bit Width", 14);
    radioButtonFromHex8bit =
        createRadioButton(groupBoxFromHexBitWidth, "radioButtonFromHex8bit", "Byte (8bit)", 3);
    radioButtonFromHex16bit =
        createRadioButton(groupBoxFromHexBitWidth, "radioButtonFromHex16bit", "Word (16bit)", 2);
    radioButtonFromHex32bit =
        createRadioButton(groupBoxFromHexBitWidth, "radioButtonFromHex32bit", "Dword (32bit)", 1);
    radioButtonFromHex64Bit =
        createRadioButton(groupBoxFromHexBitWidth, "radioButtonFromHex64Bit", "Qword (64bit)", 0);
    addPage(tabControl1, tabHex, "From Hexadecimal");

    btnConvert = createControl<QPushButton>(this, "btnConvert", 7);
    btnConvert->setText(QStringLiteral("Convert!"));

    // The user cannot change a width indicator; only the width check sets them.
    for (QGroupBox* bitWidth :
         {groupBoxFromDecBitWidth, groupBoxFromBinBitWidth, groupBoxFromHexBitWidth})
        bitWidth->setEnabled(false);
    // Setting the document above re-enabled undo; a history that is never edited needs none.
    history->setUndoRedoEnabled(false);
    applyColours();
}

// Colours set explicitly would keep an old theme's: a change of theme sets them anew.
void Form1::applyColours() {
    const QPalette theme = palette();
    const QPalette historyPalette = historyColours(theme);
    for (TextBox* result : {txtFromDecResult, txtFromBinResult, txtFromHexResult})
        result->setPalette(historyPalette);
    const QPalette bitWidths = readableWhenDisabled(theme);
    for (QGroupBox* bitWidth :
         {groupBoxFromDecBitWidth, groupBoxFromBinBitWidth, groupBoxFromHexBitWidth})
        bitWidth->setPalette(bitWidths);
}

void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    // The design units follow the font, and what each control needs of its style with them.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        placeControls();
}

// The user's font changed (KDE's settings do so through the platform theme): the window takes it,
// or the largest that fits the screen.
bool Form1::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ApplicationFontChange)
        refit();
    return handled;
}

// Fitted again, and placed on the screen again if it no longer fits there as it is.
void Form1::refit() {
    fitToScreen();
    const QScreen* shownOn = screen();
    if (shownOn && !shownOn->availableGeometry().contains(frameGeometry()))
        placeOnScreen(shownOn->availableGeometry());
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    connect(windowHandle(), &QWindow::windowStateChanged, this, &Form1::keepNormalState,
            Qt::UniqueConnection);
    connect(windowHandle(), &QWindow::screenChanged, this, &Form1::refit, Qt::UniqueConnection);
    // The platform may know the frame only now: the window shrinks if it does not fit with it.
    if (!fitsOnScreen())
        refit();
}

// The window has one size, and no state may change it. On Wayland a compositor may still ask for
// it maximised or full screen (Qt's own title bar offers it), and xdg-shell then says the
// configured size "must be obeyed by the client" (else invalid_surface_state): Qt 6.4 keeps the
// fixed size and Weston ends the program, Qt 6.8 to 6.11 stretch the window. The state is given up
// at once, on Wayland by mapping the window anew, the only way back xdg-shell allows. It stays
// while Qt's Wayland plugin lets a fixed-size window be maximised (so far every version).
void Form1::keepNormalState(Qt::WindowState state) {
    if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    windowHandle()->setWindowStates(Qt::WindowNoState);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        hide();
        show();
    }
}

// Where the design puts each control, in units, each grown where its style needs more room.
void Form1::placeControls() {
    // A style measures a control as it polished it: Breeze frames the text boxes only then.
    ensurePolished();
    const platform::DesignUnits units(font());
    using Table = std::initializer_list<Designed>;
    for (const auto& page : widthIndicators()) {
        placeGroup(static_cast<QGroupBox*>(page[0]->parentWidget()), units.size(192, 80),
                   Table{{page[3], units.rect(8, 16, 88, 16)},
                         {page[2], units.rect(96, 16, 88, 16)},
                         {page[1], units.rect(8, 48, 80, 16)},
                         {page[0], units.rect(96, 48, 72, 16)}},
                   units);
    }
    placeGroup(groupBox4, units.size(192, 40),
               Table{{radioButtonFromDecToBin, units.rect(8, 16, 56, 16)},
                     {radioButtonFromDecToHex, units.rect(72, 16, 88, 16)}},
               units);
    placeGroup(groupBox3, units.size(192, 40),
               Table{{radioButtonFromBinToDec, units.rect(8, 16, 64, 16)},
                     {radioButtonFromBinToHex, units.rect(88, 16, 88, 16)}},
               units);
    placeGroup(groupBox1, units.size(192, 40),
               Table{{radioButtonFromHexToDec, units.rect(8, 16, 64, 16)},
                     {radioButtonFromHexToBin, units.rect(88, 16, 56, 16)}},
               units);
    placePage({tabDecimal, txtFromDecResult, groupBoxFromDecBitWidth, groupBox4, txtFromDecInput},
              units);
    placePage({tabBinary, txtFromBinResult, groupBoxFromBinBitWidth, groupBox3, txtFromBinInput},
              units);
    placePage({tabHex, txtFromHexResult, groupBoxFromHexBitWidth, groupBox1, txtFromHexInput},
              units);
    placeTabsAndButton(units);
}

// The tab control as wide as designed, or as its pages and tabs need, and as tall as they need;
// "Convert!" 3 units below it, its right edge on the tab control's.
void Form1::placeTabsAndButton(const platform::DesignUnits& units) {
    const QSize tabsNeed = tabControl1->minimumSizeHint();
    const int tabsWidth =
        std::max({units.x(582), tabsNeed.width(), tabControl1->tabBar()->sizeHint().width()});
    tabControl1->setGeometry(0, 0, tabsWidth, tabsNeed.height());

    const QRect tabs = tabControl1->geometry();
    const QSize button = units.size(110, 24).expandedTo(btnConvert->sizeHint());
    btnConvert->setGeometry(tabs.right() + 1 - button.width(), tabs.bottom() + 1 + units.y(3),
                            button.width(), button.height());

    // The client area leaves 8 units right of the tab control and 1 unit below the button.
    setFixedSize(tabs.width() + units.x(8), btnConvert->geometry().bottom() + 1 + units.y(1));
}

// Only focusable controls are chained: chaining a container moves its children's chain too.
void Form1::setTabOrder() {
    QList<QWidget*> order;
    appendFocusOrder(this, order);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// A page takes the focus in its input, where the user types next; the window opens there.
void Form1::setPageFocus() {
    tabDecimal->setFocusProxy(txtFromDecInput);
    tabBinary->setFocusProxy(txtFromBinInput);
    tabHex->setFocusProxy(txtFromHexInput);
    tabDecimal->setFocus();
}

// Qt would give the new page's focus to its last focused control or its history box; the input
// takes it instead. Focus on the tab strip stays there.
void Form1::focusPageInput() {
    QWidget* page = tabControl1->currentWidget();
    if (page->isAncestorOf(QApplication::focusWidget()))
        page->setFocus(Qt::TabFocusReason);
}

// Ctrl+Tab and Ctrl+PgDn show the next page, Ctrl+Shift+Tab and Ctrl+PgUp the one before, from
// any control of the window. QTabWidget takes these keys only from the controls it holds, and
// Ctrl+PgDn and Ctrl+PgUp not at all (qtabwidget.cpp, Qt 6.4 to 6.11).
void Form1::addPageKeys() {
    const auto addPageKey = [this](const QKeySequence& keys, int step) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this, step] { showPageBeside(step); });
    };
    addPageKey(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    addPageKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    addPageKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
    addPageKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

// The page after (step 1) or before (step -1) the shown one, the last followed by the first. The
// focus goes to the new page's input, except on the tab strip, where it stays.
void Form1::showPageBeside(int step) {
    const int count = tabControl1->count();
    const bool onTabStrip = tabControl1->tabBar()->hasFocus();
    tabControl1->setCurrentIndex((tabControl1->currentIndex() + step + count) % count);
    if (!onTabStrip)
        tabControl1->currentWidget()->setFocus(Qt::TabFocusReason);
}

void Form1::setWindowProperties() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Convert!"));
    setWindowIcon(resources::windowIcon());
    // No maximise button; on Windows the dialog hint also drops the sizing border.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Qt keeps running without any screen; then there is nothing to fit or centre on.
    if (const QScreen* opensOn = screen()) {
        fitToScreen();
        placeOnScreen(opensOn->availableGeometry());
    }
    // Return and Enter click "Convert!" anywhere; a multi-line box would take them as a line break.
    qApp->installEventFilter(this);
}

// The frame as the platform knows it once the window is shown, else as tall a title bar as the
// style draws and its borders: enough to keep the title bar's buttons on the screen.
QMargins Form1::frameMargins() const {
    if (const QWindow* window = windowHandle(); window && !window->frameMargins().isNull())
        return window->frameMargins();
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return {border, titleBar + border, border, border};
}

bool Form1::fitsOnScreen() const {
    const QScreen* shownOn = screen();
    return !shownOn || shownOn->availableGeometry().size().expandedTo(
                           size().grownBy(frameMargins())) == shownOn->availableGeometry().size();
}

// At the user's font, unless the window is then larger than the screen's free area: then at the
// largest font, by whole pixels, at which it fits. The font set here goes to every control.
void Form1::fitToScreen() {
    setFont(QFont()); // the application's font, and so the user's
    if (fitsOnScreen())
        return;
    const QSize room = screen()->availableGeometry().size().shrunkBy(frameMargins());
    const QSize needed = size();
    QFont smaller = QApplication::font();
    const int userPixels = QFontInfo(smaller).pixelSize();
    const double ratio =
        std::min(double(room.width()) / needed.width(), double(room.height()) / needed.height());
    // A first guess in proportion, then a pixel at a time to the largest that fits.
    const int smallest = 6;
    int pixels = std::clamp(int(userPixels * ratio), smallest, userPixels - 1);
    auto tryPixels = [&](int size) {
        smaller.setPixelSize(size);
        setFont(smaller);
        return fitsOnScreen();
    };
    if (tryPixels(pixels)) {
        while (pixels + 1 < userPixels && tryPixels(pixels + 1))
            ++pixels;
        tryPixels(pixels);
    } else {
        while (pixels > smallest && !tryPixels(pixels - 1))
            --pixels;
    }
}

// Centred on the screen's free area; where the frame would then leave the area, the frame's
// top-left corner goes on the area, so its title bar stays in reach. move() places the frame's
// corner, setGeometry() the client's.
void Form1::placeOnScreen(const QRect& available) {
    const QMargins frame = frameMargins();
    const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available);
    if (available.contains(centred.marginsAdded(frame))) {
        setGeometry(centred);
        return;
    }
    const QRect centredFrame =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size().grownBy(frame), available);
    move(std::max(centredFrame.left(), available.left()),
         std::max(centredFrame.top(), available.top()));
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        describeNewestLine(watched);
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this ||
        (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return QWidget::eventFilter(watched, event);
    // A held-down Enter repeats; one press is one command.
    if (!key->isAutoRepeat())
        btnConvert->click();
    event->accept();
    return true;
}

// The direction buttons in the order they are tested, each with its page's radix, input box,
// routine and history box.
const Form1::Direction* Form1::checkedDirection() const {
    static const Direction directions[] = {
        {&Form1::radioButtonFromDecToBin, 10, &Form1::txtFromDecInput, &Conversion::decimal2Binary,
         &Form1::txtFromDecResult},
        {&Form1::radioButtonFromDecToHex, 10, &Form1::txtFromDecInput, &Conversion::decimal2Hex,
         &Form1::txtFromDecResult},
        {&Form1::radioButtonFromBinToDec, 2, &Form1::txtFromBinInput, &Conversion::binary2Decimal,
         &Form1::txtFromBinResult},
        {&Form1::radioButtonFromBinToHex, 2, &Form1::txtFromBinInput, &Conversion::binary2Hex,
         &Form1::txtFromBinResult},
        {&Form1::radioButtonFromHexToDec, 16, &Form1::txtFromHexInput, &Conversion::hex2Decimal,
         &Form1::txtFromHexResult},
        {&Form1::radioButtonFromHexToBin, 16, &Form1::txtFromHexInput, &Conversion::hex2Binary,
         &Form1::txtFromHexResult},
    };
    for (const Direction& direction : directions)
        if ((this->*direction.button)->isChecked())
            return &direction;
    return nullptr;
}

void Form1::btnConvert_Click() {
    // An open error box holds keys and clicks, not an assistive client's press.
    if (qtfixes::isHeldByModalBox(this))
        return;
    const Direction* direction = checkedDirection();
    if (!direction) {
        platform::reportInputError(QStringLiteral("Please select a conversion!"), this);
        return;
    }
    TextBox* source = this->*direction->history;
    const QString input = (this->*direction->input)->Text();
    const QRadioButton* widthBefore = shownWidth();
    const bool converts = !findBitWidth(input);
    if (converts) {
        bool failed = false;
        const QString output = direction->routine(input, [&](const QString& message) {
            failed = true;
            inputErrorBox()(message);
        });
        display(input, output, source);
        newestLine = {input, output, this->*direction->button, failed};
    }
    // The three boxes share the document: only the source box is brought to its end.
    focusBottom(source);
    if (converts)
        announceResult(widthBefore);
}

QString Form1::spokenNewestLine() const {
    if (!newestLine.direction)
        return {};
    return newestLine.failed
               ? noResultSpoken(newestLine.input)
               : resultSpoken(newestLine.input, newestLine.output, newestLine.direction->text());
}

// A history box taking the focus is described by its newest line: a screen reader says it with
// the box, where reading the whole history would take long. Set as the focus arrives, before Qt
// tells clients of it, so that a line added while the box has the focus is not said twice.
void Form1::describeNewestLine(QObject* focused) const {
    for (TextBox* box : {txtFromDecResult, txtFromBinResult, txtFromHexResult}) {
        if (focused != box)
            continue;
        if (const QString spoken = spokenNewestLine(); box->accessibleDescription() != spoken)
            box->setAccessibleDescription(spoken);
    }
}

// Tells screen readers the new line, then the width if it changed. Before Qt 6.8 Orca reads the
// line as the text by which the history's selection grew. Orca 48 reads no box that lacks the
// focus, so from Qt 6.8 the line is announced instead.
void Form1::announceResult(const QRadioButton* widthBefore) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (qtfixes::announcementsHeard())
        qtfixes::announce(this, spokenNewestLine());
#endif
    if (const QRadioButton* width = shownWidth(); width != widthBefore)
        qtfixes::announce(this,
                          groupBoxFromDecBitWidth->title() + QStringLiteral(": ") + width->text());
}

// The input-error box over this window, for the steps that read the input.
Conversion::ReportInputError Form1::inputErrorBox() {
    return [this](const QString& message) { platform::reportInputError(message, this); };
}

// QStringBuilder makes the line in one allocation, where each + would make a string of its own.
void Form1::display(const QString& input, const QString& output, TextBox* destination) {
    destination->appendText(input % QLatin1String(" ----> ") % output %
                            platform::Environment::NewLine);
}

void Form1::focusBottom(TextBox* txtBox) {
    txtBox->setHideSelection(true);
    txtBox->selectAllByProgram();
    txtBox->scrollToCaret();
}

// The radix of the first checked direction's page, decimal first.
int Form1::sourceRadix() const {
    return checkedDirection()->sourceRadix;
}

bool Form1::findBitWidth(const QString& input) {
    using namespace platform;
    qint64 value = 0;
    auto read = [&] { value = Convert::ToInt64(input, sourceRadix()); };
    // An empty box counts as 0 here; the conversion routine reports it.
    if (input.length() != 0 && !tryReading(read, inputErrorBox()))
        return true;
    showBitWidth(bitWidthOf(value));
    return false;
}

Form1::WidthIndicators Form1::widthIndicators() const {
    return {{{radioButtonFromDec8Bit, radioButtonFromDec16Bit, radioButtonFromDec32Bit,
              radioButtonFromDec64Bit},
             {radioButtonFromBin8bit, radioButtonFromBin16Bit, radioButtonFromBin32bit,
              radioButtonFromBin64bit},
             {radioButtonFromHex8bit, radioButtonFromHex16bit, radioButtonFromHex32bit,
              radioButtonFromHex64Bit}}};
}

// Clients never visit the disabled indicators: each group's description states the width.
void Form1::showBitWidth(int bits) {
    if (bits == shownBits)
        return;
    shownBits = bits;
    const std::size_t column = widthColumn(bits);
    for (const auto& page : widthIndicators()) {
        page[column]->setChecked(true);
        QWidget* group = page[column]->parentWidget();
        // Qt 6.4 to 6.8 tell a description change even for the same text (qwidget.cpp); 6.11
        // checks itself. The comparison can go with 6.8.
        if (group->accessibleDescription() != page[column]->text())
            group->setAccessibleDescription(page[column]->text());
    }
}

// The decimal page's checked width indicator; none before the first width check.
const QRadioButton* Form1::shownWidth() const {
    return shownBits ? widthIndicators()[0][widthColumn(shownBits)] : nullptr;
}

// Each command would otherwise lay out, and tell assistive clients of, all three boxes, two of
// them on hidden pages. A page that comes into view shows the history as it is now, its newest
// line at the bottom.
void Form1::followHistoryOnShownPage() {
    for (TextBox* box : {txtFromDecResult, txtFromBinResult, txtFromHexResult}) {
        const bool shown = box->parentWidget() == tabControl1->currentWidget();
        if (shown == box->isFollowingDocument())
            continue;
        box->setFollowingDocument(shown);
        if (shown)
            scrollToNewestLine(box);
    }
}

void Form1::tabControl1_SelectedIndexChanged() {
    for (QRadioButton* direction :
         {radioButtonFromDecToBin, radioButtonFromDecToHex, radioButtonFromBinToDec,
          radioButtonFromBinToHex, radioButtonFromHexToDec, radioButtonFromHexToBin})
        platform::setChecked(direction, false);
}
