// Whether a style is still animating what it draws, so that a test can wait for the end.
#pragma once

#include <QAbstractAnimation>
#include <QList>
#include <QStyle>
#include <QWidget>

// Qt's styles animate through QStyleAnimation children of the widget drawn (qcommonstyle.cpp);
// Breeze and Adwaita-qt through animations that the style object owns.
inline bool styleAnimates(const QWidget& window) {
    QList<const QObject*> owners{&window, window.style()};
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if (!owners.contains(widget->style()))
            owners << widget->style();
    for (const QObject* owner : owners)
        for (const QAbstractAnimation* animation : owner->findChildren<QAbstractAnimation*>())
            if (animation->state() == QAbstractAnimation::Running)
                return true;
    return false;
}
