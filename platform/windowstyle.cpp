#include "platform/windowstyle.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The rectangle, less a pixel on the right or at the bottom where that side ends inside a device
// pixel. At 125 % windowsvista draws a group's theme part straight into the window at its
// rectangle scaled and rounded, past the widget's last whole pixel, so that side was cut off
// (Qt 6.8; can go once windowsvista keeps a part within the widget's pixels).
QRect withinWholePixels(const QRect& rect, const QPainter* painter) {
    const QRectF device = painter->deviceTransform().mapRect(QRectF(rect));
    auto whole = [](qreal position) { return std::abs(position - std::round(position)) < 0.01; };
    return rect.adjusted(0, 0, whole(device.right()) ? 0 : -1, whole(device.bottom()) ? 0 : -1);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0) // windows11 and the accent colour came with 6.6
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

// The style's own frame at the rectangle below, broken off around the caption.
void WindowStyle::drawGroupFrame(const QStyleOptionGroupBox& group, QPainter* painter,
                                 const QWidget* widget) const {
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(group);
    frame.features = group.features;
    frame.lineWidth = group.lineWidth;
    frame.midLineWidth = group.midLineWidth;
    frame.rect = subControlRect(CC_GroupBox, &group, SC_GroupBoxFrame, widget);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Fusion draws the frame this far below its rectangle (qfusionstyle.cpp 6.4; 6.8 draws it at
    // the rectangle). Goes with Qt 6.4.
    if (over("fusion"))
        frame.rect.setTop(frame.rect.top() -
                          std::max(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                                   group.fontMetrics.height()) -
                          3);
#endif
    const QRect caption = subControlRect(CC_GroupBox, &group, SC_GroupBoxLabel, widget);
    const int gap = group.fontMetrics.averageCharWidth() / 2;
    painter->save();
    painter->setClipRegion(QRegion(group.rect) - caption.adjusted(-gap, 0, gap, 0),
                           Qt::IntersectClip);
    // Breeze sets its own clip to paint its panel under the caption too (breezestyle.cpp,
    // drawFrameGroupBoxPrimitive; Breeze 6.3): drawn apart, the panel keeps to ours. Goes when
    // Breeze keeps the painter's clip.
    if (over("breeze"))
        painter->drawPixmap(group.rect.topLeft(), drawnApart(frame, group.rect, painter, widget));
    else
        proxy()->drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
    painter->restore();
}

// The frame drawn alone on a transparent picture of the area, at the painter's pixel ratio.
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

// Windows' group: the frame's top line runs through the middle of the caption, and the caption
// stands in from the frame's corner.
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
    // A focused text box: the highlight colour over its frame, as Fusion marks a focused line
    // edit.
    if (element == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget))
        drawFocusFrame(painter, option->rect, option->palette);
    // The focused page tab: the same mark inside the tab, since Fusion only tints it faintly.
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
        // windows11 sizes the mark by animating it on a change of state, and starts that
        // animation only in an enabled button; windowsvista draws a disabled mark in a grey that
        // hardly shows. Both draw an enabled button in the colours the palette gives.
        QStyleOptionButton enabled = *button;
        enabled.state |= State_Enabled;
        QProxyStyle::drawPrimitive(element, &enabled, painter, widget);
        return;
    }
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_FrameGroupBox && frame && over("windowsvista")) {
        QStyleOptionFrame inside = *frame;
        inside.rect = withinWholePixels(frame->rect, painter);
        QProxyStyle::drawPrimitive(element, &inside, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // windows11 underlines a QLineEdit and a QTextEdit, and only that line shows such a box on a
    // light window, but not a QPlainTextEdit (Qt 6.8): the same line, in its colours.
    if (element == PE_Frame && frame && frame->frameShape != QFrame::NoFrame &&
        qobject_cast<const QPlainTextEdit*>(widget) && over("windows11")) {
        const QColor unfocused = darkScheme() ? QColor(0xa0, 0xa0, 0xa0) : QColor(0x80, 0x80, 0x80);
        painter->save();
        painter->setPen(option->state & State_HasFocus ? option->palette.accent().color()
                                                       : unfocused);
        // Aliased, so that at 125 % it fills whole pixels rather than two rows in part.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawLine(option->rect.bottomLeft() + QPoint(1, -1),
                          option->rect.bottomRight() + QPoint(-1, -1));
        painter->restore();
    }
#endif
}

void WindowStyle::polish(QPalette& palette) {
    const QPalette system = palette;
    QProxyStyle::polish(palette);
    if (!over("windows11"))
        return;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::ToolTipBase, QPalette::ToolTipText})
            palette.setBrush(group, role, system.brush(group, role));
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // Qt 6.8's Windows theme reads the accent from the registry (DWM's AccentColor), and where
    // that is not set, as under Wine, leaves it invalid: painted black, a checked radio button
    // then hardly shows in dark mode. Windows' default blue instead, as its controls show it;
    // this can go once Qt falls back to a colour of its own.
    const QColor defaultAccent = darkScheme() ? QColor(0x60, 0xcd, 0xff) : QColor(0x00, 0x5f, 0xb8);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (!palette.color(group, QPalette::Accent).isValid())
            palette.setColor(group, QPalette::Accent, defaultAccent);
        // In dark mode the theme's highlight is that accent too, and the focus mark black.
        if (!palette.color(group, QPalette::Highlight).isValid()) {
            palette.setColor(group, QPalette::Highlight, defaultAccent);
            palette.setColor(group, QPalette::HighlightedText,
                             darkScheme() ? Qt::black : Qt::white);
        }
    }
#endif
}

// Styles draw the focus mark only in a window whose focus has moved by key, so that a mouse user
// is spared it. The window's first focus is given by the program, not by a click, and has to be
// seen by a user who starts typing at once. Qt clears the mark's flag as it shows a window, and
// Qt 6.11 also as it gives the focus other than by key, so it is set again once the window shows
// and whenever one of its controls takes the focus.
void WindowStyle::polish(QWidget* widget) {
    // Breeze 6 (Plasma 6 on) frames a scroll area only where it shares a spaced layout with other
    // widgets, and the window places its boxes without one: Breeze's own property asks for the
    // frame, whose width is then measured again. It can go if Breeze frames such boxes itself.
    if (auto* textBox = qobject_cast<QPlainTextEdit*>(widget); textBox && over("breeze")) {
        textBox->setProperty("_breeze_force_frame", true);
        textBox->setFrameStyle(textBox->frameStyle());
    }
    QProxyStyle::polish(widget);
    if (widget->isWindow() || widget->focusPolicy() != Qt::NoFocus)
        widget->installEventFilter(this);
}

void WindowStyle::unpolish(QWidget* widget) {
    widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool WindowStyle::eventFilter(QObject* watched, QEvent* event) {
    const bool shown = event->type() == QEvent::Show;
    if ((shown || event->type() == QEvent::FocusIn) && watched->isWidgetType())
        static_cast<QWidget*>(watched)->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace platform
