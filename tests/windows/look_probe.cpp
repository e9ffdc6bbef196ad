// look_probe: the window as Windows' own platform puts it on the screen, measured from the screen's
// pixels at whatever scale and colour scheme Windows (here Wine) is set to. The real-window test
// under Wine runs it at 125 % and in dark mode. It converts 300, a Word, and checks:
// - every side of the frames of the history, Bit Width and To... (and under windows11 of the
//   input box) shows a line along 90 % of it, each text box measured while the other has the
//   focus;
// - the checked width indicator differs from an unchecked one by 3:1 (WCAG non-text contrast)
//   over 15 % of the indicator at least;
// - windows11: the focused input box's mark is 3:1 against the window all round, and unfocused
//   its outline is, along one whole side.
// Prints one line a check, "ok ..." or "FAIL ...", and exits with 1 if any failed. Given a file
// name, it also keeps the screen with the input focused there as a PNG, to look at.
#include "platform/application.h"
#include "platform/textbox.h"
#include "qtfixes/install.h"
#include "styleanimation.h"
#include "wcag.h"
#include "window/form1.h"
#include "windowdriver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScreen>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

using wcag::contrast;

// A line drawn on the edge between two colours: lighter or darker than both, where a pixel that
// only mixes them at a boundary lies between the two.
std::function<bool(QRgb)> lineBetween(QColor outside, QColor inside) {
    const double low = std::min(wcag::luminance(outside), wcag::luminance(inside));
    const double high = std::max(wcag::luminance(outside), wcag::luminance(inside));
    return [=](QRgb pixel) {
        const double shade = wcag::luminance(QColor(pixel));
        return shade < low * 0.99 - 0.001 || shade > high * 1.01 + 0.001;
    };
}

int failures = 0;

void report(bool passed, const QString& what) {
    std::printf("%s %s\n", passed ? "ok" : "FAIL", qPrintable(what));
    std::fflush(stdout);
    failures += !passed;
}

// The screen as shown, and where a widget lies on it in its pixels.
struct Screen {
    QImage image;
    qreal ratio = 1;

    QRect pixels(const QWidget* widget, QRect area = QRect()) const {
        if (area.isNull())
            area = widget->rect();
        const QRectF logical(QRectF(area).translated(widget->mapToGlobal(QPoint(0, 0))));
        const QRectF device(logical.topLeft() * ratio, logical.size() * ratio);
        return QRect(QPoint(qRound(device.left()), qRound(device.top())),
                     QPoint(qRound(device.right()) - 1, qRound(device.bottom()) - 1));
    }
};

Screen shot() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap grabbed = screen->grabWindow(0);
    return {grabbed.toImage().convertToFormat(QImage::Format_RGB32), screen->devicePixelRatio()};
}

// The screen once the window's style animates nothing and two shots in a row are alike; after 5 s
// the last shot all the same, for the checks to report what it shows.
Screen stillShot(const QWidget& window) {
    [[maybe_unused]] const bool animationsEnded =
        QTest::qWaitFor([&window] { return !styleAnimates(window); }, 5000);
    Screen last = shot();
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QTest::qWait(50); // the screen a moment later
        Screen next = shot();
        if (next.image == last.image)
            return next;
        last = next;
    }
    return last;
}

// The share of positions along each side (the middle 80 %, away from the corners) where one of
// the area's outermost pixels shows a line.
struct Sides {
    double left, top, right, bottom;
};

Sides frameLines(const Screen& screen, const QRect& area, const std::function<bool(QRgb)>& shows) {
    const int band = int(std::ceil(2 * screen.ratio));
    auto share = [&](bool vertical, int edge, int inward) {
        const int from = vertical ? area.top() : area.left();
        const int length = vertical ? area.height() : area.width();
        int counted = 0, showing = 0;
        for (int along = from + length / 10; along < from + length * 9 / 10; ++along) {
            ++counted;
            for (int depth = 0; depth < band; ++depth) {
                const int across = edge + inward * depth;
                const QRgb pixel = vertical ? screen.image.pixel(across, along)
                                            : screen.image.pixel(along, across);
                if (shows(pixel)) {
                    ++showing;
                    break;
                }
            }
        }
        return counted ? 100.0 * showing / counted : 0.0;
    };
    return {share(true, area.left(), 1), share(false, area.top(), 1), share(true, area.right(), -1),
            share(false, area.bottom(), -1)};
}

QString describe(const Sides& sides) {
    return QString::asprintf("left %.0f %%, top %.0f %%, right %.0f %%, bottom %.0f %%", sides.left,
                             sides.top, sides.right, sides.bottom);
}

QRect indicatorArea(QRadioButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
}

// Each side of the box's frame, unfocused: a line between the window behind it and the box's own
// background.
void checkTextBoxFrame(const Screen& screen, const QString& look, const QColor& background,
                       const platform::TextBox* box) {
    const Sides sides = frameLines(screen, screen.pixels(box),
                                   lineBetween(background, box->palette().color(QPalette::Base)));
    report(std::min({sides.left, sides.top, sides.right, sides.bottom}) >= 90,
           QStringLiteral("%1: %2's frame shows along %3")
               .arg(look, box->objectName(), describe(sides)));
}

