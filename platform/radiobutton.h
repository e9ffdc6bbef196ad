// platform: the radio button the window's groups are made of, and its checked state set either way.
#pragma once

#include <QRadioButton>

namespace platform {

// The platform's radio groups move with all four arrow keys. Qt moves to the nearest button in
// the key's direction, so Up and Down do nothing among buttons side by side; here, where no
// button of the group lies above (below), Up (Down) moves as Left (Right) does.
class RadioButton : public QRadioButton {
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;

    // Where a click checks the button, in its own coordinates, as the style lays it out.
    QRect clickRect() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Checking a button unchecks the others of its group, as usual. Unchecking works too, which an
// auto-exclusive button on its own refuses for the checked one, so a group can be left with none.
void setChecked(QRadioButton* button, bool checked);

} // namespace platform
