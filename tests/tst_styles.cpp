// The window under every installed style and several scales (QT_SCALE_FACTOR), as the screen
// shows it: each box's frame as whole as a plain text box's, and no selection without the focus.
#include "desktopstyles.h"
#include "platform/textbox.h"
#include "qtfixes/windowstyle.h"
#include "styleanimation.h"
#include "window/form1.h"
#include "windowdriver.h"

#include <QApplication>
#include <QBackingStore>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

using platform::TextBox;

namespace {

// What the screen shows of a window, in device pixels: its backing store (Qt 6.4's offscreen
// grabWindow() clips to the logical size).
QImage onScreen(QWidget* window) {
    QPaintDevice* device = window->backingStore()->paintDevice();
    if (device->devType() != QInternal::Image)
        qFatal("the window's backing store is no image");
    QImage image = *static_cast<QImage*>(device);
    image.setDevicePixelRatio(window->devicePixelRatioF());
    return image;
}

bool differs(const QColor& a, const QColor& b) {
    const int tolerance = 8;
    return std::abs(a.red() - b.red()) > tolerance || std::abs(a.green() - b.green()) > tolerance ||
           std::abs(a.blue() - b.blue()) > tolerance;
}

// For each side of a box, the share of it where the frame band shows neither the colour around
// nor the colour inside the box; the rounded corners left out.
struct FrameShares {
    double top = 0, left = 0, bottom = 0, right = 0;

    static FrameShares of(const QImage& screen, QAbstractScrollArea* box) {
        const qreal ratio = screen.devicePixelRatio();
        const QRectF logical(box->mapTo(box->window(), QPoint(0, 0)), box->size());
        // Every device pixel the box covers, whole or in part.
        const QRect rect(
            QPoint(int(std::floor(logical.left() * ratio)), int(std::floor(logical.top() * ratio))),
            QPoint(int(std::ceil(logical.right() * ratio)) - 1,
                   int(std::ceil(logical.bottom() * ratio)) - 1));
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
        const int depth = std::max(2, int(std::ceil(frame * ratio)) + 1);
        const int corner = int(std::ceil(6 * ratio));
        const QColor around = box->parentWidget()->palette().color(QPalette::Window);
        const QPoint inner = box->viewport()->mapTo(
            box->window(), box->viewport()->rect().bottomRight() - QPoint(3, 3));
        const QColor inside = screen.pixelColor(inner * ratio);
        auto shows = [&](QPoint from, QPoint inward) {
            for (int step = 0; step < depth; ++step, from += inward) {
                const QColor pixel = screen.pixelColor(from);
                if (differs(pixel, around) && differs(pixel, inside))
                    return true;
            }
            return false;
        };
        auto share = [&](QPoint start, QPoint along, int length, QPoint inward) {
            int shown = 0, count = 0;
            for (int at = corner; at < length - corner; ++at, ++count)
                shown += shows(start + along * at, inward);
            return count ? double(shown) / count : 0;
        };
        FrameShares shares;
        shares.top = share(rect.topLeft(), {1, 0}, rect.width(), {0, 1});
        shares.bottom = share(rect.bottomLeft(), {1, 0}, rect.width(), {0, -1});
        shares.left = share(rect.topLeft(), {0, 1}, rect.height(), {1, 0});
        shares.right = share(rect.topRight(), {0, 1}, rect.height(), {-1, 0});
        return shares;
    }

    QString text() const {
        return QStringLiteral("top %1 %, left %2 %, bottom %3 %, right %4 %")
            .arg(std::lround(top * 100))
            .arg(std::lround(left * 100))
            .arg(std::lround(bottom * 100))
            .arg(std::lround(right * 100));
    }

    // Each side shows at least as much frame as the other's, but for a few positions.
    bool asWholeAs(const FrameShares& other) const {
        const double slack = 0.02;
        return top >= other.top - slack && left >= other.left - slack &&
               bottom >= other.bottom - slack && right >= other.right - slack;
    }
};

// A plain text box by the style alone, of a box's size and place, so both meet the screen's pixels
// alike at any scale.
struct PlainBox {
    PlainBox(QStyle* style, const QWidget* like) {
        window.setStyle(style);
        window.setBackgroundRole(QPalette::Window);
        window.setAutoFillBackground(true);
        const QPoint place = like->mapTo(like->window(), QPoint(0, 0));
        auto* form = new QVBoxLayout(&window);
        form->setContentsMargins(place.x(), place.y(), 16, 16);
        form->setSpacing(8);
        box = new QPlainTextEdit(&window);
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setFixedSize(like->size());
        form->addWidget(box);
        form->addWidget(new QLabel(QStringLiteral("Plain text box"), &window));
        // Set once the box is laid out: a style may measure the frame for the place the box is in.
        box->setStyle(style);
        window.show();
    }

    QWidget window;
    QPlainTextEdit* box = nullptr;
};

bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class TestStyles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void framesAreWhole_data();
    void framesAreWhole();
    void unfocusedHistoryShowsNoSelection_data();
    void unfocusedHistoryShowsNoSelection();

private:
    // A shown, active window under the row's style after a command.
    std::unique_ptr<Form1> convertedWindow();

    QString style_;
    QStyle* plainStyle_ = nullptr;
};