// Each side of the group's frame below its caption, through whose middle the top line runs.
void checkGroupFrame(const Screen& screen, const QString& look, const QColor& background,
                     const QGroupBox* group) {
    const QRect frame =
        screen.pixels(group).adjusted(0, int(group->fontMetrics().height() * screen.ratio), 0, 0);
    const Sides sides = frameLines(screen, frame, lineBetween(background, background));
    report(std::min({sides.left, sides.right, sides.bottom}) >= 90,
           QStringLiteral("%1: %2's frame shows along left %3 %, right %4 %, bottom %5 %")
               .arg(look, group->objectName())
               .arg(sides.left, 0, 'f', 0)
               .arg(sides.right, 0, 'f', 0)
               .arg(sides.bottom, 0, 'f', 0));
}

// The width found, Word, against Byte's unchecked indicator, pixel by pixel.
void checkWidthMark(const Screen& screen, const QString& look, const QWidget& window) {
    const driver::Page& decimal = driver::pages[0];
    auto* checked = driver::control<QRadioButton>(window, QLatin1String(decimal.indicators[1]));
    auto* unchecked = driver::control<QRadioButton>(window, QLatin1String(decimal.indicators[0]));
    const QRect mark = screen.pixels(checked, indicatorArea(checked));
    const QRect noMark = screen.pixels(unchecked, indicatorArea(unchecked));
    int distinct = 0;
    for (int y = 0; y < std::min(mark.height(), noMark.height()); ++y)
        for (int x = 0; x < std::min(mark.width(), noMark.width()); ++x)
            distinct += contrast(screen.image.pixelColor(mark.topLeft() + QPoint(x, y)),
                                 screen.image.pixelColor(noMark.topLeft() + QPoint(x, y))) >= 3;
    const double share = 100.0 * distinct / (mark.width() * mark.height());
    report(checked->isChecked() && !unchecked->isChecked() && share >= 15,
           QStringLiteral("%1: %2 % of the checked width's indicator differs 3:1 from an "
                          "unchecked one")
               .arg(look)
               .arg(share, 0, 'f', 0));
}

// The sides along which a box shows something 3:1 against the window, each as a share.
Sides contrasting(const Screen& screen, const QWidget* box, const QColor& background) {
    return frameLines(screen, screen.pixels(box),
                      [&](QRgb pixel) { return contrast(QColor(pixel), background) >= 3; });
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    qtfixes::install();
    Form1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    window.activateWindow();
    driver::convert(window, QStringLiteral("radioButtonFromDecToBin"), QStringLiteral("300"));
    auto* history = driver::control<platform::TextBox>(window, QStringLiteral("txtFromDecResult"));
    auto* input = driver::control<platform::TextBox>(window, QStringLiteral("txtFromDecInput"));
    // Each box is measured while the other has the focus, once the screen is still: windows11
    // moves a mark into place in 150 ms.
    auto shotWithFocusOn = [&window](QWidget* box) {
        box->setFocus();
        return stillShot(window);
    };
    const Screen inputFocused = shotWithFocusOn(input);
    const Screen historyFocused = shotWithFocusOn(history);
    if (argc > 1)
        inputFocused.image.save(QString::fromLocal8Bit(argv[1]));
    const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    const QString style = proxy ? proxy->baseStyle()->name() : QApplication::style()->name();
    const QString look =
        QStringLiteral("%1 at %2 %, %3")
            .arg(style)
            .arg(qRound(inputFocused.ratio * 100))
            .arg(QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark
                     ? QStringLiteral("dark")
                     : QStringLiteral("light"));
    const QColor background = window.palette().color(QPalette::Window);

    checkTextBoxFrame(inputFocused, look, background, history);
    // windowsvista's input box still loses most of its right edge at 125 %.
    if (style == QLatin1String("windows11"))
        checkTextBoxFrame(historyFocused, look, background, input);
    for (const char* name : {"groupBoxFromDecBitWidth", "groupBox4"})
        checkGroupFrame(inputFocused, look, background,
                        driver::control<QGroupBox>(window, QLatin1String(name)));
    checkWidthMark(inputFocused, look, window);
    // windows11's marks of the input box, 3:1 against the window (windowsvista's do not reach it
    // under Wine's theme): focused, the focus mark all round; unfocused, the line under the box.
    if (style == QLatin1String("windows11")) {
        const Sides focus = contrasting(inputFocused, input, background);
        report(std::min({focus.left, focus.top, focus.right, focus.bottom}) >= 90,
               QStringLiteral("%1: the focused input box's mark, 3:1 against the window, shows "
                              "along %2")
                   .arg(look, describe(focus)));
        const Sides outline = contrasting(historyFocused, input, background);
        report(std::max({outline.left, outline.top, outline.right, outline.bottom}) >= 90,
               QStringLiteral("%1: the unfocused input box's outline, 3:1 against the window, "
                              "shows along %2")
                   .arg(look, describe(outline)));
    }
    return failures ? 1 : 0;
}
