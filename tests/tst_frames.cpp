/*
 * Checks a window's geometry and frame drawing by measuring widget rectangles and by examining
 * grabbed or painted pixels. Qt Test runs the private slots in the order they are declared, with
 * init opening a fresh window before each data row and cleanup closing it afterwards. Some tests
 * inspect that open window, while those that need another font build their own Form1 under a
 * FontSize object. Two tests replace the application's style, which is shared by the whole
 * process, so each puts a Fusion-based one back when it ends. Placement is checked in two passes:
 * the pixel size of a design unit is fitted from all the controls in the table, then each control
 * is compared with its design using that unit.
 */
#include "desktopstyles.h"
#include "qtfixes/install.h"
#include "qtfixes/windowstyle.h"
#include "window/form1.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

// Where the design puts each control in its parent, in design units: left, top, width, height.
struct Designed {
    // The object name the control is looked up by, so it must match the window's spelling and
    // letter case exactly.
    const char* name;
    int left, top, width, height;
};
// Positions are relative to the direct parent, so a radio button counts from its group's corner
// and a group from its page's. That is why the same numbers recur from page to page. A control
// added here takes part in both the fit of the unit and the check against it.
const Designed designed[] = {
    {"txtFromDecResult", 8, 8, 360, 225},
    {"groupBoxFromDecBitWidth", 376, 8, 192, 80},
    {"radioButtonFromDec64Bit", 8, 16, 88, 16},
    {"radioButtonFromDec32Bit", 96, 16, 88, 16},
    {"radioButtonFromDec16Bit", 8, 48, 80, 16},
    {"radioButtonFromDec8Bit", 96, 48, 72, 16},
    {"groupBox4", 376, 96, 192, 40},
    {"radioButtonFromDecToBin", 8, 16, 56, 16},
    {"radioButtonFromDecToHex", 72, 16, 88, 16},
    {"txtFromDecInput", 376, 144, 192, 88},
    {"txtFromBinResult", 8, 8, 360, 225},
    {"groupBoxFromBinBitWidth", 376, 8, 192, 80},
    {"radioButtonFromBin64bit", 8, 16, 88, 16},
    {"radioButtonFromBin32bit", 96, 16, 88, 16},
    {"radioButtonFromBin16Bit", 8, 48, 80, 16},
    {"radioButtonFromBin8bit", 96, 48, 72, 16},
    {"groupBox3", 376, 96, 192, 40},
    {"radioButtonFromBinToDec", 8, 16, 64, 16},
    {"radioButtonFromBinToHex", 88, 16, 88, 16},
    {"txtFromBinInput", 376, 144, 192, 88},
    {"txtFromHexResult", 8, 8, 360, 225},
    {"groupBoxFromHexBitWidth", 376, 8, 192, 80},
    {"radioButtonFromHex64Bit", 8, 16, 88, 16},
    {"radioButtonFromHex32bit", 96, 16, 88, 16},
    {"radioButtonFromHex16bit", 8, 48, 80, 16},
    {"radioButtonFromHex8bit", 96, 48, 72, 16},
    {"groupBox1", 376, 96, 192, 40},
    {"radioButtonFromHexToDec", 8, 16, 64, 16},
    {"radioButtonFromHexToBin", 88, 16, 56, 16},
    {"txtFromHexInput", 376, 144, 192, 88},
};

// The pixels per unit that best fit the placed values to the designed ones (least squares).
double fittedUnit(const QList<std::pair<int, int>>& designedAndPlaced) {
    double both = 0;
    double designedOnly = 0;
    for (const auto& [units, pixels] : designedAndPlaced) {
        both += double(units) * pixels;
        designedOnly += double(units) * units;
    }
    return both / designedOnly;
}

} // namespace

// Where the window and its controls sit, and how their frames are drawn around them.
class TestFrames : public QObject, protected WindowFixture {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before everything else, and init and cleanup around every
    // test row. A slot ending in _data fills the rows for the test of the same name without that
    // ending.
    void initTestCase();
    void init();
    void cleanup();

    // First: it looks at what the process has loaded since it started.
    void paintingLoadsNoImagePlugin();
    void fusionGroupFramesAreFusionsOwn_data();
    void fusionGroupFramesAreFusionsOwn();
    void groupFramesClearTheirControls_data();
    void groupFramesClearTheirControls();
    void captionsStandInFromTheCorner_data();
    void captionsStandInFromTheCorner();
    void controlsSitWhereTheDesignPutsThem();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
    void windowIsFixedAndCentred();
    void largerStatesAreRefused_data();
    void largerStatesAreRefused();
};