void TestStyles::initTestCase_data() {
    QTest::addColumn<QString>("style");
    for (const char* name : desktop::styleNames)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestStyles::init() {
    QFETCH_GLOBAL(QString, style);
    style_ = style;
    if (!desktop::useStyle(style))
        QSKIP(qPrintable(desktop::notInstalled(style)));
    plainStyle_ = QStyleFactory::create(style);
}

void TestStyles::cleanup() {
    delete plainStyle_;
    plainStyle_ = nullptr;
}

std::unique_ptr<Form1> TestStyles::convertedWindow() {
    auto window = std::make_unique<Form1>();
    window->show();
    if (!activate(window.get()))
        qFatal("the window did not become active");
    driver::control<TextBox>(*window, QStringLiteral("txtFromDecInput"))->setFocus();
    driver::convert(*window, QStringLiteral("radioButtonFromDecToBin"), QStringLiteral("255"));
    return window;
}

void TestStyles::framesAreWhole_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("focused");
    QTest::newRow("input, unfocused") << "txtFromDecInput" << false;
    QTest::newRow("input, focused") << "txtFromDecInput" << true;
    QTest::newRow("history, unfocused") << "txtFromDecResult" << false;
    QTest::newRow("history, focused") << "txtFromDecResult" << true;
}

// The row's box with or without the focus against a plain box; styles may fade the focus frame in,
// so it is measured for up to a second. On failure both pictures stay in the working folder.
void TestStyles::framesAreWhole() {
    QFETCH(QString, box);
    QFETCH(bool, focused);
    const auto window = convertedWindow();
    auto* shown = driver::control<TextBox>(*window, box);
    PlainBox plain(plainStyle_, shown);

    QVERIFY(activate(&plain.window));
    if (focused)
        plain.box->setFocus();
    else
        plain.box->clearFocus();
    QCOMPARE(plain.box->hasFocus(), focused);
    plain.window.repaint(); // Qt's styles begin an animation as they paint
    QTRY_VERIFY(!styleAnimates(plain.window));
    const QImage reference = plain.window.grab().toImage();
    const FrameShares expected = FrameShares::of(reference, plain.box);

    QVERIFY(activate(window.get()));
    QWidget* focus = focused ? static_cast<QWidget*>(shown)
                             : driver::control<QWidget>(*window, QStringLiteral("btnConvert"));
    focus->setFocus();
    QCOMPARE(shown->hasFocus(), focused);
    const qreal scale = window->devicePixelRatioF();
    FrameShares measured;
    auto whole = [&] {
        measured = FrameShares::of(onScreen(window.get()), shown);
        return measured.asWholeAs(expected);
    };
    const bool wasWhole = QTest::qWaitFor(whole, 1000);
    const QString name =
        QStringLiteral("tst_styles-%1-%2-%3").arg(style_).arg(scale).arg(QTest::currentDataTag());
    if (!wasWhole) {
        onScreen(window.get()).save(name + QStringLiteral(".png"));
        reference.save(name + QStringLiteral("-plain.png"));
    }
    qInfo("%s at scale %g: %s (a plain box: %s)", qPrintable(style_), scale,
          qPrintable(measured.text()), qPrintable(expected.text()));
    QVERIFY2(wasWhole, qPrintable(QStringLiteral("%1: %2, where a plain box shows %3 (%4*.png)")
                                      .arg(style_, measured.text(), expected.text(), name)));
}

void TestStyles::unfocusedHistoryShowsNoSelection_data() {
    QTest::addColumn<bool>("activeWindow");
    QTest::newRow("active window") << true;
    QTest::newRow("inactive window") << false;
}

// The history selected as it took the focus looks unselected once the focus has gone on.
void TestStyles::unfocusedHistoryShowsNoSelection() {
    QFETCH(bool, activeWindow);
    const auto window = convertedWindow();
    auto* history = driver::control<TextBox>(*window, QStringLiteral("txtFromDecResult"));
    history->setFocus();
    driver::control<TextBox>(*window, QStringLiteral("txtFromDecInput"))->setFocus();
    QWidget other;
    if (!activeWindow) {
        other.show();
        QVERIFY(activate(&other));
    }
    QVERIFY(!history->hasFocus());
    QVERIFY(history->textCursor().hasSelection());
    const qreal ratio = window->devicePixelRatioF();
    const QRect area(QRectF(QRectF(history->viewport()->mapTo(window.get(), QPoint(0, 0)),
                                   history->viewport()->size())
                                    .topLeft() *
                                ratio,
                            QSizeF(history->viewport()->size()) * ratio)
                         .toAlignedRect());
    history->viewport()->repaint();
    const QImage selected = onScreen(window.get()).copy(area);
    QTextCursor caret = history->textCursor();
    caret.clearSelection();
    history->setTextCursor(caret);
    history->viewport()->repaint();
    const QImage unselected = onScreen(window.get()).copy(area);
    int differing = 0;
    for (int y = 0; y < selected.height(); ++y)
        for (int x = 0; x < selected.width(); ++x)
            differing += selected.pixel(x, y) != unselected.pixel(x, y);
    qInfo("%s at scale %g: %d pixels differ", qPrintable(style_), ratio, differing);
    QCOMPARE(differing, 0);
}

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
