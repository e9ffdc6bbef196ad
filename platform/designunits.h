// platform: the window's design units, pixels of a font whose average character is 5 × 13 pixels,
// scaled to the real font (the application's unless given) so that every text fits whatever font
// the desktop uses.
#pragma once

#include <QApplication>
#include <QFontMetricsF>
#include <QRect>
#include <QSize>

namespace platform {

class DesignUnits {
public:
    explicit DesignUnits(const QFont& font = QApplication::font()) {
        const QFontMetricsF metrics(font);
        x_ = metrics.averageCharWidth() / 5.0;
        y_ = metrics.height() / 13.0;
    }
    int x(int units) const {
        return qRound(units * x_);
    }
    int y(int units) const {
        return qRound(units * y_);
    }
    // Each edge rounded on its own, so that controls the design puts side by side neither overlap
    // nor leave a gap.
    QRect rect(int left, int top, int width, int height) const {
        return {QPoint(x(left), y(top)), QPoint(x(left + width) - 1, y(top + height) - 1)};
    }
    QSize size(int width, int height) const {
        return {x(width), y(height)};
    }

private:
    double x_ = 1;
    double y_ = 1;
};

} // namespace platform