void TestFrames::initTestCase() {
    qtfixes::install();
}

void TestFrames::init() {
    openWindow();
}

// Runs after a failed or skipped row too, so the next row's init starts with no window left open.
void TestFrames::cleanup() {
    closeWindow();
}

// The window painted under Fusion, every page, has loaded no image format plugin: Qt's own pictures
// are read without asking each plugin whether it reads them. Linux shows what is loaded in
// /proc/self/maps.
void TestFrames::paintingLoadsNoImagePlugin() {
    // Opened before painting so that a system without this file skips at once. The contents are
    // read only after the pages are painted.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        QSKIP("no /proc/self/maps here");
    // The cast gives null unless the application's style is a proxy, and the base style's name is
    // then needed to show that Fusion is what gets painted.
    const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->name().toLower(), "fusion");
    auto* tabs = get<QTabWidget>("tabControl1");
    for (int page = 0; page < tabs->count(); ++page) {
        // A tab widget shows only its current page, so each page has to be made current before the
        // grab can paint its controls.
        tabs->setCurrentIndex(page);
        QVERIFY(!window_->grab().isNull());
    }
    // The kernel produces the text when it is read, so reading here includes libraries loaded
    // during the grabs above.
    const QList<QByteArray> loaded = maps.readAll().split('\n');
    for (const QByteArray& mapping : loaded)
        QVERIFY2(!mapping.contains("/imageformats/"), mapping.constData());
}

void TestFrames::fusionGroupFramesAreFusionsOwn_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<qreal>("ratio");
    // Three frames at three scales make nine rows. The fractional 1.25 matters because logical
    // edges then fall between device pixels.
    for (qreal ratio : {1.0, 1.25, 2.0}) {
        QTest::addRow("captioned at %g", ratio) << "Bit Width" << false << ratio;
        QTest::addRow("uncaptioned at %g", ratio) << "" << false << ratio;
        QTest::addRow("checkable at %g", ratio) << "" << true << ratio;
    }
}

// Under Fusion the window's style draws a group's frame itself, from the picture Fusion draws it
// from: to the pixel as Fusion does, at any scale.
void TestFrames::fusionGroupFramesAreFusionsOwn() {
    QFETCH(QString, title);
    QFETCH(bool, checkable);
    QFETCH(qreal, ratio);
    // The factory hands ownership to the caller, hence the unique_ptr. The window style gets a
    // Fusion instance of its own, so the reference drawing does not pass through it.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    const qtfixes::WindowStyle windowStyle(QStyleFactory::create("Fusion"));
    QGroupBox group(title);
    group.setCheckable(checkable);
    group.resize(192, 80);
    QStyleOptionFrame frame;
    frame.initFrom(&group);
    // The frame starts 6 rows down and ends at the group's bottom, 6 + 74 = 80. The image is 200
    // by 90, so anything painted outside the frame, to the right or below, is compared as well.
    frame.rect = QRect(0, 6, 192, 74);
    auto drawnBy = [&](const QStyle& style) {
        // The size is in device pixels, rounded: at 1.25 it is 250 by 113. Setting the ratio
        // before the painter is created lets the same logical rectangle serve every scale.
        QImage image(QSize(200, 90) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        style.drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter, &group);
        return image;
    };
    const QImage own = drawnBy(*fusion);
    // An empty image of the same size and format. Without this comparison the test would also pass
    // if both styles drew nothing.
    QImage blank(own.size(), own.format());
    blank.setDevicePixelRatio(ratio);
    blank.fill(Qt::transparent);
    QVERIFY2(own != blank, "Fusion drew no frame");
    QCOMPARE(drawnBy(windowStyle), own);
}

// In every style a group's frame line runs through its caption and touches none of its controls.
void TestFrames::groupFramesClearTheirControls_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("framed");
    // Qt's own styles frame a group; Adwaita's draw its caption over a plain panel.
    for (const QString& key : QStyleFactory::keys())
        if (!key.startsWith("qt6ct")) // a stand-in for a style chosen in its own settings
            QTest::newRow(qPrintable(key)) << key << (key == "Fusion" || key == "Windows");
}

