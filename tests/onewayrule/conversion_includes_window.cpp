// Does not compile: the conversions sit below the window, so the window's header is not theirs.
#include "window/form1.h"
