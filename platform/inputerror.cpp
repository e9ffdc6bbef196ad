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
    // Orca 51 reads only an alert's labels that take no focus, and QLabel gives a selectable
    // message click focus (qmessagebox.cpp, qlabel.cpp, Qt 6.4 to 6.11). Goes if Orca reads it.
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
