#include "qtfixes/windowstyle.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyleOption>
#include <QWidget>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace qtfixes {

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
constexpr int fusionGroupBoxTopMargin = 3; // groupBoxTopMargin in qfusionstyle.cpp 6.4
#endif

// The rectangle a pixel smaller on the right or at the bottom where that side ends inside a
// device pixel. At 125 % windowsvista scales a frame and rounds it past that side, where it is cut
// off (qwindowsvistastyle.cpp 6.8, the Qt built for Windows). On a Qt upgrade, build without it: if
// look_probe under Wine still finds the group frames whole at 125 %, it goes.
QRect withinWholePixels(const QRect& rect, const QPainter* painter) {
    const QRectF device = painter->deviceTransform().mapRect(QRectF(rect));
    auto whole = [](qreal position) { return std::abs(position - std::round(position)) < 0.01; };
    return rect.adjusted(0, 0, whole(device.right()) ? 0 : -1, whole(device.bottom()) ? 0 : -1);
}

// QPalette::Accent came with Qt 6.6, windows11 with 6.7: these guards go with 6.4.
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
bool darkScheme() {
    return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
}
#endif

} // namespace

WindowStyle::WindowStyle(QStyle* style)
    : QProxyStyle(style) {}

void WindowStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const {
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !captioned(group) || !(group->subControls & SC_GroupBoxFrame)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    drawGroupFrame(*group, painter, widget);
    QStyleOptionGroupBox rest = *group;
    rest.subControls &= ~SC_GroupBoxFrame;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}

// The style's own frame from the caption's middle down, broken off around the caption.
void WindowStyle::drawGroupFrame(const QStyleOptionGroupBox& group, QPainter* painter,
                                 const QWidget* widget) const {
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(group);
    frame.features = group.features;
    frame.lineWidth = group.lineWidth;
    frame.midLineWidth = group.midLineWidth;
    frame.rect = subControlRect(CC_GroupBox, &group, SC_GroupBoxFrame, widget);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Fusion draws the frame this much lower (qfusionstyle.cpp 6.4; 6.8 does not). Goes with 6.4.
    if (over("fusion")) {
        frame.rect.setTop(frame.rect.top() -
                          std::max(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                                   group.fontMetrics.height()) -
                          fusionGroupBoxTopMargin);
    }
#endif
    const QRect caption = subControlRect(CC_GroupBox, &group, SC_GroupBoxLabel, widget);
    const int gap = group.fontMetrics.averageCharWidth() / 2;
    painter->save();
    painter->setClipRegion(QRegion(group.rect) - caption.adjusted(-gap, 0, gap, 0),
                           Qt::IntersectClip);
    // Breeze replaces the painter's clip with its own to paint under the caption (breezestyle.cpp,
    // Breeze 6.3). Drawn first on a picture of its own, the frame keeps to our clip. Goes when
    // Breeze keeps the clip it is given.
    if (over("breeze"))
        painter->drawPixmap(group.rect.topLeft(), drawnApart(frame, group.rect, painter, widget));
    else
        proxy()->drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
    painter->restore();
}

// The frame alone on a transparent picture of the area.
QPixmap WindowStyle::drawnApart(const QStyleOptionFrame& frame, const QRect& area,
                                const QPainter* painter, const QWidget* widget) const {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1;
    QPixmap picture(area.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter apart(&picture);
    apart.translate(-area.topLeft());
    proxy()->drawPrimitive(PE_FrameGroupBox, &frame, &apart, widget);
    return picture;
}

// Windows' group: the frame starts at the caption's middle; the caption stands in from the corner.
QRect WindowStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl part, const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !captioned(group))
        return rect;
    if (part == SC_GroupBoxFrame) {
        rect = group->rect;
        rect.setTop(subControlRect(control, option, SC_GroupBoxLabel, widget).center().y());
    } else if (part == SC_GroupBoxLabel) {
        const bool leftToRight = group->direction != Qt::RightToLeft;
        const int inset =
            leftToRight ? rect.left() - group->rect.left() : group->rect.right() - rect.right();
        const int indent = group->fontMetrics.averageCharWidth();
        if (inset < indent)
            rect.translate(leftToRight ? indent : -indent, 0);
    }
    return rect;
}

bool WindowStyle::captioned(const QStyleOptionGroupBox* group) {
    return group && !group->text.isEmpty();
}

void WindowStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (!(option->state & State_HasFocus))
        return;
    // The focus in the highlight colour, in every style: Fusion marks a line edit so, but not a
    // scroll area (qfusionstyle.cpp 6.4 to 6.11).
    if (element == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget))
        drawFocusFrame(painter, option->rect, option->palette);
    // And inside the focused tab, which Fusion only tints.
    if (element == CE_TabBarTabShape && qstyleoption_cast<const QStyleOptionTab*>(option))
        drawFocusFrame(painter, option->rect.adjusted(2, 2, -2, -2), option->palette);
}

void WindowStyle::drawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette) {
    painter->save();
    painter->setPen(QPen(palette.color(QPalette::Highlight), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

bool WindowStyle::over(const char* style) const {
    return baseStyle()->name().compare(QLatin1String(style), Qt::CaseInsensitive) == 0;
}

void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element == PE_IndicatorRadioButton && button && !(button->state & State_Enabled) &&
        (over("windows11") || over("windowsvista"))) {
        // A disabled width indicator must still show its check: windows11 moves the mark into
        // place only in an enabled button (qwindows11style.cpp 6.8), and windowsvista draws it
        // faint. So it is drawn as if enabled. Goes when both show a disabled button's check.
        QStyleOptionButton enabled = *button;
        enabled.state |= State_Enabled;
        QProxyStyle::drawPrimitive(element, &enabled, painter, widget);
        return;
    }
    if (element == PE_FrameGroupBox && over("fusion") &&
        drawFusionGroupFrame(*option, painter, widget))
        return;
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_FrameGroupBox && frame && over("windowsvista")) {
        QStyleOptionFrame inside = *frame;
        inside.rect = withinWholePixels(frame->rect, painter);
        QProxyStyle::drawPrimitive(element, &inside, painter, widget);
        return;
    }
    if (element == PE_Frame && frame && qobject_cast<const QAbstractScrollArea*>(widget) &&
        over("windowsvista")) {
        drawTextBoxFrame(*frame, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // windows11 underlines QLineEdit and QTextEdit, not QPlainTextEdit (qwindows11style.cpp 6.8);
    // on a light window that line is the frame. On a Qt upgrade, build without it: if look_probe
    // under Wine still finds the unfocused input box's outline, it goes.
    if (element == PE_Frame && frame && frame->frameShape != QFrame::NoFrame &&
        qobject_cast<const QPlainTextEdit*>(widget) && over("windows11")) {
        const QColor unfocused = darkScheme() ? QColor(0xa0, 0xa0, 0xa0) : QColor(0x80, 0x80, 0x80);
        painter->save();
        painter->setPen(option->state & State_HasFocus ? option->palette.accent().color()
                                                       : unfocused);
        // Without antialiasing, so that the line fills one whole row of pixels at 125 %.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawLine(option->rect.bottomLeft() + QPoint(1, -1),
                          option->rect.bottomRight() + QPoint(-1, -1));
        painter->restore();
    }
#endif
}

// Fusion draws a group's frame from a picture of Qt's, loaded by QPixmap::load. Its QImageReader
// first loads every image format plugin (SVG, JPEG, GIF, ICO and the libraries they link) to ask
// each whether it reads the file (qimagereader.cpp 6.4 to 6.11): at the window's first paint that
// is 1 ms and some 880 KiB for a PNG that Qt reads itself. Read as the PNG it is, the picture costs
// neither, and is drawn here as Fusion draws it (qfusionstyle.cpp 6.4 to 6.11). Goes when Qt reads
// its own pictures without the plugins.
bool WindowStyle::drawFusionGroupFrame(const QStyleOption& option, QPainter* painter,
                                       const QWidget* widget) const {
    if (!fusionGroupFrame_) {
        QImageReader reader(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"),
            "png");
        reader.setAutoDetectImageFormat(false);
        fusionGroupFrame_ = QPixmap::fromImage(reader.read());
    }
    // A Qt without the picture: Fusion draws whatever it draws instead.
    if (fusionGroupFrame_->isNull())
        return false;
    QRect rect = option.rect;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Below the caption, unless the group has none (qfusionstyle.cpp 6.4; 6.8 draws it in the
    // rectangle given). Goes with 6.4.
    const auto* group = qobject_cast<const QGroupBox*>(widget);
    const bool uncaptioned = group && !group->isCheckable() && group->title().isEmpty();
    rect.setTop(rect.top() + fusionGroupBoxTopMargin +
                (uncaptioned ? 0
                             : std::max(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                                        option.fontMetrics.height())));
#else
    Q_UNUSED(widget)
#endif
    qDrawBorderPixmap(painter, rect, QMargins(6, 6, 6, 6), *fusionGroupFrame_);
    return true;
}

// windowsvista clips a text box's frame to its ring moved by the box's device offset rounded, but
// draws the frame at the offset unrounded (qwindowsvistastyle.cpp 6.8): at 125 % the bottom or
// right line can fall outside the ring. Drawn again from the whole pixel before the offset, ring
// and line agree there; its other sides land where they were or outside the box's pixels. Goes
// when windowsvista rounds both alike.
void WindowStyle::drawTextBoxFrame(const QStyleOptionFrame& frame, QPainter* painter,
                                   const QWidget* widget) const {
    QProxyStyle::drawPrimitive(PE_Frame, &frame, painter, widget);
    const QRectF device = painter->deviceTransform().mapRect(QRectF(frame.rect));
    auto lost = [](qreal from, qreal length) {
        return qRound(from + length) != qRound(from) + qRound(length);
    };
    const QPointF shift(lost(device.x(), device.width()) ? std::floor(device.x()) - device.x() : 0,
                        lost(device.y(), device.height()) ? std::floor(device.y()) - device.y()
                                                          : 0);
    if (shift.isNull())
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1;
    painter->save();
    painter->translate(shift / ratio);
    QProxyStyle::drawPrimitive(PE_Frame, &frame, painter, widget);
    painter->restore();
}

void WindowStyle::polish(QPalette& palette) {
    const QPalette system = palette;
    QProxyStyle::polish(palette);
    if (!over("windows11"))
        return;
    // windows11 gives tooltips the window's colours (qwindows11style.cpp 6.8); the history needs
    // the system's tooltip colours, Windows' Info pair. Goes if windows11 keeps them.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::ToolTipBase, QPalette::ToolTipText})
            palette.setBrush(group, role, system.brush(group, role));
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // With no accent colour in the registry (as under Wine), Qt's Windows theme leaves the accent
    // invalid, which draws black (qwindowstheme.cpp 6.8). Windows' own default blue is used
    // instead. Goes when Qt falls back to a colour itself.
    const QColor defaultAccent = darkScheme() ? QColor(0x60, 0xcd, 0xff) : QColor(0x00, 0x5f, 0xb8);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (!palette.color(group, QPalette::Accent).isValid())
            palette.setColor(group, QPalette::Accent, defaultAccent);
        // The highlight too, which dark mode takes from the accent.
        if (!palette.color(group, QPalette::Highlight).isValid()) {
            palette.setColor(group, QPalette::Highlight, defaultAccent);
            palette.setColor(group, QPalette::HighlightedText,
                             darkScheme() ? Qt::black : Qt::white);
        }
    }
#endif
}

// Styles mark the focus only once it has moved by key. Qt clears that flag when a window is shown
// (qwidget.cpp) and, from 6.11, on any focus change not made by key (qapplication.cpp). The
// window's first focus must be marked, so the flag is set again. Qt means to behave so: this stays.
void WindowStyle::polish(QWidget* widget) {
    // Breeze 6 frames a scroll area only inside a layout with spacing, and these boxes are in no
    // layout (Breeze 6.3). Breeze's own property asks for the frame. Goes when Breeze frames them.
    if (auto* textBox = qobject_cast<QPlainTextEdit*>(widget); textBox && over("breeze")) {
        textBox->setProperty("_breeze_force_frame", true);
        textBox->setFrameStyle(textBox->frameStyle());
    }
    QProxyStyle::polish(widget);
    // A scroll bar claims every pixel it covers (WA_OpaquePaintEvent, qscrollbar.cpp), but
    // windowsvista's theme parts end at the nearest device pixel (qwindowsvistastyle.cpp 6.8): at
    // 125 % a row of it was left unpainted, black. Not opaque, the box's frame shows there. Goes
    // when windowsvista paints the whole bar.
    if (qobject_cast<QScrollBar*>(widget) && over("windowsvista"))
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (widget->isWindow() || widget->focusPolicy() != Qt::NoFocus)
        widget->installEventFilter(this);
}

void WindowStyle::unpolish(QWidget* widget) {
    widget->removeEventFilter(this);
    if (qobject_cast<QScrollBar*>(widget) && over("windowsvista"))
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
    QProxyStyle::unpolish(widget);
}

bool WindowStyle::eventFilter(QObject* watched, QEvent* event) {
    const bool shown = event->type() == QEvent::Show;
    if ((shown || event->type() == QEvent::FocusIn) && watched->isWidgetType())
        static_cast<QWidget*>(watched)->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace qtfixes
