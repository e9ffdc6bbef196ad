// platform: setting a radio button's checked state either way.
#pragma once

class QRadioButton;

namespace platform {

// Checking a button unchecks the others of its group, as usual. Unchecking works too, which an
// auto-exclusive button on its own refuses for the checked one, so a group can be left with none.
void setChecked(QRadioButton* button, bool checked);

} // namespace platform
