// qtfixes: everything of this folder that an application object needs, installed at once.
#pragma once

namespace qtfixes {

// Installs the accessible interfaces of qtfixes/accessible.h and the style of
// qtfixes/windowstyle.h into the application object, once it exists. Qt forgets both with the
// application object, so each new one needs them again.
void install();

} // namespace qtfixes
