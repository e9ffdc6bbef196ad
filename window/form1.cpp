#include "window/form1.h"

#include "platform/designunits.h"
#include "platform/inputerror.h"
#include "platform/newline.h"
#include "platform/numbertext.h"
#include "platform/radiobutton.h"
#include "platform/textbox.h"
#include "qtfixes/accessible.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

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

// The relative luminance of a colour, as WCAG 2 defines it: 0 for black, 1 for white.
double luminance(const QColor& colour) {
    auto linear = [](float channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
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
    box->setDocument(history);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setUpperCaseCharacterCasing(true);
    return box;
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

// A history line worded for a listener: Orca reads the arrow as "4 - characters>".
QString resultSpoken(const QString& input, const QString& output, const QString& target) {
    return QStringLiteral("%1 is %2 in %3").arg(input, output, target.toLower());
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
    for (TextBox* result : {txtFromDecResult, txtFromBinResult, txtFromHexResult})
        result->setPalette(historyColours(theme));
    for (QGroupBox* bitWidth :
         {groupBoxFromDecBitWidth, groupBoxFromBinBitWidth, groupBoxFromHexBitWidth})
        bitWidth->setPalette(readableWhenDisabled(theme));
}

void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    connect(windowHandle(), &QWindow::windowStateChanged, this, &Form1::keepNormalState,
            Qt::UniqueConnection);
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

void Form1::placeControls() {
    const platform::DesignUnits units;

    // Each page's content reaches 568 × 233 units, plus 6 units to its right and 5 below.
    for (QWidget* page : {tabDecimal, tabBinary, tabHex})
        page->setMinimumSize(units.size(568 + 6, 233 + 5));
    for (TextBox* result : {txtFromDecResult, txtFromBinResult, txtFromHexResult})
        result->setGeometry(units.rect(8, 8, 360, 225));
    for (TextBox* input : {txtFromDecInput, txtFromBinInput, txtFromHexInput})
        input->setGeometry(units.rect(376, 144, 192, 88));
    for (QGroupBox* to : {groupBox4, groupBox3, groupBox1})
        to->setGeometry(units.rect(376, 96, 192, 40));
    for (QGroupBox* bitWidth :
         {groupBoxFromDecBitWidth, groupBoxFromBinBitWidth, groupBoxFromHexBitWidth})
        bitWidth->setGeometry(units.rect(376, 8, 192, 80));

    radioButtonFromDecToHex->setGeometry(units.rect(72, 16, 88, 16));
    radioButtonFromDecToBin->setGeometry(units.rect(8, 16, 56, 16));
    radioButtonFromBinToHex->setGeometry(units.rect(88, 16, 88, 16));
    radioButtonFromBinToDec->setGeometry(units.rect(8, 16, 64, 16));
    radioButtonFromHexToDec->setGeometry(units.rect(8, 16, 64, 16));
    radioButtonFromHexToBin->setGeometry(units.rect(88, 16, 56, 16));

    for (const auto& page : widthIndicators()) {
        page[0]->setGeometry(units.rect(96, 48, 72, 16));
        page[1]->setGeometry(units.rect(8, 48, 80, 16));
        page[2]->setGeometry(units.rect(96, 16, 88, 16));
        page[3]->setGeometry(units.rect(8, 16, 88, 16));
    }

    // The tab control is as wide as designed and as tall as its tab strip and pages need.
    const QSize tabsNeed = tabControl1->minimumSizeHint();
    tabControl1->setGeometry(0, 0, std::max(units.x(582), tabsNeed.width()), tabsNeed.height());

    // "Convert!" sits 3 units below the tab control, its right edge on the tab control's.
    const QRect tabs = tabControl1->geometry();
    const QSize button = units.size(110, 24);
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
    // The .ico's two images as PNGs: decoding the .ico would cost a plugin and some hundred KiB.
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/radix-convert-16.png"));
    icon.addFile(QStringLiteral(":/icons/radix-convert-32.png"));
    setWindowIcon(icon);
    // No maximise button; on Windows the dialog hint also drops the sizing border.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Qt keeps running without any screen; then there is nothing to centre on.
    if (const QScreen* opensOn = screen())
        placeOnScreen(opensOn->availableGeometry());
    // Return and Enter click "Convert!" anywhere; a multi-line box would take them as a line break.
    qApp->installEventFilter(this);
}

// Centred on the screen's free area; a larger window keeps its top-left corner on the area, so
// its title bar stays in reach. move() places the frame's corner, setGeometry() the client's.
void Form1::placeOnScreen(const QRect& available) {
    const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available);
    if (centred.left() >= available.left() && centred.top() >= available.top()) {
        setGeometry(centred);
        return;
    }
    move(std::max(centred.left(), available.left()), std::max(centred.top(), available.top()));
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
    QString spoken;
    if (!findBitWidth(input)) {
        bool failed = false;
        const QString output = direction->routine(input, [&](const QString& message) {
            failed = true;
            inputErrorBox()(message);
        });
        display(input, output, source);
        spoken = failed ? noResultSpoken(input)
                        : resultSpoken(input, output, (this->*direction->button)->text());
    }
    // The three boxes share the document: only the source box is brought to its end.
    focusBottom(source);
    if (!spoken.isEmpty()) {
        newestLineSpoken = spoken;
        announceResult(spoken, widthBefore);
    }
}

// A history box taking the focus is described by its newest line: a screen reader says it with
// the box, where reading the whole history would take long. Set as the focus arrives, before Qt
// tells clients of it, so that a line added while the box has the focus is not said twice.
void Form1::describeNewestLine(QObject* focused) const {
    for (TextBox* box : {txtFromDecResult, txtFromBinResult, txtFromHexResult})
        if (focused == box && box->accessibleDescription() != newestLineSpoken)
            box->setAccessibleDescription(newestLineSpoken);
}

// Tells screen readers the new line, then the width if it changed. Before Qt 6.8 Orca reads the
// line as the text by which the history's selection grew. Orca 48 reads no box that lacks the
// focus, so from Qt 6.8 the line is announced instead.
void Form1::announceResult(const QString& spoken, const QRadioButton* widthBefore) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    qtfixes::announce(this, spoken);
#else
    Q_UNUSED(spoken)
#endif
    if (const QRadioButton* width = shownWidth(); width != widthBefore)
        qtfixes::announce(this,
                          groupBoxFromDecBitWidth->title() + QStringLiteral(": ") + width->text());
}

// The input-error box over this window, for the steps that read the input.
Conversion::ReportInputError Form1::inputErrorBox() {
    return [this](const QString& message) { platform::reportInputError(message, this); };
}

void Form1::display(const QString& input, const QString& output, TextBox* destination) {
    destination->appendText(input + QStringLiteral(" ----> ") + output +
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
    const std::size_t column = bits == 8 ? 0 : bits == 16 ? 1 : bits == 32 ? 2 : 3;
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
    const WidthIndicators indicators = widthIndicators();
    for (const QRadioButton* indicator : indicators[0])
        if (indicator->isChecked())
            return indicator;
    return nullptr;
}

void Form1::tabControl1_SelectedIndexChanged() {
    for (QRadioButton* direction :
         {radioButtonFromDecToBin, radioButtonFromDecToHex, radioButtonFromBinToDec,
          radioButtonFromBinToHex, radioButtonFromHexToDec, radioButtonFromHexToBin})
        platform::setChecked(direction, false);
}
