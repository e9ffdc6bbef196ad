// The window's colours as painted under the style's theme, a dark one and every qt6ct scheme:
// the history reads, both input boxes look alike, and a hidden selection never shows.
#include "platform/textbox.h"
#include "qtfixes/windowstyle.h"
#include "styleanimation.h"
#include "wcag.h"
#include "window/form1.h"
#include "windowdriver.h"

#include <QApplication>
#include <QDir>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>

#include <cmath>

using platform::TextBox;

namespace {

const char* const schemeFolder = "/usr/share/qt6ct/colors";

using wcag::contrast;

// The roles every Qt 6 has, up to PlaceholderText; Qt 6.6 added Accent after them.
constexpr int kQt6BaseRoles = QPalette::PlaceholderText + 1;

// A qt6ct scheme: per colour group, one colour per QPalette::ColorRole in order. A scheme from
// before Qt 6.6 has no Accent: it takes Highlight, as Qt does for an unset Accent.
QPalette readScheme(const QString& path) {
    const QSettings scheme(path, QSettings::IniFormat);
    QPalette palette;
    const std::pair<const char*, QPalette::ColorGroup> groups[] = {
        {"ColorScheme/active_colors", QPalette::Active},
        {"ColorScheme/inactive_colors", QPalette::Inactive},
        {"ColorScheme/disabled_colors", QPalette::Disabled}};
    for (const auto& [key, group] : groups) {
        // The INI reader splits an unquoted comma-separated value into a list, so each entry is
        // one role's colour. A key that is absent gives an empty list and ends in the qFatal
        // below.
        const QStringList colours = scheme.value(QLatin1String(key)).toStringList();
        if (colours.size() < kQt6BaseRoles)
            qFatal("%s: %s has %lld colours, not at least %d", qPrintable(path), key,
                   static_cast<long long>(colours.size()), kQt6BaseRoles);
        // Before Qt 6.6 there are 21 roles, so a list of 22 colours is cut to 21 and the loop
        // stays within them.
        const int listed = std::min(int(colours.size()), int(QPalette::NColorRoles));
        for (int role = 0; role < listed; ++role)
            palette.setColor(group, QPalette::ColorRole(role), QColor(colours[role].trimmed()));
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        // Accent is role 21, so the loop sets it only from a list of 22 or more. With 21 colours
        // `listed` is 21 and the group's own Highlight is taken.
        if (listed <= QPalette::Accent)
            palette.setColor(group, QPalette::Accent, palette.color(group, QPalette::Highlight));
#endif
    }
    return palette;
}

// A dark theme with a tooltip pair that does not read (white on white), as some themes ship.
QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::ToolTipBase, Qt::white);
    dark.setColor(QPalette::ToolTipText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, QColor(35, 35, 35));
    // setColor without a group writes all three colour groups, so the two Disabled colours must
    // come after the general Text and WindowText, which would overwrite them.
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    return dark;
}

// A theme whose inactive window has colours of its own.
QPalette inactiveTinted(QPalette palette) {
    // Only the Inactive group changes, so a box that still paints its active colours in an
    // inactive window can be told from one that follows the theme.
    palette.setColor(QPalette::Inactive, QPalette::Base, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::Inactive, QPalette::Text, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Inactive, QPalette::ToolTipBase, QColor(0xe8, 0xe8, 0xc8));
    palette.setColor(QPalette::Inactive, QPalette::ToolTipText, QColor(0x30, 0x30, 0x30));
    return palette;
}

// Counts exact pixel values: a flat background gathers on one value, while smoothed text spreads
// over many shades. Of equal counts the lowest value wins. The image must hold at least one pixel.
QColor commonest(const QImage& image) {
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    return QColor(std::max_element(counts.begin(), counts.end()).key());
}

