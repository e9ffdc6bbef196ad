// platform: what the window needs of whatever style draws it, as a proxy over that style.
#pragma once

#include <QProxyStyle>

class QStyleOptionFrame;
class QStyleOptionGroupBox;

namespace platform {

// Draws as the style it wraps (the application's own by default), except for two things:
// - A group box's frame line runs through the middle of its caption, as on Windows, where the
//   window's layout puts each group's controls. Styles such as Fusion draw the caption above the
//   frame instead, and the top row of controls then touches the line.
// - The focus is always shown: on Linux most styles mark the focused control only after the
//   first Tab, and Fusion marks a focused multi-line text box with no frame at all.
// - Each text box has its frame: Breeze 6 draws none around a scroll area that shares no spaced
//   layout with other widgets, as the window's boxes do not.
// And over Qt's Windows styles, what they do not do on their own:
// - A disabled radio button that is checked shows its mark clearly (the width indicators are
//   disabled): windows11 does not move the mark in, windowsvista draws it faint.
// - With windows11 (Windows 11) the history keeps the system's tooltip colours, Windows' Info
//   pair, which that style makes the window's; the text boxes are underlined as its line edits
//   are; and where Windows names no accent colour, the accent and highlight are Windows' default
//   blue rather than black.
// - windowsvista keeps a group's frame within whole device pixels, so that at 125 % its right
//   and bottom edges are not cut off.
class WindowStyle : public QProxyStyle {
public:
    explicit WindowStyle(QStyle* style = nullptr);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    void polish(QPalette& palette) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void drawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette);
    static bool captioned(const QStyleOptionGroupBox* group);
    void drawGroupFrame(const QStyleOptionGroupBox& group, QPainter* painter,
                        const QWidget* widget) const;
    QPixmap drawnApart(const QStyleOptionFrame& frame, const QRect& area, const QPainter* painter,
                       const QWidget* widget) const;
    bool over(const char* style) const;
};

} // namespace platform
