// What the window tests share to show the window under each desktop style and at other fonts.
#pragma once

#include "qtfixes/windowstyle.h"

#include <QApplication>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QStyleFactory>

namespace desktop {

// The styles looked at, where installed: Qt's own, KDE's, GNOME's, and Qt's Windows styles.
inline constexpr const char* styleNames[] = {"Fusion",       "Windows",      "Breeze",   "Adwaita",
                                             "Adwaita-Dark", "windowsvista", "windows11"};

// Gives the application the window's style over the named one; false where it is not installed.
inline bool useStyle(const QString& name) {
    QStyle* base = QStyleFactory::create(name);
    if (!base)
        return false;
    QApplication::setStyle(new qtfixes::WindowStyle(base));
    return true;
}

// Why a style cannot be looked at: it is not installed, and these are.
inline QString notInstalled(const QString& name) {
    return name + QStringLiteral(" is not installed: ") +
           QStyleFactory::keys().join(QStringLiteral(", ")) + QStringLiteral(" are");
}

// The application's font at another pixel size (0: as it is) while it lives.
class FontSize {
public:
    explicit FontSize(int pixels) {
        QFont font = original_;
        if (pixels > 0)
            font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    ~FontSize() {
        QApplication::setFont(original_);
    }
    FontSize(const FontSize&) = delete;
    FontSize& operator=(const FontSize&) = delete;

private:
    const QFont original_ = QApplication::font();
};

} // namespace desktop
