// platform: what assistive clients (screen readers, through AT-SPI or UI Automation) are told of
// the windows and text boxes, and what they may do to them.
#pragma once

#include <QString>

class QWidget;

namespace platform {

// Installs, once per process, the accessible interfaces that Qt lacks for the program:
// - a top-level window made of a plain widget is a frame (Qt tells it as a mere filler), named
//   by its title, with a notification that announce() fills;
// - a tab control's pages are panels, named as their widgets are; the stack holding them is
//   layout only;
// - a widget that passes its focus to a proxy is not itself told as focusable;
// - a TextBox's text is told as Qt tells a plain-text box's, except that its selection is the one
//   TextBox::selectionForAssistiveClients gives, and every edit a client asks for goes through
//   TextBox::editOnBehalfOfClient, so read-only boxes refuse it and casing applies.
void installAccessibleInterfaces();

// Has a screen reader speak the message now, wherever the focus is, as a polite live region on
// the web would: from Qt 6.8 as a QAccessibleAnnouncementEvent, before as the window's
// notification coming into view. The window must be a top-level plain widget.
void announce(QWidget* window, const QString& message);

} // namespace platform
