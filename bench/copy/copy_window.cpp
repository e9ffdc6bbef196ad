// copy_window: the program's window with a history of the length given, the history box holding the
// focus, for bench/copy/run_copy_bench.py to drive with keys through the X server.
//
//     copy_window LINES
//
// Once shown it prints "ready", the history's length in characters and the SHA-256 of its text as
// UTF-8 (what a paste must give), then runs until its window is closed.

#include "conversion/conversion.h"
#include "platform/newline.h"
#include "platform/textbox.h"
#include "window/form1.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "copy_window: %s\n", what);
    std::exit(EXIT_FAILURE);
}

// The line a Decimal to Binary command adds, as Form1::display writes it: about 50 characters.
QString lineFor(qint64 value) {
    const QString input = QString::number(value);
    const QString output =
        Conversion::decimal2Binary(input, [](const QString&) { fail("conversion failed"); });
    return input + QStringLiteral(" ----> ") + output + platform::Environment::NewLine;
}

// The lines in appends of many lines each, as display() adds them one by one: a million commands
// would take many minutes.
void grow(platform::TextBox& history, int lines) {
    constexpr int perAppend = 10'000;
    constexpr qint64 first = 4'000'000'000;
    for (int done = 0; done < lines; done += perAppend) {
        QString some;
        for (int i = done; i < std::min(lines, done + perAppend); ++i)
            some += lineFor(first + qint64(i) * 7'919);
        history.appendText(some);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        fail("usage: copy_window LINES");
    const int lines = std::atoi(argv[1]);
    QApplication app(argc, argv);
    // A blinking caret would repaint the box twice a second, among the repaints being timed.
    QApplication::setCursorFlashTime(0);

    Form1 window;
    auto* history = window.findChild<platform::TextBox*>(QStringLiteral("txtFromDecResult"));
    if (!history)
        fail("no history box");
    grow(*history, lines);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!window.windowHandle()->isExposed() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.windowHandle()->isExposed())
        fail("the window was never shown");
    history->setFocus();
    history->moveCursor(QTextCursor::End);

    // The text is let go at once: it would count in the memory measured.
    const QByteArray digest =
        QCryptographicHash::hash(history->Text().toUtf8(), QCryptographicHash::Sha256).toHex();
    std::printf("ready %lld %s\n", static_cast<long long>(history->characterCount()),
                digest.constData());
    std::fflush(stdout);
    return QApplication::exec();
}
