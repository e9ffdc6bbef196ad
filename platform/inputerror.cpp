#include "platform/inputerror.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextOption>

#include <utility>

namespace platform {

namespace {
InputErrorRecorderScope::Recorder& recorder() {
    static InputErrorRecorderScope::Recorder instance;
    return instance;
}

// The message is an English sentence, read left to right whatever character it quotes. A label
// whose text can be selected (the message of most styles' boxes) lays it out in a text document,
// and that takes its direction from the first strong character, even one inside a directional
// isolate (QTextBlock::textDirection, Qt 6.4 to 6.8): a quoted Hebrew letter would turn the whole
// message right to left. So the document is told the direction. Without a document the label
// reads the direction as QString::isRightToLeft does, which passes over isolates. Goes when
// QTextBlock::textDirection passes over isolates too.
void readLeftToRight(QLabel& label) {
    auto* document = label.findChild<QTextDocument*>();
    if (!document)
        return;
    QTextOption option = document->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document->setDefaultTextOption(option);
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
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setFocusPolicy(Qt::NoFocus);
        readLeftToRight(*label);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Orca 48 reads a box that a key press opened as it handles that key, then stops the reading
    // to echo the key; the focused button is read after the echo. So the message is the OK
    // button's description too, and the label is told as describing it (qtfixes), which keeps
    // Orca from reading it with the box. Qt before 6.8 tells no such relation; Orca 43 beside it
    // (Debian 12) echoes the key first. Goes when Orca reads a box after echoing its key.
    box.button(QMessageBox::Ok)->setAccessibleDescription(message);
#endif
    box.exec();
}

InputErrorRecorderScope::InputErrorRecorderScope(Recorder recorder_)
    : previous_(std::exchange(recorder(), std::move(recorder_))) {}

InputErrorRecorderScope::~InputErrorRecorderScope() {
    recorder() = std::move(previous_);
}

} // namespace platform
