#include "platform/radiobutton.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionButton>

namespace platform {

QRect RadioButton::clickRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, this);
}

void RadioButton::keyPressEvent(QKeyEvent* event) {
    // Qt's own move first: it goes up or down wherever the group has a button there.
    QRadioButton::keyPressEvent(event);
    const bool upOrDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (!upOrDown || !hasFocus())
        return;
    QKeyEvent sideways(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                       event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
    QRadioButton::keyPressEvent(&sideways);
    // Where neither move was possible, the key goes on to the parents.
    event->setAccepted(sideways.isAccepted());
}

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

} // namespace platform
