// What the window tests send and listen for beyond plain keys and clicks: a drop as a user makes
// it, the window's last announcement to assistive clients, and the clicks of pressed buttons.
#pragma once

#include "platform/textbox.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

// Drops the text on the box as a drag from another program ends there.
inline void dropText(platform::TextBox* target, const QString& text) {
    QMimeData dragged;
    dragged.setText(text);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &drop);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// What the window last announced while this lives, as Qt tells clients: an announcement event.
class LastAnnouncement {
public:
    explicit LastAnnouncement(QWidget* /*window*/)
        : previous_(QAccessible::installUpdateHandler(&record)) {
        heard().clear();
    }
    ~LastAnnouncement() {
        QAccessible::installUpdateHandler(previous_);
    }
    Q_DISABLE_COPY_MOVE(LastAnnouncement)

    QString text() const {
        return heard();
    }

private:
    static QString& heard() {
        static QString message;
        return message;
    }
    static void record(QAccessibleEvent* event) {
        if (event->type() == QAccessible::Announcement)
            heard() = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
    }

    QAccessible::UpdateHandler previous_;
};
#else
// What the window last announced: before Qt 6.8, the text of its notification, its last child.
class LastAnnouncement {
public:
    explicit LastAnnouncement(QWidget* window)
        : window_(window) {}

    QString text() const {
        QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window_);
        QAccessibleInterface* last = frame->child(frame->childCount() - 1);
        return last->role() == QAccessible::Notification ? last->text(QAccessible::Name)
                                                         : QStringLiteral("(no notification)");
    }

private:
    QWidget* window_;
};
#endif

// Counts the presses and clicks of the window's buttons. A client's press clicks 100 ms after it
// is pressed (QAbstractButton::animateClick), so a test waits for the clicks before it looks.
class ClickWatch : public QObject {
public:
    explicit ClickWatch(const QWidget& window) {
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            connect(button, &QAbstractButton::pressed, this, [this] { ++pressed_; });
            connect(button, &QAbstractButton::clicked, this, [this] { ++clicked_; });
        }
    }
    bool clicksCame() const {
        return QTest::qWaitFor([this] { return clicked_ >= pressed_; });
    }

private:
    int pressed_ = 0;
    int clicked_ = 0;
};
