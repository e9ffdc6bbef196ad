// platform: the line separator of texts that hold several lines.
#pragma once

#include <QChar>

namespace platform::Environment {

// The history's line separator. Qt's text boxes keep their lines apart with a line feed on every
// system, so that is what a line ends with here too.
inline constexpr QChar NewLine = u'\n';

} // namespace platform::Environment