// The pixel of the image that stands out most from the background: the colour of its text.
QColor standsOutMost(const QImage& image, const QColor& background) {
    // The search starts from the background, so an image of one colour returns that colour, at
    // 1:1. Smoothed glyph edges blend text and background, so the strongest pixel comes nearest to
    // the true text colour.
    QColor found = background;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (contrast(image.pixelColor(x, y), background) > contrast(found, background))
                found = image.pixelColor(x, y);
    return found;
}

// A box as painted: its text area, the colour most of it has, and its text's colour.
struct Painted {
    explicit Painted(TextBox* box)
        // The whole box: windows11 paints the background in the frame, the text area transparent.
        : image(box->grab(box->viewport()->geometry()).toImage()) {
        background = commonest(image);
        // With a margin of 4 and a font height of 17 the top 21 rows are searched. The height is
        // limited to the image's, as copy() fills rows beyond it with zero pixels, which could
        // pass for dark text.
        const int firstLine = int(box->document()->documentMargin()) + box->fontMetrics().height();
        text = standsOutMost(image.copy(0, 0, image.width(), std::min(firstLine, image.height())),
                             background);
    }
    double ratio() const {
        return contrast(text, background);
    }

    QImage image;
    QColor background;
    QColor text;
};

} // namespace

// Qt Test runs a test slot once per row of its _data twin and calls cleanup after each row, also
// after a failed one. Cleanup puts back the palette but not the style, so a test that changes the
// style must restore it itself.
class TestColours : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void historyReadsAndInputBoxesMatch_data();
    void historyReadsAndInputBoxesMatch();
    void hiddenSelectionNeverShows_data();
    void hiddenSelectionNeverShows();
    void followsAThemeChange_data();
    void followsAThemeChange();
    void bitWidthReads_data();
    void bitWidthReads();
    void shownSelectionFollowsAThemeChange_data();
    void shownSelectionFollowsAThemeChange();
    void windowsStylesShowTheWindow_data();
    void windowsStylesShowTheWindow();

private:
    void addThemeRows();
    // A shown, active window with one history line, selected as a command leaves it.
    std::unique_ptr<Form1> convertedWindow() const;
    static std::pair<QRadioButton*, QRadioButton*> convertAWord(Form1& window);
    static TextBox* box(Form1& window, const char* name) {
        return driver::control<TextBox>(window, QLatin1String(name));
    }

    QPalette stylePalette_;
};

// The style is set before the palette is read, because a new style can bring a new application
// palette.
void TestColours::initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    stylePalette_ = QApplication::palette();
    // Without a scheme file the theme tests would still run, on the three built-in rows alone, so
    // a missing package is made a failure here.
    QVERIFY2(!QDir(QLatin1String(schemeFolder)).entryList({"*.conf"}).isEmpty(),
             "no colour schemes: install the qt6ct package");
}

void TestColours::cleanup() {
    QApplication::setPalette(stylePalette_);
}

