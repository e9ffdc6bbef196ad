#include "platform/inputerror.h"

#include <QLabel>
#include <QMessageBox>

#include <utility>

namespace platform {

namespace {
InputErrorRecorderScope::Recorder& recorder() {
    static InputErrorRecorderScope::Recorder instance;
    return instance;
}
} // namespace

void reportInputError(const QString& message, QWidget* window) {
    if (recorder()) {
        recorder()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Input Error"), message, QMessageBox::Ok,
                    window);
    // The message can quote what the user typed; it must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    // Orca 51 reads only the labels of an alert that take no focus, and QMessageBox's message
    // takes a click's; Orca 51 would read the box's title alone.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setFocusPolicy(Qt::NoFocus);
    box.exec();
}

InputErrorRecorderScope::InputErrorRecorderScope(Recorder recorder_)
    : previous_(std::exchange(recorder(), std::move(recorder_))) {}

InputErrorRecorderScope::~InputErrorRecorderScope() {
    recorder() = std::move(previous_);
}

} // namespace platform
