// look_probe: the window as Windows' own platform puts it on the screen, measured from the screen's
// pixels at whatever scale and colour scheme Windows (here Wine) is set to. The real-window test
// under Wine runs it at 125 % and in dark mode. It converts 300, a Word, and checks:
// - every side of the frames of the history, Bit Width and To... (and under windows11 of the
//   input box) shows a line along 90 % of it, each text box measured while the other has the
//   focus;
// - the checked width indicator differs from an unchecked one by 3:1 (WCAG non-text contrast)
//   over 15 % of the indicator at least;
// - windows11: the focused input box's mark is 3:1 against the window all round, and unfocused
//   its outline is, along one whole side;
// - every radio button's ring shows all the rows the style draws for it;
// - no black line runs along a text box's scroll bars, their corner or its frame, and each side of
//   its frame shows as much as on a plain text box of the style's own at the same place and size.
// Prints one line a check, "ok ..." or "FAIL ...", and exits with 1 if any failed. Given a file
// name, it also keeps the screen with the input focused there as a PNG, to look at, and the plain
// boxes' beside it (NAME-plain.png).
#include "platform/application.h"
#include "platform/textbox.h"
#include "qtfixes/install.h"
#include "styleanimation.h"
#include "wcag.h"
#include "window/form1.h"
#include "windowdriver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontInfo>
#include <QGroupBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <memory>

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

// The screen as shown, and where a widget lies on it in its pixels: every pixel it covers, even in
// part, as a style may draw its outermost line in a pixel the widget only partly covers.
struct Screen {
    QImage image;
    qreal ratio = 1;

