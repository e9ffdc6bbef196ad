// The window at the fonts and scales users have, under every installed style: every control as
// large as its style needs to draw it whole, the design's order and alignments kept, the window
// laid out again when the font changes, and shrunk to a smaller font where the screen is small.
#include "desktopstyles.h"
#include "qtfixes/windowstyle.h"
#include "window/form1.h"
#include "windowdriver.h"

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

const int fontSizes[] = {8, 9, 10, 11, 12, 16, 24, 48};

// Qt 6.4 to 6.11 keep initStyleOption protected; a pointer to the member reaches it.
struct ButtonOption : QRadioButton {
    static QStyleOptionButton of(const QRadioButton* button) {
        QStyleOptionButton option;
        (button->*&ButtonOption::initStyleOption)(&option);
        return option;
    }
};
struct GroupOption : QGroupBox {
    static QStyleOptionGroupBox of(const QGroupBox* group) {
        QStyleOptionGroupBox option;
        (group->*&GroupOption::initStyleOption)(&option);
        return option;
    }
};

struct TabSizes : QTabBar {
    static QSize of(const QTabBar* tabs, int tab) {
        return (tabs->*&TabSizes::tabSizeHint)(tab);
    }
};

QString text(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}
QString text(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// What is cut of a radio button: less room than the style's indicator and label take, an
// indicator out of the button, or a label wider or taller than its text room.
void checkRadioButton(const QRadioButton* button, QStringList& faults) {
    const QStyle* style = button->style();
    const QStyleOptionButton option = ButtonOption::of(button);
    const QFontMetrics metrics = button->fontMetrics();
    const QSize label = metrics.size(Qt::TextShowMnemonic, button->text());
    const QSize needed = style->sizeFromContents(QStyle::CT_RadioButton, &option, label, button);
    const QString name = button->objectName();
    if (button->width() < needed.width() || button->height() < needed.height())
        faults << name + QStringLiteral(" is %1, its style needs %2")
                             .arg(text(button->size()), text(needed));
    const int indicatorHeight =
        style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, button);
    if (button->height() < indicatorHeight)
        faults << name + QStringLiteral(" is %1 high, its indicator %2")
                             .arg(button->height())
                             .arg(indicatorHeight);
    const QRect indicator = style->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    if (!button->rect().contains(indicator))
        faults << name + QStringLiteral(": indicator %1 is cut by the button's %2")
                             .arg(text(indicator), text(button->rect()));
    const QRect room =
        style->subElementRect(QStyle::SE_RadioButtonContents, &option, button) & button->rect();
    const int advance = metrics.horizontalAdvance(button->text());
    if (room.width() < advance || room.height() < metrics.height())
        faults << name + QStringLiteral(": \"%1\" is %2x%3, its room %4")
                             .arg(button->text())
                             .arg(advance)
                             .arg(metrics.height())
                             .arg(text(room));
}

// What is cut of a group: a caption past the group's edge, or a control over the caption or past
// the frame. (The caption's room is the style's own measure of its text, drawn unclipped.)
void checkGroup(const QGroupBox* group, QStringList& faults) {
    const QStyleOptionGroupBox option = GroupOption::of(group);
    const QStyle* style = group->style();
    const QRect caption =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    const int ink = group->fontMetrics().boundingRect(group->title()).width();
    const QString name = group->objectName();
    if (!group->rect().contains(caption) || caption.left() + ink > group->width())
        faults << name + QStringLiteral(": caption \"%1\", %2 wide, at %3 in %4")
                             .arg(group->title())
                             .arg(ink)
                             .arg(text(caption), text(group->rect()));
    const QRect frame =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
    const int line = std::max(1, option.lineWidth);
    const QRect inside = frame.adjusted(line, line, -line, -line);
    for (const QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->geometry().intersects(caption))
            faults << control->objectName() +
                          QStringLiteral(" at %1 covers %2's caption %3")
                              .arg(text(control->geometry()), name, text(caption));
        if (!inside.contains(control->geometry()))
            faults << control->objectName() +
                          QStringLiteral(" at %1 is past %2's frame %3")
                              .arg(text(control->geometry()), name, text(frame));
    }
}

