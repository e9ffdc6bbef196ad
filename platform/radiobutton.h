// platform: radio-button helpers: the checked state set either way, and the arrow keys.
#pragma once

class QRadioButton;

namespace platform {

// Checking a button unchecks the others of its group, as usual. Unchecking works too, which an
// auto-exclusive button on its own refuses for the checked one, so a group can be left with none.
void setChecked(QRadioButton* button, bool checked);

// The platform's radio groups move with all four arrow keys. Qt moves to the nearest button in
// the key's direction, so Up and Down do nothing among buttons side by side; with this, where no
// button of the group lies above (below), Up (Down) moves as Left (Right) does.
void moveWithAllArrowKeys(QRadioButton* button);

} // namespace platform
