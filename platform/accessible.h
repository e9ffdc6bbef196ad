// platform: what assistive clients (screen readers, through AT-SPI or UI Automation) are told of
// the windows and text boxes, and what they may do to them.
#pragma once

#include <QString>

class QWidget;

namespace platform {

// Installs the accessible interfaces that Qt lacks for the program:
// - a top-level window made of a plain widget is a frame (Qt tells it as a mere filler), named
//   by its title, with a notification that announce() fills;
// - a tab control's pages are panels, named as their widgets are; the stack holding them is
//   layout only;
// - a widget that passes its focus to a proxy is not itself told as focusable;
// - a TextBox's text is told as Qt tells a plain-text box's, except that its selection is the one
//   TextBox::selectionForAssistiveClients gives, and every edit a client asks for goes through
//   TextBox::editOnBehalfOfClient, so read-only boxes refuse it and casing applies; while a
//   modal box holds the window, a client neither edits the text nor moves its caret or selection.
// - a RadioButton and a tab strip are told as Qt tells them, except that an open modal box holds
//   their actions: a client then neither checks a button nor changes the page. Every other
//   interface the program installs refuses its actions (focusing, for one) then too.
// Qt forgets its factories with the application object: each new one needs them installed again.
void installAccessibleInterfaces();

// Whether a modal box other than the widget's own window is open. The window behind it takes no
// keys or clicks then; what assistive clients ask of it has to be refused as well, since Qt lets
// them act on any widget, blocked or not.
bool isHeldByModalBox(const QWidget* widget);

// Has a screen reader speak the message now, wherever the focus is, as a polite live region on
// the web would: from Qt 6.8 as a QAccessibleAnnouncementEvent, before as the window's
// notification coming into view. The window must be a top-level plain widget.
void announce(QWidget* window, const QString& message);

} // namespace platform