void TestFrames::groupFramesClearTheirControls() {
    QFETCH(QString, style);
    // The application takes ownership of the new style and deletes the one before it. The window
    // opened by init is restyled in place.
    QApplication::setStyle(new qtfixes::WindowStyle(QStyleFactory::create(style)));
    // A failing QVERIFY returns from the function at once, so the style is restored by a scope
    // guard and not by a last statement that could be skipped.
    const auto fusionAgain = qScopeGuard(
        [] { QApplication::setStyle(new qtfixes::WindowStyle(QStyleFactory::create("Fusion"))); });
    auto* tabs = get<QTabWidget>("tabControl1");
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        for (QGroupBox* group : tabs->widget(page)->findChildren<QGroupBox*>()) {
            // The grab holds the group and its children, with the group's corner at 0, 0. Its
            // pixels are compared directly with widget coordinates below, which agree at a device
            // pixel ratio of 1.
            const QImage shown = group->grab().toImage();
            // The top line: the first row drawn across the box's right half.
            const QRgb background = shown.pixel(shown.width() * 3 / 4, 0);
            // Stays at -1 when no row qualifies. The background sample is taken in the top row at
            // three quarters of the width, away from a caption on the left.
            int line = -1;
            for (int y = 0; y < shown.height() && line < 0; ++y) {
                int drawn = 0;
                for (int x = shown.width() / 2; x < shown.width() - 8; ++x)
                    drawn += shown.pixel(x, y) != background;
                // More than eight tenths of the columns examined must differ from the background.
                // For a group 192 wide, columns 96 to 183 are examined, and more than 88 * 8 / 10
                // = 70 of them must be drawn. The last 8 columns are left out because the frame's
                // corner may curve there.
                if (drawn > (shown.width() / 2 - 8) * 8 / 10)
                    line = y;
            }
            const QString where = group->objectName() + " in " + style;
            QFETCH(bool, framed);
            QVERIFY2(line >= 0 || !framed, qPrintable("no frame line in " + where));
            // Only a style not marked as framed gets here without a line. If such a style does
            // draw one, the checks below apply to it too.
            if (line < 0)
                continue;
            // The group's own initStyleOption is protected, so the option is filled by hand. The
            // title and sub-controls must be set because the style works out the caption's place
            // from them.
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect caption = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                 QStyle::SC_GroupBoxLabel, group);
            QVERIFY2(line >= caption.top() && line <= caption.bottom(),
                     qPrintable(QString("%1: line at %2, caption %3 to %4")
                                    .arg(where)
                                    .arg(line)
                                    .arg(caption.top())
                                    .arg(caption.bottom())));
            // Counts the drawn columns on the line's row within the caption. Letter strokes count
            // as well, so the limit is not zero: a caption 50 wide may have at most 44 drawn
            // columns, while an unbroken line would fill all 50.
            int across = 0;
            for (int x = caption.left(); x <= caption.right(); ++x)
                across += shown.pixel(x, line) != background;
            QVERIFY2(across < caption.width() * 9 / 10,
                     qPrintable(QString("%1: line drawn across the caption (%2 of %3 at %4)")
                                    .arg(where)
                                    .arg(across)
                                    .arg(caption.width())
                                    .arg(line)));
            // Leaves at least one clear row under the line: with the line at row 6, a control may
            // start at row 8 but not at row 7.
            for (QWidget* control : group->findChildren<QWidget*>())
                QVERIFY2(control->y() > line + 1,
                         qPrintable(QString("%1 touches the line of %2 (%3 at %4)")
                                        .arg(control->objectName(), where)
                                        .arg(control->y())
                                        .arg(line)));
        }
    }
}

// As on Windows, a group's caption starts at least one average character in from the frame's
// corner, on the right in a right-to-left window. Fusion draws it against the corner.
void TestFrames::captionsStandInFromTheCorner_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("rightToLeft");
    for (const char* style : {"Fusion", "Windows"}) {
        QTest::addRow("%s, left to right", style) << style << false;
        QTest::addRow("%s, right to left", style) << style << true;
    }
}