// Everything the style needs to draw the window whole, as a list of what is cut.
QStringList cutControls(const QWidget& window) {
    QStringList faults;
    for (const QRadioButton* button : window.findChildren<QRadioButton*>())
        checkRadioButton(button, faults);
    for (const QGroupBox* group : window.findChildren<QGroupBox*>())
        checkGroup(group, faults);
    auto* convert = driver::control<QPushButton>(window, QStringLiteral("btnConvert"));
    if (convert->width() < convert->sizeHint().width() ||
        convert->height() < convert->sizeHint().height())
        faults << QStringLiteral("btnConvert is %1, its style needs %2")
                      .arg(text(convert->size()), text(convert->sizeHint()));
    // A text box's frame and both scroll bars.
    for (const QPlainTextEdit* box : window.findChildren<QPlainTextEdit*>())
        if (box->width() < box->minimumSizeHint().width() ||
            box->height() < box->minimumSizeHint().height())
            faults << box->objectName() + QStringLiteral(" is %1, its frame and scroll bars %2")
                                              .arg(text(box->size()), text(box->minimumSizeHint()));
    // Each tab as wide as its text and padding, without scroll buttons.
    const QTabBar* tabs =
        driver::control<QTabWidget>(window, QStringLiteral("tabControl1"))->findChild<QTabBar*>();
    for (int tab = 0; tab < tabs->count(); ++tab)
        if (tabs->tabRect(tab).width() < TabSizes::of(tabs, tab).width() ||
            !tabs->rect().contains(tabs->tabRect(tab)))
            faults << QStringLiteral("tab \"%1\" is %2, it needs %3")
                          .arg(tabs->tabText(tab), text(tabs->tabRect(tab)),
                               text(TabSizes::of(tabs, tab)));
    // And every control within its parent; the tab control places its pages as they are shown.
    for (const QWidget* control : window.findChildren<QWidget*>())
        if (control->property("tabIndex").isValid() &&
            !qobject_cast<const QStackedWidget*>(control->parentWidget()) &&
            !control->parentWidget()->rect().contains(control->geometry()))
            faults << control->objectName() + QStringLiteral(" at %1 is past its parent's %2")
                                                  .arg(text(control->geometry()),
                                                       text(control->parentWidget()->rect()));
    return faults;
}

// Where the design's alignments or order do not hold: each row of buttons on one top, each
// column on one left edge, neighbours apart; the right column's parts one below the other with
// one left edge and width; the history as low as the input box; "Convert!" under the tabs' right.
QStringList misaligned(const QWidget& window) {
    QStringList faults;
    auto geometry = [&](const char* name) {
        return driver::control(window, QLatin1String(name))->geometry();
    };
    auto require = [&](bool holds, const QString& what) {
        if (!holds)
            faults << what;
    };
    for (const driver::Page& page : driver::pages) {
        const QRect b8 = geometry(page.indicators[0]), b16 = geometry(page.indicators[1]),
                    b32 = geometry(page.indicators[2]), b64 = geometry(page.indicators[3]);
        const QString widths = QLatin1String(page.indicators[0]);
        require(b64.top() == b32.top() && b16.top() == b8.top(), widths + ": rows not level");
        require(b64.left() == b16.left() && b32.left() == b8.left(),
                widths + ": columns not aligned");
        require(b32.left() > b64.right() && b8.left() > b16.right(), widths + ": columns overlap");
        require(b16.top() > b64.bottom(), widths + ": rows overlap");
        const QRect first = geometry(page.directions[0]), second = geometry(page.directions[1]);
        const QRect left = first.left() < second.left() ? first : second;
        const QRect right = first.left() < second.left() ? second : first;
        require(left.top() == right.top() && right.left() > left.right(),
                QLatin1String(page.directions[0]) + ": directions not side by side");
        const QWidget* bitWidth =
            driver::control(window, QLatin1String(page.indicators[0]))->parentWidget();
        const QWidget* to =
            driver::control(window, QLatin1String(page.directions[0]))->parentWidget();
        const QRect input = geometry(page.input), history = geometry(page.history);
        for (const QRect& part : {to->geometry(), input})
            require(part.left() == bitWidth->x() && part.width() == bitWidth->width(),
                    QLatin1String(page.input) + ": the right column's parts not aligned");
        require(to->y() > bitWidth->geometry().bottom() && input.top() > to->geometry().bottom(),
                QLatin1String(page.input) + ": the right column's parts overlap");
        require(history.right() < bitWidth->x() && history.top() == bitWidth->y(),
                QLatin1String(page.history) + ": not left of the right column, level with it");
        // The design puts the history one unit lower than the input box.
        const int unit = QFontMetrics(window.font()).height() / 13 + 1;
        require(std::abs(history.bottom() - input.bottom()) <= unit,
                QStringLiteral("%1 ends at %2, %3 at %4")
                    .arg(QLatin1String(page.history))
                    .arg(history.bottom())
                    .arg(QLatin1String(page.input))
                    .arg(input.bottom()));
    }
    const QRect tabs = geometry("tabControl1"), convert = geometry("btnConvert");
    require(convert.right() == tabs.right() && convert.top() > tabs.bottom(),
            QStringLiteral("Convert! not under the tab control's right edge"));
    require(window.rect().contains(tabs) && window.rect().contains(convert),
            QStringLiteral("the tab control or Convert! past the window"));
    return faults;
}

