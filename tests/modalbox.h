// Acting while a real modal box is open: from inside the box's own event loop.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

// Calls `open`, which opens a modal box and returns once it is closed. While the box is open,
// `act` runs inside its event loop, and then the box is closed; a box still open after 5 s is
// closed all the same, so a failing test never hangs. Returns whether a box opened.
inline bool actWhileBoxIsOpen(const std::function<void()>& open,
                              const std::function<void(QWidget* box)>& act) {
    bool opened = false;
    const QObject timers; // their lifetime: a timer left after this call never fires
    QTimer::singleShot(0, &timers, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            opened = true;
            act(box);
            box->close();
        }
    });
    QTimer::singleShot(5000, &timers, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    open();
    return opened;
}