void TestFrames::captionsStandInFromTheCorner() {
    QFETCH(QString, style);
    QFETCH(bool, rightToLeft);
    QApplication::setStyle(new qtfixes::WindowStyle(QStyleFactory::create(style)));
    const auto fusionAgain = qScopeGuard(
        [] { QApplication::setStyle(new qtfixes::WindowStyle(QStyleFactory::create("Fusion"))); });
    // Child widgets inherit the direction unless they set their own, so this mirrors the groups
    // too.
    window_->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    auto* tabs = get<QTabWidget>("tabControl1");
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        for (QGroupBox* group : tabs->widget(page)->findChildren<QGroupBox*>()) {
            const QImage shown = group->grab().toImage();
            const QRgb background = shown.pixel(shown.width() / 2, 0);
            // Columns counted from the frame's corner: the group's left, or right when mirrored.
            auto drawnAt = [&](int x, int y) {
                // Mirrors the column, so that 0 is the frame's corner in both directions: in a
                // right-to-left image 192 wide, x = 0 reads column 191.
                return shown.pixel(rightToLeft ? shown.width() - 1 - x : x, y) != background;
            };
            // The caption's first column, in the rows above the frame's top line.
            QStyleOptionGroupBox option;
            // Also copies the group's layout direction, which the style needs for placing a
            // mirrored caption.
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const int lineTop =
                group->style()
                    ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group)
                    .top();
            // Holds the smallest drawn column so far and also bounds the search. If one row finds
            // column 12, the next looks only at columns 0 to 11.
            int caption = shown.width();
            for (int y = 0; y < lineTop; ++y)
                for (int x = 0; x < caption; ++x)
                    if (drawnAt(x, y))
                        caption = x;
            // A pixel less for the smoothed edge of the first letter.
            const int indent = group->fontMetrics().averageCharWidth() - 1;
            // With an average character 7 pixels wide, the caption may start at column 6 or later.
            QVERIFY2(caption >= indent,
                     qPrintable(QString("%1 in %2: caption %3 pixels from the corner, at least %4 "
                                        "expected")
                                    .arg(group->objectName(), style)
                                    .arg(caption)
                                    .arg(indent)));
        }
    }
}

// At a 48-pixel font a unit is 4 pixels or more: one unit out of place is far beyond rounding.
void TestFrames::controlsSitWhereTheDesignPutsThem() {
    // Must be declared before the window, so that the window is built under this font and
    // destroyed before the font object is. The window from init was opened earlier, so a new Form1
    // is measured.
    const desktop::FontSize large(48);
    const Form1 window;
    QList<std::pair<int, int>> across;
    QList<std::pair<int, int>> down;
    for (const Designed& control : designed) {
        const QRect placed = driver::control(window, control.name)->geometry();
        // Positions and sizes go into one fit for each axis. The axes stay apart because a unit's
        // width and height come from different font measures.
        across << std::pair(control.left, placed.x()) << std::pair(control.width, placed.width());
        down << std::pair(control.top, placed.y()) << std::pair(control.height, placed.height());
    }
    const double unitX = fittedUnit(across);
    const double unitY = fittedUnit(down);
    QVERIFY2(unitX >= 4 && unitY >= 4, qPrintable(QString("unit %1 x %2").arg(unitX).arg(unitY)));

    // A unit is a fifth of the font's average character wide and a thirteenth of its height high.
    const QFontMetricsF font(QApplication::font());
    // Ties the fitted unit to the font, since a layout scaled evenly by a wrong factor would still
    // match its own fit. With an average character of 24 pixels the unit should be 4.8, give or
    // take 2 percent.
    QVERIFY2(qAbs(unitX * 5 / font.averageCharWidth() - 1) < 0.02,
             qPrintable(QString::number(unitX)));
    QVERIFY2(qAbs(unitY * 13 / font.height() - 1) < 0.02, qPrintable(QString::number(unitY)));

    // Within half a unit of the design, each edge on its own.
    auto placedAt = [&](const QRect& placed) {
        return QString("%1, %2 %3 x %4 units")
            .arg(placed.x() / unitX, 0, 'f', 1)
            .arg(placed.y() / unitY, 0, 'f', 1)
            .arg(placed.width() / unitX, 0, 'f', 1)
            .arg(placed.height() / unitY, 0, 'f', 1);
    };
    // Converts pixels to units before comparing. At 4.8 pixels per unit, 39 pixels are 8.1 units
    // and match a designed 8, while 41 pixels are 8.5 and do not.
    auto near = [](int pixels, double unit, double units) {
        return qAbs(pixels / unit - units) < 0.5;
    };
    // Needs a second pass because the units are known only after every control has been fitted.
    // One misplaced control shifts the fit a little but stands out here by its own error.
    for (const Designed& control : designed) {
        const QRect placed = driver::control(window, control.name)->geometry();
        QVERIFY2(near(placed.x(), unitX, control.left) && near(placed.y(), unitY, control.top) &&
                     near(placed.width(), unitX, control.width) &&
                     near(placed.height(), unitY, control.height),
                 qPrintable(QString("%1 at %2, designed %3, %4 %5 x %6")
                                .arg(control.name, placedAt(placed))
                                .arg(control.left)
                                .arg(control.top)
                                .arg(control.width)
                                .arg(control.height)));
    }

    const QRect tabs = driver::control(window, "tabControl1")->geometry();
    QCOMPARE(tabs.topLeft(), QPoint(0, 0));
    QVERIFY2(near(tabs.width(), unitX, 582), qPrintable(placedAt(tabs)));
    for (const char* page : {"tabDecimal", "tabBinary", "tabHex"}) {
        const QSize size = driver::control(window, page)->size();
        // A lower limit only, so a page may be larger. The table's controls reach 376 + 192 = 568
        // units across and 8 + 225 = 233 down, which fits within 574 by 238.
        QVERIFY2(size.width() / unitX > 574 - 0.5 && size.height() / unitY > 238 - 0.5, page);
    }
    const QRect button = driver::control(window, "btnConvert")->geometry();
    QVERIFY2(near(button.width(), unitX, 110) && near(button.height(), unitY, 24),
             qPrintable(placedAt(button)));
    // The right edges must agree to the pixel, with no unit tolerance.
    QCOMPARE(button.right(), tabs.right());
    // QRect's bottom is the last row inside the rectangle, hence the extra 1: with the tabs ending
    // at row 99 and the button starting at 103, three rows lie between. The gap below the button
    // is worked out the same way.
    QVERIFY2(near(button.top() - tabs.bottom() - 1, unitY, 3), qPrintable(placedAt(button)));
    QVERIFY(near(window.width(), unitX, 590));
    QVERIFY(near(window.height() - button.bottom() - 1, unitY, 1));
}