    QRect pixels(const QWidget* widget, QRect area = QRect()) const {
        if (area.isNull())
            area = widget->rect();
        const QRectF logical(QRectF(area).translated(widget->mapToGlobal(QPointF(0, 0))));
        const QRectF device(logical.topLeft() * ratio, logical.size() * ratio);
        const double rounding = 0.01;
        return QRect(QPoint(int(std::floor(device.left() + rounding)),
                            int(std::floor(device.top() + rounding))),
                     QPoint(int(std::ceil(device.right() - rounding)) - 1,
                            int(std::ceil(device.bottom() - rounding)) - 1));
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
    // Two logical pixels deep, from the pixel the widget only partly covers.
    const int band = int(std::ceil(2 * screen.ratio)) + 1;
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

// The rows the radio button's ring covers as the style draws it with nothing cut off, and the
// columns it takes: a picture of the indicator alone, with room all round.
struct Ring {
    int height = 0;
    int left = 0, right = -1; // its columns from the indicator's left, in screen pixels
    int top = 0;              // its first row from the indicator's top
};

// A pixel the style drew on the window's colour, faint anti-aliased edges left aside.
bool drawnOn(QRgb pixel, const QColor& background) {
    const QColor colour(pixel);
    return std::max({std::abs(colour.red() - background.red()),
                     std::abs(colour.green() - background.green()),
                     std::abs(colour.blue() - background.blue())}) > 32;
}

Ring ringDrawn(QRadioButton* button, qreal ratio, const QColor& background) {
    const QRect indicator = indicatorArea(button);
    const int room = 8;
    QImage picture((indicator.size() + QSize(2 * room, 2 * room)) * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(background);
    QStyleOptionButton option;
    option.initFrom(button);
    option.state |= (button->isChecked() ? QStyle::State_On : QStyle::State_Off);
    option.rect = indicator;
    // A stand-in keeps the style's animation state off the button; it has no change to animate.
    QObject standIn;
    standIn.setProperty("_q_stylestate", int(option.state));
    option.styleObject = &standIn;
    {
        QPainter painter(&picture);
        painter.translate(room - indicator.left(), room - indicator.top());
        button->style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter, button);
    }
    QRect drawn;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (drawnOn(picture.pixel(x, y), background))
                drawn |= QRect(x, y, 1, 1);
    const int roomPixels = qRound(room * ratio);
    drawn.translate(-roomPixels, -roomPixels);
    return {drawn.height(), drawn.left(), drawn.right(), drawn.top()};
}

// The ring's rows that show on the screen, looked for a little above and below where it should be:
// a button lower than its indicator cuts the ring off at its top and bottom.
void checkRingWhole(const Screen& screen, const QString& look, const QColor& background,
                    QRadioButton* button) {
    const Ring ring = ringDrawn(button, screen.ratio, background);
    const QRect indicator = screen.pixels(button, indicatorArea(button));
    const int margin = 2;
    int shown = 0;
    for (int y = indicator.top() + ring.top - margin;
         y < indicator.top() + ring.top + ring.height + margin; ++y) {
        bool drawn = false;
        for (int x = indicator.left() + ring.left; x <= indicator.left() + ring.right; ++x)
            drawn = drawn || drawnOn(screen.image.pixel(x, y), background);
        shown += drawn;
    }
    report(ring.height > 0 && shown >= ring.height,
           QStringLiteral("%1: %2's ring shows %3 of the %4 rows the style draws")
               .arg(look, button->objectName())
               .arg(shown)
               .arg(ring.height));
}

// The longest run of black pixels, across or down, in the box outside its text area: along its
// scroll bars, their corner and its frame, where the style draws nothing black.
int longestBlackRun(const Screen& screen, const QAbstractScrollArea* box) {
    const QRect area = screen.pixels(box);
    const QRect text = screen.pixels(box->viewport());
    auto black = [&](int x, int y) {
        const QColor pixel = screen.image.pixelColor(x, y);
        return !text.contains(x, y) && std::max({pixel.red(), pixel.green(), pixel.blue()}) <= 16;
    };
    int longest = 0;
    for (bool across : {true, false}) {
        const int lines = across ? area.height() : area.width();
        const int length = across ? area.width() : area.height();
        for (int line = 0; line < lines; ++line) {
            int run = 0;
            for (int along = 0; along < length; ++along) {
                const bool isBlack = across ? black(area.left() + along, area.top() + line)
                                            : black(area.left() + line, area.top() + along);
                run = isBlack ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
    }
    return longest;
}

QString baseStyleName() {
    const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    return proxy ? proxy->baseStyle()->name() : QApplication::style()->name();
}

// Plain text boxes of the style itself, without the program's proxy, each where and as large as
// one of the window's, with both scroll bars, in a window of the same size at the same place.
struct PlainBoxes {
    // A style of its own: the program's proxy would still draw the base style's parts.
    std::unique_ptr<QStyle> style{QStyleFactory::create(baseStyleName())};
    QWidget window;
    std::vector<QPlainTextEdit*> boxes;

    PlainBoxes(const QWidget& original, const std::vector<const platform::TextBox*>& models) {
        window.setStyle(style.get());
        window.setWindowFlags(original.windowFlags());
        window.setFixedSize(original.size());
        for (const platform::TextBox* model : models) {
            auto* box = new QPlainTextEdit(&window);
            box->setObjectName(QStringLiteral("plain ") + model->objectName());
            box->setGeometry(QRect(model->mapTo(&original, QPoint(0, 0)), model->size()));
            box->setLineWrapMode(QPlainTextEdit::NoWrap);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->setFocusPolicy(Qt::NoFocus);
            boxes.push_back(box);
        }
        // A widget's style does not pass to its children: each is given it.
        for (QWidget* widget : window.findChildren<QWidget*>())
            widget->setStyle(style.get());
        window.move(original.pos());
    }
};

// Each side of the box's frame, unfocused: a line between the window behind it and the box's own
// background, along 90 % of it, shown beside the plain box's figures. And along its scroll bars
// and frame, where the style draws nothing black, no black line 3 logical pixels long.
void checkTextBoxFrame(const Screen& screen, const Screen& plainScreen, const QString& look,
                       const QColor& background, const platform::TextBox* box,
                       const QPlainTextEdit* plain) {
    auto sidesOf = [&](const Screen& on, const QPlainTextEdit* of) {
        return frameLines(on, on.pixels(of),
                          lineBetween(background, of->palette().color(QPalette::Base)));
    };
    const Sides sides = sidesOf(screen, box);
    report(
        std::min({sides.left, sides.top, sides.right, sides.bottom}) >= 90,
        QStringLiteral("%1: %2's frame shows along %3 (a plain box's along %4)")
            .arg(look, box->objectName(), describe(sides), describe(sidesOf(plainScreen, plain))));
    const int run = longestBlackRun(screen, box);
    report(run < int(std::ceil(3 * screen.ratio)),
           QStringLiteral("%1: the longest black line along %2's scroll bars and frame is %3 px "
                          "(a plain box's %4 px)")
               .arg(look, box->objectName())
               .arg(run)
               .arg(longestBlackRun(plainScreen, plain)));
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
    // The style's own boxes on the screen, unfocused, for comparison. X keeps a window's old
    // pixels where a new one paints none: the window goes first, and the empty screen shows.
    PlainBoxes plain(window, {history, input});
    const QPoint middle = inputFocused.pixels(&window).center();
    window.hide();
    const QRgb shown = inputFocused.image.pixel(middle);
    if (!QTest::qWaitFor([&] { return shot().image.pixel(middle) != shown; }))
        return 2;
    plain.window.show();
    plain.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&plain.window))
        return 2;
    // Their text comes once they are shown, as the window's did, with its repaints.
    plain.boxes[0]->setPlainText(history->Text());
    plain.boxes[1]->setPlainText(input->Text());
    const Screen plainBoxes = stillShot(plain.window);
    if (argc > 1)
        plainBoxes.image.save(QString::fromLocal8Bit(argv[1]).replace(QLatin1String(".png"),
                                                                      QLatin1String("-plain.png")));
    const QString style = baseStyleName();
    const QString look =
        QStringLiteral("%1 at %2 %, %3")
            .arg(style)
            .arg(qRound(inputFocused.ratio * 100))
            .arg(QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark
                     ? QStringLiteral("dark")
                     : QStringLiteral("light"));
    const QColor background = window.palette().color(QPalette::Window);
    // Wine's own Tahoma (fonts-wine), as users have it, not a fallback face.
    const QFontInfo font(QApplication::font());
    report(font.family() == QLatin1String("Tahoma"),
           QStringLiteral("%1: the window's font is %2, %3 px high")
               .arg(look, font.family())
               .arg(QFontMetrics(QApplication::font()).height()));

    checkTextBoxFrame(inputFocused, plainBoxes, look, background, history, plain.boxes[0]);
    checkTextBoxFrame(historyFocused, plainBoxes, look, background, input, plain.boxes[1]);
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
    for (QRadioButton* button : window.findChildren<QRadioButton*>())
        if (button->isVisibleTo(&window))
            checkRingWhole(inputFocused, look, background, button);
    return failures ? 1 : 0;
}
