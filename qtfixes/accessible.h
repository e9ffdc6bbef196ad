// qtfixes: what assistive clients (screen readers, over AT-SPI or UI Automation) are told of the
// windows and text boxes, and what they may do to them.
#pragma once

#include <QString>

class QWidget;

namespace qtfixes {

// Installs the program's accessible interfaces: a top-level plain widget is a frame named by its
// title; a tab control's pages are named panels, its stack layout only; a widget with a focus
// proxy is not itself focusable; a TextBox is edited and selected by TextBox's rules. No client
// action reaches a window behind an open modal box. Qt forgets its factories with the application
// object: each new one needs them installed again.
void installAccessibleInterfaces();

// Has a group of radio buttons the user checks be told as their group: a filler named by its title,
// not a panel. Orca 43 to 51 say a panel entered and then the buttons' group again, from their
// label or nearest named panel: "To... panel", "To...". A filler they say only as the group. Goes
// once Orca says a panel once. Called before the title is set, as Qt may make the interface then.
void tellAsChoiceGroup(QWidget* group);

// Whether a modal box other than the widget's own window is open. Qt holds keys and clicks
// behind it, but not what assistive clients ask.
bool isHeldByModalBox(const QWidget* widget);

// Has screen readers speak the message now, wherever the focus is, as a polite web live region
// would. The window must be a top-level plain widget.
void announce(QWidget* window, const QString& message);
// Whether an announcement made now reaches anything: a screen reader, or a test's update handler.
// Where it does not, announce() does nothing, and the message need not be worded.
bool announcementsHeard();

} // namespace qtfixes