// Every control's place in its parent and the window's size, to compare two windows.
QStringList placesOf(const QWidget& window) {
    QStringList places{QStringLiteral("window ") + text(window.size())};
    for (const QWidget* control : window.findChildren<QWidget*>())
        if (control->property("tabIndex").isValid())
            places << control->objectName() + QLatin1Char(' ') + text(control->geometry());
    return places;
}

int pixelSize(const QFont& font) {
    return QFontInfo(font).pixelSize();
}

// The window's frame on the screen, all of it within the screen's free area.
bool onScreen(const QWidget& window) {
    return window.screen()->availableGeometry().contains(window.frameGeometry());
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();

    void controlsHaveTheRoomTheirStyleNeeds_data();
    void controlsHaveTheRoomTheirStyleNeeds();
    void aFontChangeLaysTheWindowOutAgain();
    void aScreenTooSmallGetsTheLargestFontThatFits();

private:
    QString style_;
};

void TestLayout::initTestCase_data() {
    QTest::addColumn<QString>("style");
    for (const char* name : desktop::styleNames)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestLayout::init() {
    QFETCH_GLOBAL(QString, style);
    style_ = style;
    if (!desktop::useStyle(style))
        QSKIP(qPrintable(desktop::notInstalled(style)));
}

void TestLayout::controlsHaveTheRoomTheirStyleNeeds_data() {
    QTest::addColumn<int>("pixels");
    for (int pixels : fontSizes)
        QTest::addRow("%d px", pixels) << pixels;
}

// Shown as a user sees it, at the row's font; each fault is listed.
void TestLayout::controlsHaveTheRoomTheirStyleNeeds() {
    QFETCH(int, pixels);
    const desktop::FontSize font(pixels);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList faults = cutControls(window) + misaligned(window);
    qInfo("%s, %d px at scale %g: window %s", qPrintable(style_), pixels,
          window.devicePixelRatioF(), qPrintable(text(window.size())));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
}

// Doubled while the window is open, the font lays it out as a window opened at that font.
void TestLayout::aFontChangeLaysTheWindowOutAgain() {
    const desktop::FontSize font(0);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize before = window.size();
    QFont doubled = QApplication::font();
    doubled.setPixelSize(2 * pixelSize(doubled));
    QApplication::setFont(doubled);
    QCoreApplication::processEvents();
    Form1 fresh;
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QCOMPARE(placesOf(window), placesOf(fresh));
    QVERIFY2(window.width() > before.width(), qPrintable(text(window.size())));
    const QStringList faults = cutControls(window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
}

// At a font too large for the screen the window takes the largest font at which it fits, and
// draws every control whole at it; a font one pixel larger would not fit.
void TestLayout::aScreenTooSmallGetsTheLargestFontThatFits() {
    // A font at which the window would be some three times as wide as the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int tooLarge = std::max(48, screen.width() / 20);
    const desktop::FontSize font(tooLarge);
    Form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(onScreen(window), qPrintable(QStringLiteral("frame %1 on a screen of %2")
                                              .arg(text(window.frameGeometry()), text(screen))));
    const int fitted = pixelSize(window.font());
    qInfo("%s at scale %g on a screen of %s: %d px, frame %s", qPrintable(style_),
          window.devicePixelRatioF(), qPrintable(text(screen)), fitted,
          qPrintable(text(window.frameGeometry())));
    QVERIFY2(fitted < tooLarge, qPrintable(QString::number(fitted)));
    const QStringList faults = cutControls(window) + misaligned(window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    const desktop::FontSize larger(fitted + 1);
    const Form1 atLarger;
    QVERIFY2(pixelSize(atLarger.font()) <= fitted,
             qPrintable(QStringLiteral("%1 px fits the screen of %2, but the window took %3 px")
                            .arg(fitted + 1)
                            .arg(text(screen))
                            .arg(fitted)));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
