// Does not compile: the toolkit seam sits below the Qt fixes, so their headers are not its own.
#include "qtfixes/accessible.h"
