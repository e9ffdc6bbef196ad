// platform: the application start-up calls: the thread's apartment, what the application object
// needs, waiting events, the loop.
#pragma once

class QWidget;

namespace platform {

// Marks the calling thread as a single-threaded apartment. Only Windows has apartments; on other
// systems there is nothing to do.
void setApartmentStateSTA();

// Installs what the program needs of every application object, once it exists: the accessible
// interfaces of platform/accessible.h and the style of platform/windowstyle.h.
void initializeApplication();

// Processes the events that are already waiting, once.
void DoEvents();

// Shows the window and runs the event loop until it has closed.
void Run(QWidget& window);

} // namespace platform