// Fills the "theme" column for the five _data slots that call it. They run after initTestCase, so
// stylePalette_ is already set. A file airy.conf would give the row tag "qt6ct airy".
void TestColours::addThemeRows() {
    QTest::addColumn<QPalette>("theme");
    QTest::newRow("Fusion default") << stylePalette_;
    QTest::newRow("dark") << darkPalette();
    QTest::newRow("own inactive colours") << inactiveTinted(stylePalette_);
    const QDir folder{QLatin1String(schemeFolder)};
    for (const QString& file : folder.entryList({"*.conf"}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable("qt6ct " + QFileInfo(file).baseName()))
            << readScheme(folder.filePath(file));
}

std::unique_ptr<Form1> TestColours::convertedWindow() const {
    auto window = std::make_unique<Form1>();
    window->show();
    window->activateWindow();
    // The colour group a widget paints in depends on its window being active. QVERIFY ends in a
    // bare return, which a function returning a value can't use; hence qFatal, which ends the
    // whole run.
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    box(*window, "txtFromDecInput")->setFocus();
    driver::convert(*window, QStringLiteral("radioButtonFromDecToBin"), QStringLiteral("255"));
    return window;
}

// Converts 300, a Word: the checked width indicator and an unchecked one beside it.
std::pair<QRadioButton*, QRadioButton*> TestColours::convertAWord(Form1& window) {
    // 300 is 100101100 in binary, nine digits and so one too many for 8 bits. Indicator 1 is the
    // one that should be checked; indicator 0 stays unchecked and shows how the same spot looks
    // without a mark.
    driver::convert(window, QStringLiteral("radioButtonFromDecToBin"), QStringLiteral("300"));
    const driver::Page& decimal = driver::pages[0];
    return {driver::control<QRadioButton>(window, QLatin1String(decimal.indicators[1])),
            driver::control<QRadioButton>(window, QLatin1String(decimal.indicators[0]))};
}

void TestColours::historyReadsAndInputBoxesMatch_data() {
    addThemeRows();
}

void TestColours::historyReadsAndInputBoxesMatch() {
    QFETCH(QPalette, theme);
    QApplication::setPalette(theme);
    const auto window = convertedWindow();
    TextBox* history = box(*window, "txtFromDecResult");
    QCOMPARE(history->Text(), QStringLiteral("255 ----> 11111111\n"));

    auto* pages = window->findChild<QTabWidget*>();
    // A box on a hidden page is painted in the active colours: each is measured on its page.
    auto inputBackgrounds = [&] {
        // Page 0 comes last, so the decimal page is in front again when the history is measured
        // after this call.
        pages->setCurrentIndex(2);
        const QColor hex = Painted(box(*window, "txtFromHexInput")).background;
        pages->setCurrentIndex(0);
        return std::pair(hex, Painted(box(*window, "txtFromDecInput")).background);
    };
    const Painted active(history);
    const auto [activeHex, activeDecimal] = inputBackgrounds();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(history->palette().currentColorGroup(), QPalette::Inactive);
    const Painted inactive(history);
    const auto [inactiveHex, inactiveDecimal] = inputBackgrounds();

    qInfo("%-16s history %5.2f:1 active (%s on %s), %5.2f:1 inactive (%s on %s); input "
          "background hex %s, decimal %s active, hex %s, decimal %s inactive",
          QTest::currentDataTag(), active.ratio(), qPrintable(active.text.name()),
          qPrintable(active.background.name()), inactive.ratio(), qPrintable(inactive.text.name()),
          qPrintable(inactive.background.name()), qPrintable(activeHex.name()),
          qPrintable(activeDecimal.name()), qPrintable(inactiveHex.name()),
          qPrintable(inactiveDecimal.name()));
    // 4.5:1 is the WCAG 2 AA minimum for normal text. In the row "dark" the tooltip pair is white
    // on white, 1:1, so the row passes only if the history is painted in another pair.
    QVERIFY2(active.ratio() >= 4.5, qPrintable(QString::number(active.ratio())));
    QVERIFY2(inactive.ratio() >= 4.5, qPrintable(QString::number(inactive.ratio())));
    QCOMPARE(activeHex, activeDecimal);
    QCOMPARE(inactiveHex, inactiveDecimal);
}

void TestColours::hiddenSelectionNeverShows_data() {
    addThemeRows();
}

// The history selected by a command looks unselected: window active, inactive and disabled.
void TestColours::hiddenSelectionNeverShows() {
    QFETCH(QPalette, theme);
    QApplication::setPalette(theme);
    const auto window = convertedWindow();
    TextBox* history = box(*window, "txtFromDecResult");
    QWidget other;
    // The order matters, since each state builds on the one before: the other window stays active
    // while the history is disabled, and a disabled widget reports Disabled whether its window is
    // active or not.
    const std::pair<const char*, QPalette::ColorGroup> states[] = {
        {"active", QPalette::Active},
        {"inactive", QPalette::Inactive},
        {"disabled", QPalette::Disabled},
    };
    for (const auto& [state, group] : states) {
        if (group == QPalette::Inactive) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else if (group == QPalette::Disabled) {
            history->setEnabled(false);
        }
        QCOMPARE(history->palette().currentColorGroup(), group);
        // Selected anew in each round, because the round before ended with the selection cleared.
        history->selectAll();
        QVERIFY(history->textCursor().hasSelection());
        const QImage selected = history->viewport()->grab().toImage();
        // textCursor() returns a copy, so the change counts only once it is set back.
        // clearSelection() moves the anchor to the caret and leaves the caret in place, so the
        // selection is what differs between the two grabs.
        QTextCursor caret = history->textCursor();
        caret.clearSelection();
        history->setTextCursor(caret);
        const QImage unselected = history->viewport()->grab().toImage();
        QVERIFY2(selected == unselected, state);
    }
}

void TestColours::followsAThemeChange_data() {
    addThemeRows();
}

// A window given the row's theme after it was built paints as one built under that theme.
void TestColours::followsAThemeChange() {
    QFETCH(QPalette, theme);
    const auto before = convertedWindow();
    QApplication::setPalette(theme);
    const auto after = convertedWindow();
    before->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(before.get()));
    after->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(after.get()));
    // Each window is grabbed while it is the active one; with one active and the other inactive,
    // themes with separate inactive colours would differ for that reason alone.
    const QImage expected = Painted(box(*after, "txtFromDecResult")).image;
    const QImage expectedHex = Painted(box(*after, "txtFromHexInput")).image;
    before->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(before.get()));
    QVERIFY(Painted(box(*before, "txtFromDecResult")).image == expected);
    QVERIFY(Painted(box(*before, "txtFromHexInput")).image == expectedHex);
}

