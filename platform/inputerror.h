// platform: the modal input-error box, and the seam through which tests record it instead.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

// Shows a modal box captioned "Input Error" with the message, one OK button and the critical
// icon, over the window the error belongs to, and returns once the user has closed it. The
// window is named by the caller: the active window is none when an assistive client caused the
// error while another program had the focus.
void reportInputError(const QString& message, QWidget* window = nullptr);

// For tests: while an instance lives, reportInputError hands its message to the recorder instead
// of showing the box. The program never creates one.
class InputErrorRecorderScope {
public:
    using Recorder = std::function<void(const QString& message)>;
    explicit InputErrorRecorderScope(Recorder recorder);
    ~InputErrorRecorderScope();
    InputErrorRecorderScope(const InputErrorRecorderScope&) = delete;
    InputErrorRecorderScope& operator=(const InputErrorRecorderScope&) = delete;

private:
    Recorder previous_;
};

} // namespace platform
