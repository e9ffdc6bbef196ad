// The direction buttons' labels at the compositor's scale, run by kwin_scale.py under KWin's
// Wayland at 125 % with Breeze: each label keeps every pixel row a plain radio button of the same
// text shows. What is measured is the window's buffer, the very pixels the compositor is given.
#include "../windowdriver.h"
#include "qtfixes/install.h"
#include "qtfixes/windowstyle.h"
#include "window/form1.h"

#include <QApplication>
#include <QBackingStore>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>

#include <cmath>

namespace {

// What the compositor is given of a window, in device pixels: its backing store's buffer once
// the whole window is painted anew.
QImage buffer(QWidget* window) {
    window->repaint();
    QPaintDevice* device = window->backingStore()->paintDevice();
    if (device->devType() != QInternal::Image)
        qFatal("the window's backing store is no image");
    return *static_cast<QImage*>(device);
}

// The device rows of a button's label that hold text: pixels far darker than the button's
// background right of the indicator.
struct Ink {
    int top = -1, bottom = -1, rows = 0, lastRow = -1;

    static Ink of(QRadioButton* button) {
        QWidget* window = button->window();
        const QImage image = buffer(window);
        const qreal ratio = window->devicePixelRatioF();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect label =
            button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
        const QRectF logical(QPointF(button->mapTo(window, label.topLeft())), QSizeF(label.size()));
        const QRect device(
            QPoint(int(std::floor(logical.left() * ratio)), int(std::floor(logical.top() * ratio))),
            QPoint(int(std::ceil(logical.right() * ratio)) - 1,
                   int(std::ceil(logical.bottom() * ratio)) - 1));
        const QColor background = button->palette().color(QPalette::Window);
        // Saved for a look where the test fails.
        image.copy(device).save(button->objectName() + QStringLiteral(".png"));
        Ink ink;
        ink.lastRow = device.bottom() - device.top();
        for (int y = device.top(); y <= device.bottom(); ++y) {
            bool text = false;
            for (int x = device.left(); x <= device.right() && !text; ++x)
                text = std::abs(qGray(image.pixel(x, y)) - qGray(background.rgb())) > 96;
            if (!text)
                continue;
            if (ink.top < 0)
                ink.top = y - device.top();
            ink.bottom = y - device.top();
            ++ink.rows;
        }
        return ink;
    }
};

} // namespace

class TestScaledText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void labelsKeepTheirRows_data();
    void labelsKeepTheirRows();
};

void TestScaledText::initTestCase() {
    qtfixes::install();
    if (QStyle* breeze = QStyleFactory::create(QStringLiteral("Breeze")))
        QApplication::setStyle(new qtfixes::WindowStyle(breeze));
    const auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    qInfo("platform %s, style %s, font %s, screen %s at %g",
          qPrintable(QGuiApplication::platformName()),
          qPrintable(proxy ? proxy->baseStyle()->name() : QApplication::style()->name()),
          qPrintable(QApplication::font().toString()),
          qPrintable(QGuiApplication::primaryScreen()->name()),
          QGuiApplication::primaryScreen()->devicePixelRatio());
}

// At the platform's font and at Plasma's, Noto Sans 10 pt.
void TestScaledText::labelsKeepTheirRows_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("family");
    for (const char* family : {"", "Noto Sans"})
        for (const driver::Page& page : driver::pages)
            for (const char* direction : page.directions)
                QTest::addRow("%s, %s", direction, *family ? family : "the platform's font")
                    << QString::fromLatin1(direction) << QString::fromLatin1(family);
}

void TestScaledText::labelsKeepTheirRows() {
    QFETCH(QString, button);
    QFETCH(QString, family);
    const QFont platformFont = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(platformFont); });
    if (!family.isEmpty()) {
        if (!QFontDatabase::hasFamily(family))
            QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
        QApplication::setFont(QFont(family, 10));
    }
    Form1 window;
    auto* shown = driver::control<QRadioButton>(window, button);
    auto* tabs = driver::control<QTabWidget>(window, QStringLiteral("tabControl1"));
    tabs->setCurrentIndex(driver::pageOf(button));

    // The same text in a plain radio button of its size hint, over the page's history, where it
    // meets the device pixels as ours does: 20 logical pixels are whole device pixels at every
    // scale in steps of a quarter. (A window of its own KWin 6.3 may give another size.)
    QWidget* page = tabs->currentWidget();
    auto* plain = new QRadioButton(shown->text(), page);
    plain->setObjectName(QStringLiteral("plain ") + button);
    plain->setFocusPolicy(Qt::NoFocus); // as ours, drawn without a focus frame
    const QPoint offset = shown->mapTo(page, QPoint(0, 0));
    plain->setGeometry(
        QRect(QPoint(offset.x() % 20 + 20, offset.y() % 20 + 20), plain->sizeHint()));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The compositor tells a surface its fractional scale once it is on an output: the first
    // frame may come before. (The output itself tells Qt the scale rounded up.)
    auto fractional = [](const QWidget& widget) {
        return widget.devicePixelRatioF() != std::ceil(widget.devicePixelRatioF());
    };
    QTRY_VERIFY2(fractional(window), qPrintable(QString::number(window.devicePixelRatioF())));
    const Ink ours = Ink::of(shown);
    const Ink theirs = Ink::of(plain);
    qInfo("%s at scale %g: %d text rows (%d to %d of 0 to %d), a plain button %d (%d to %d of %d)",
          qPrintable(button), window.devicePixelRatioF(), ours.rows, ours.top, ours.bottom,
          ours.lastRow, theirs.rows, theirs.top, theirs.bottom, theirs.lastRow);
    QVERIFY2(theirs.rows > 0, "no text found in the plain button");
    QVERIFY2(ours.rows >= theirs.rows,
             qPrintable(QStringLiteral("%1 shows %2 rows of text, a plain button %3")
                            .arg(button)
                            .arg(ours.rows)
                            .arg(theirs.rows)));
}

QTEST_MAIN(TestScaledText)
#include "tst_scaledtext.moc"