void TestColours::bitWidthReads_data() {
    addThemeRows();
}

// The width found, on its disabled indicator: the label by WCAG 2 text contrast, the mark by
// non-text contrast against an unchecked indicator.
void TestColours::bitWidthReads() {
    QFETCH(QPalette, theme);
    QApplication::setPalette(theme);
    const auto window = convertedWindow();
    const auto [checked, unchecked] = convertAWord(*window);
    QVERIFY(checked->isChecked() && !checked->isEnabled());

    // Asks the style where it draws a part of the button, so the test needs no fixed coordinates.
    // initFrom() fills in state, rectangle and palette but not the label, so the text is set by
    // hand.
    auto area = [](QRadioButton* button, QStyle::SubElement element) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(element, &option, button);
    };
    const QImage shown = checked->grab().toImage();
    const QImage label = shown.copy(area(checked, QStyle::SE_RadioButtonContents));
    const QColor background = commonest(label);
    const QColor text = standsOutMost(label, background);
    // One point serves both grabs. If no mark were drawn, the checked and the unchecked indicator
    // would have the same colour there and the contrast would be 1:1, below the 3 required.
    const QPoint middle = area(checked, QStyle::SE_RadioButtonIndicator).center();
    const QColor mark = shown.pixelColor(middle);
    const QColor noMark = unchecked->grab().toImage().pixelColor(middle);

    qInfo("%-16s label %5.2f:1 (%s on %s), mark %5.2f:1 (%s against %s)", QTest::currentDataTag(),
          contrast(text, background), qPrintable(text.name()), qPrintable(background.name()),
          contrast(mark, noMark), qPrintable(mark.name()), qPrintable(noMark.name()));
    QVERIFY2(contrast(text, background) >= 4.5, "label");
    QVERIFY2(contrast(mark, noMark) >= 3, "mark");
}

void TestColours::shownSelectionFollowsAThemeChange_data() {
    addThemeRows();
}

