// qtfixes: what the window needs of whatever style draws it, as a proxy over that style.
#pragma once

#include <QPixmap>
#include <QProxyStyle>

#include <optional>

class QStyleOptionFrame;
class QStyleOptionGroupBox;

namespace qtfixes {

// The desktop's style (or the one given), changed where the window needs it:
// - a group's frame line runs through the middle of its caption, as on Windows;
// - the focus shows from the first focus on, and text boxes keep their frames;
// - under Qt's Windows styles the checked width shows, and windows11 keeps the tooltip colours;
// - under Fusion the window's first paint loads no image format plugin.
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
    void drawTextBoxFrame(const QStyleOptionFrame& frame, QPainter* painter,
                          const QWidget* widget) const;
    void drawGroupFrame(const QStyleOptionGroupBox& group, QPainter* painter,
                        const QWidget* widget) const;
    bool drawFusionGroupFrame(const QStyleOption& option, QPainter* painter,
                              const QWidget* widget) const;
    QPixmap drawnApart(const QStyleOptionFrame& frame, const QRect& area, const QPainter* painter,
                       const QWidget* widget) const;
    bool over(const char* style) const;

    // Fusion's picture of a group frame, once it has been read; null where Qt has none.
    mutable std::optional<QPixmap> fusionGroupFrame_;
};

} // namespace qtfixes