void TestFrames::textsFitTheirControls_data() {
    QTest::addColumn<int>("pixels");
    QTest::newRow("the default font") << 0;
    QTest::newRow("a large font, 48 pixels") << 48;
}

void TestFrames::textsFitTheirControls() {
    QFETCH(int, pixels);
    const desktop::FontSize font(pixels);
    const Form1 window;
    for (QRadioButton* button : window.findChildren<QRadioButton*>()) {
        const QStyle* style = button->style();
        // Where the label ends, counted from the button's left edge: the indicator, the gap after
        // it, then the text. With 16 + 6 + 60 = 82 pixels, a button 88 wide has room. The style
        // supplies the first two, so the sum follows whichever style is in use.
        const int textEnd =
            style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
            style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) +
            button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(textEnd <= button->width(), qPrintable(button->objectName()));
    }
    // The title must be strictly narrower than its group, as the convert button's text must be
    // below.
    for (QGroupBox* group : window.findChildren<QGroupBox*>())
        QVERIFY2(group->fontMetrics().horizontalAdvance(group->title()) < group->width(),
                 qPrintable(group->objectName()));
    auto* convert = driver::control<QPushButton>(window, "btnConvert");
    QVERIFY(convert->fontMetrics().horizontalAdvance(convert->text()) < convert->width());
}

void TestFrames::windowIsFixedAndCentred() {
    // Equal minimum and maximum sizes are what stop a widget from being resized.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QCOMPARE(window_->size(), window_->minimumSize());
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window_->windowFlags() & Qt::WindowCloseButtonHint);
    // The available geometry excludes space reserved by panels, so this is the centre of the
    // usable area. One pixel of slack covers integer rounding when the sizes differ by an odd
    // number.
    const QRect screen = window_->screen()->availableGeometry();
    QVERIFY(qAbs(window_->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(window_->geometry().center().y() - screen.center().y()) <= 1);
}

void TestFrames::largerStatesAreRefused_data() {
    // States travel through the table as plain int and are cast back to Qt::WindowState in the
    // test.
    QTest::addColumn<int>("state");
    QTest::newRow("maximised") << int(Qt::WindowMaximized);
    QTest::newRow("full screen") << int(Qt::WindowFullScreen);
}

// Asked for a larger state, as a title bar or compositor asks, the window stays as it is.
void TestFrames::largerStatesAreRefused() {
    QFETCH(int, state);
    const QSize size = window_->size();
    // The request goes to the QWindow beneath the widget instead of through QWidget's own state
    // functions. Both objects keep a state, so both are checked afterwards.
    window_->windowHandle()->setWindowStates(Qt::WindowState(state));
    QCoreApplication::processEvents(); // the platform's answer: the new geometry and state
    QCOMPARE(window_->windowHandle()->windowStates(), Qt::WindowNoState);
    QCOMPARE(window_->windowState(), Qt::WindowNoState);
    QCOMPARE(window_->size(), size);
    QVERIFY(window_->isVisible());
}

// Supplies a main that creates the QApplication before any slot runs. The moc output is included
// after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFrames)
#include "tst_frames.moc"