// A selection hidden and shown again is drawn in the current theme's colours, not the old one's.
void TestColours::shownSelectionFollowsAThemeChange() {
    QFETCH(QPalette, theme);
    QWidget window;
    TextBox box(&window);
    window.show();
    // A colour set on a widget itself outranks the application palette. If these two calls left
    // the old Highlight set on the box, the theme set next would not reach it and the comparison
    // would fail.
    box.setHideSelection(true);
    box.setHideSelection(false);
    QApplication::setPalette(theme);
    // Qt hands a new application palette to the widgets through posted events.
    QCoreApplication::processEvents();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        QCOMPARE(box.palette().color(QPalette::Inactive, role),
                 QApplication::palette().color(QPalette::Inactive, role));
}

void TestColours::windowsStylesShowTheWindow_data() {
    QTest::addColumn<QString>("style");
    const QStringList installed = QStyleFactory::keys();
    bool any = false;
    for (const char* key : {"windowsvista", "windows11"})
        if (installed.contains(QLatin1String(key), Qt::CaseInsensitive)) {
            QTest::newRow(key) << QString::fromLatin1(key);
            any = true;
        }
    if (!any)
        QTest::newRow("no Windows style") << QString();
}

// Qt's modern Windows styles under the program's proxy: the width found reads (label 4.5:1, mark
// 3:1 over 3 x 3 pixels), the history keeps the tooltip colours, and the focused input shows it.
void TestColours::windowsStylesShowTheWindow() {
    QFETCH(QString, style);
    if (style.isEmpty())
        QSKIP("Qt's Windows styles are installed in the Windows build only");
    QApplication::setStyle(new qtfixes::WindowStyle(QStyleFactory::create(style)));
    const auto fusionAgain = qScopeGuard([this] {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(stylePalette_);
    });
    const QPalette theme = QApplication::palette();
    const auto window = convertedWindow();
    const auto [checked, unchecked] = convertAWord(*window);
    window->repaint(); // windows11 moves a mark into place from its first paint in a new state
    QTRY_VERIFY(!styleAnimates(*window));
    QVERIFY(checked->isChecked() && !checked->isEnabled() && !unchecked->isChecked());

    QStyleOptionButton option;
    option.initFrom(checked);
    option.text = checked->text();
    const QImage shown = checked->grab().toImage();
    const QImage label = shown.copy(
        checked->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, checked));
    const QColor background = commonest(label);
    const double labelContrast = contrast(standsOutMost(label, background), background);
    const QRect indicator =
        checked->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, checked);
    const QImage noMark = unchecked->grab().toImage();
    int markPixels = 0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y)
        for (int x = indicator.left(); x <= indicator.right(); ++x)
            markPixels += contrast(shown.pixelColor(x, y), noMark.pixelColor(x, y)) >= 3;

    const Painted history(box(*window, "txtFromDecResult"));
    const QColor tooltip = theme.color(QPalette::Active, QPalette::ToolTipBase);
    const QColor windowBackground = theme.color(QPalette::Active, QPalette::Window);

    TextBox* input = box(*window, "txtFromDecInput");
    input->setFocus();
    const QImage focused = input->grab().toImage();
    box(*window, "txtFromDecResult")->setFocus();
    const bool focusShows = input->grab().toImage() != focused;

    qInfo("%-12s label %5.2f:1, %d mark pixels 3:1 or more; history on %s (tooltips %s, window "
          "%s), %5.2f:1; focus %s",
          qPrintable(style), labelContrast, markPixels, qPrintable(history.background.name()),
          qPrintable(tooltip.name()), qPrintable(windowBackground.name()), history.ratio(),
          focusShows ? "shows" : "does not show");
    QVERIFY2(labelContrast >= 4.5, "the checked width's label");
    QVERIFY2(markPixels >= 9, "the checked width's mark");
    QCOMPARE(history.background, tooltip);
    QVERIFY2(history.background != windowBackground, "the history has the window's background");
    QVERIFY2(history.ratio() >= 4.5, "the history's text");
    QVERIFY2(focusShows, "the focused input box");
}

QTEST_MAIN(TestColours)
#include "tst_colours.moc"
