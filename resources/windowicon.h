// resources: the window icon, the two pictures of the .ico compiled into the program.
#pragma once

#include <QIcon>

namespace resources {

// The 16 and 32 pixel pictures; needs the application object.
QIcon windowIcon();

} // namespace resources
