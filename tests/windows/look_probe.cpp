// look_probe: the window as Windows' own platform puts it on the screen, measured from the screen's
// pixels at whatever scale and colour scheme Windows (here Wine) is set to. The real-window test
// under Wine runs it at 125 % and in dark mode. It converts 300, a Word, and checks:
// - every side of the frames of the history, Bit Width and To... shows a line along 90 % of it;
// - the checked width indicator differs from an unchecked one by 3:1 (WCAG non-text contrast)
//   over 15 % of the indicator at least;
// - windows11: the unfocused input box shows its outline, 3:1 against the window, along one
//   whole side.
// Prints one line a check, "ok ..." or "FAIL ...", and exits with 1 if any failed.
#include "platform/application.h"
#include "platform/textbox.h"
#include "wcag.h"
#include "window/form1.h"
#include "windowdriver.h"

#include <QApplication>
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

bool differs(QRgb a, QRgb b) {
    const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                               std::abs(qBlue(a) - qBlue(b))});
    return most >= 8;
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

// The share of positions along each side (the middle 80 %, away from the corners) where the
// outermost pixels of the area show anything other than the background beside the frame.
struct Sides {
    double left, top, right, bottom;
};

Sides frameLines(const Screen& screen, const QRect& area, QRgb background,
                 const std::function<bool(QRgb)>& shows) {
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
                if (shows(pixel) && differs(pixel, background)) {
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

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    platform::initializeApplication();
    Form1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    window.activateWindow();
    driver::convert(window, QStringLiteral("radioButtonFromDecToBin"), QStringLiteral("300"));
    auto* history = driver::control<platform::TextBox>(window, QStringLiteral("txtFromDecResult"));
    auto* input = driver::control<platform::TextBox>(window, QStringLiteral("txtFromDecInput"));
    history->setFocus();
    QTest::qWait(1000); // windows11 moves a mark into place in 150 ms; the window manager maps
    const Screen screen = shot();
    const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    const QString style = proxy ? proxy->baseStyle()->name() : QApplication::style()->name();
    const QString look =
        QStringLiteral("%1 at %2 %, %3")
            .arg(style)
            .arg(qRound(screen.ratio * 100))
            .arg(QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark
                     ? QStringLiteral("dark")
                     : QStringLiteral("light"));
    const QRgb background = window.palette().color(QPalette::Window).rgb();

    // The history's frame: its line is anything but the window behind it and the box's own
    // background.
    const QRgb inside = history->palette().color(QPalette::Base).rgb();
    const Sides sides = frameLines(screen, screen.pixels(history), background,
                                   [inside](QRgb pixel) { return differs(pixel, inside); });
    report(std::min({sides.left, sides.top, sides.right, sides.bottom}) >= 90,
           QStringLiteral("%1: the history's frame shows along %2").arg(look, describe(sides)));
    for (const char* name : {"groupBoxFromDecBitWidth", "groupBox4"}) {
        auto* group = driver::control<QGroupBox>(window, QLatin1String(name));
        // The top line runs through the caption: measured from the caption's middle down.
        const QRect frame = screen.pixels(group).adjusted(
            0, int(group->fontMetrics().height() * screen.ratio), 0, 0);
        const Sides sides = frameLines(screen, frame, background, [](QRgb) { return true; });
        report(std::min({sides.left, sides.right, sides.bottom}) >= 90,
               QStringLiteral("%1: %2's frame shows along left %3 %, right %4 %, bottom %5 %")
                   .arg(look, QLatin1String(name))
                   .arg(sides.left, 0, 'f', 0)
                   .arg(sides.right, 0, 'f', 0)
                   .arg(sides.bottom, 0, 'f', 0));
    }

    // The width found, Word, against Byte's unchecked indicator.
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

    // The unfocused input box's outline against the window, as Windows 11 draws it: a line
    // under the box (windowsvista's grey frame does not reach 3:1 under Wine's theme).
    if (style != QLatin1String("windows11"))
        return failures ? 1 : 0;
    const QColor window_ = QColor(background);
    const Sides outline = frameLines(screen, screen.pixels(input), background, [&](QRgb pixel) {
        return contrast(QColor(pixel), window_) >= 3;
    });
    report(std::max({outline.left, outline.top, outline.right, outline.bottom}) >= 90,
           QStringLiteral("%1: the unfocused input box's outline, 3:1 against the window, shows "
                          "along %2")
               .arg(look, describe(outline)));
    return failures ? 1 : 0;
}
