// The WCAG 2 measures the colour tests use: relative luminance and contrast ratio.
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace wcag {

// 0 for black, 1 for white.
inline double luminance(const QColor& colour) {
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// From 1 (none) to 21 (black on white): 4.5 for text, 3 for the parts of a control.
inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace wcag
