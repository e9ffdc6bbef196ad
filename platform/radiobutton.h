// platform: the radio button the window's groups are made of, and its checked state set either way.
#pragma once

#include <QRadioButton>

namespace platform {

// All four arrow keys move through the group: where Qt finds no button above (below), as among
// buttons side by side, Up (Down) moves as Left (Right) does.
class RadioButton : public QRadioButton {
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;

    // Where a click checks the button, in its own coordinates, as the style lays it out.
    QRect clickRect() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Checks or unchecks the button; unlike QAbstractButton::setChecked, it can leave an
// auto-exclusive group with none checked.
void setChecked(QRadioButton* button, bool checked);

} // namespace platform
