#include "platform/radiobutton.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRadioButton>

namespace platform {

namespace {

class AllArrowKeys : public QObject {
public:
    explicit AllArrowKeys(QRadioButton* button)
        : QObject(button)
        , button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_ || event->type() != QEvent::KeyPress || forwarding_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)
            return false;
        forwarding_ = true;
        // Qt's own move first: it goes up or down wherever the group has a button there.
        QCoreApplication::sendEvent(button_, event);
        if (button_->hasFocus()) {
            QKeyEvent sideways(QEvent::KeyPress,
                               key->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                               key->modifiers());
            QCoreApplication::sendEvent(button_, &sideways);
            event->setAccepted(sideways.isAccepted());
        }
        forwarding_ = false;
        return true;
    }

private:
    QRadioButton* button_;
    bool forwarding_ = false;
};

} // namespace

void setChecked(QRadioButton* button, bool checked) {
    if (checked || !button->isChecked()) {
        button->setChecked(checked);
        return;
    }
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(exclusive);
}

void moveWithAllArrowKeys(QRadioButton* button) {
    button->installEventFilter(new AllArrowKeys(button));
}

} // namespace platform
