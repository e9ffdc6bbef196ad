// Fuzzes the window: commands given as a user gives them (a page shown, a "To..." choice checked,
// a text in the page's input box, "Convert!" or Enter pressed), each checked against the
// independent reading of oracle.h. A number that reads adds its history line and shows its bit
// width on every page; an empty box adds " ----> ERROR" and shows 8 bits; any other failure adds
// nothing and keeps the width; each failure opens exactly one real error box, whose message tells
// what is wrong. The boxes are closed from inside their own event loop, as the tests close them.
//
// Input layout: one or more commands, each a control byte and a text.
//   bits 0-1  0, 1, 2: show that page (decimal, binary, hexadecimal); 3: stay on the page
//   bits 2-3  0, 1: check that "To..." choice of the page; 2, 3: leave the choices as they are
//   bit 4     the text is raw UTF-16LE code units (lone surrogates and all), not UTF-8
//   bit 5     Enter pressed in the input box instead of a click on "Convert!"
//   bit 6     the input box keeps its text; the command's text is left unused
//   bit 7     another command follows: the next byte is this command's text length in bytes;
//             without it the text is the rest of the input
// Each input starts with no choice checked: the window is moved to another page first, which
// unchecks them. A violated expectation prints what went wrong and traps.

#include "oracle.h"
#include "platform/textbox.h"
#include "qtfixes/install.h"
#include "window/form1.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using platform::TextBox;

namespace {

struct Page {
    const char* input;
    const char* history;
    std::array<const char*, 2> directions;
    std::array<int, 2> targetRadixes;
    std::array<const char*, 4> indicators; // 8 to 64 bits
    int radix;
    bool capitals; // the input box stores letters in capitals
};

constexpr std::array<Page, 3> pages = {{
    {"txtFromDecInput",
     "txtFromDecResult",
     {"radioButtonFromDecToBin", "radioButtonFromDecToHex"},
     {2, 16},
     {"radioButtonFromDec8Bit", "radioButtonFromDec16Bit", "radioButtonFromDec32Bit",
      "radioButtonFromDec64Bit"},
     10,
     false},
    {"txtFromBinInput",
     "txtFromBinResult",
     {"radioButtonFromBinToDec", "radioButtonFromBinToHex"},
     {10, 16},
     {"radioButtonFromBin8bit", "radioButtonFromBin16Bit", "radioButtonFromBin32bit",
      "radioButtonFromBin64bit"},
     2,
     false},
    {"txtFromHexInput",
     "txtFromHexResult",
     {"radioButtonFromHexToDec", "radioButtonFromHexToBin"},
     {10, 2},
     {"radioButtonFromHex8bit", "radioButtonFromHex16bit", "radioButtonFromHex32bit",
      "radioButtonFromHex64Bit"},
     16,
     true},
}};

// A new window once the history is this long, so that a long run keeps its memory and speed.
constexpr int historyLimit = 1 << 20;
// Each command's line is checked in the box of its page; every so many inputs, the pages' boxes
// are compared with each other.
constexpr int historyCheckInterval = 256;

// One command, as the input describes it, for the report of a violation.
struct Command {
    int index = 0;
    int page = 0;
    int direction = -1; // the checked choice of the page, -1 for none
    bool enter = false;
    QString input; // what the page's input box holds
};

[[noreturn]] void fail(const Command& command, const char* what, const QString& detail = {}) {
    std::fprintf(stderr,
                 "\nfuzz_window: %s\n  command %d: page %d, choice %s, %s\n  input: \"%s\"\n", what,
                 command.index, command.page,
                 command.direction < 0 ? "none" : pages[command.page].directions[command.direction],
                 command.enter ? "Enter" : "click", oracle::printable(command.input).c_str());
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    __builtin_trap();
}

template <typename Control> Control* control(QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found) {
        std::fprintf(stderr, "fuzz_window: the window has no control %s\n", name);
        std::abort();
    }
    return found;
}

// What an input box holds once the text is set: letters in capitals where the box keeps them so,
// and each line break a text document ends a block with (CR LF, CR, U+2029, and Qt's frame marks
// U+FDD0 and U+FDD1) as one line feed.
QString asStored(const QString& text, bool capitals) {
    const QString cased = capitals ? text.toUpper() : text;
    QString stored;
    stored.reserve(cased.size());
    for (qsizetype i = 0; i < cased.size(); ++i) {
        const char16_t c = cased[i].unicode();
        if (c == u'\r' && i + 1 < cased.size() && cased[i + 1] == u'\n')
            continue; // the line feed follows
        const bool lineBreak = c == u'\r' || c == u'\u2029' || c == u'\uFDD0' || c == u'\uFDD1';
        stored += lineBreak ? QChar(u'\n') : cased[i];
    }
    return stored;
}

QString asciiUpper(QString text) {
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - 'a' + 'A'));
    return text;
}

// A real error box as it was seen before it was closed.
struct SeenBox {
    QString title;
    QString text;
    bool critical = false;
};

// Closes every modal box that opens while it lives, from inside the box's own event loop, and
// keeps what each showed.
class BoxCloser {
public:
    BoxCloser() {
        arm();
    }
    QList<SeenBox> seen;

private:
    void arm() {
        QTimer::singleShot(0, &timers_, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                SeenBox box;
                if (auto* message = qobject_cast<QMessageBox*>(modal)) {
                    box = {message->windowTitle(), message->text(),
                           message->icon() == QMessageBox::Critical};
                } else {
                    box.title = QStringLiteral("(a modal %1, not a message box)")
                                    .arg(QLatin1String(modal->metaObject()->className()));
                }
                seen << box;
                modal->close();
            }
            arm();
        });
    }
    const QObject timers_; // a timer outliving the closer never fires
};

int shownWidth(QWidget& window) {
    int shown = -1;
    for (const Page& page : pages) {
        int width = 0;
        for (int i = 0; i < 4; ++i)
            if (control<QRadioButton>(window, page.indicators[i])->isChecked())
                width = width ? -2 : 8 << i;
        if (shown != -1 && width != shown)
            return -2; // the pages disagree
        shown = width;
    }
    return shown;
}

// The window and what the fuzzer knows it holds.
class Session {
public:
    Session() {
        open();
    }

    void run(const std::uint8_t* data, std::size_t size);

private:
    void open() {
        window_.reset();
        window_ = std::make_unique<Form1>();
        window_->show();
        stored_ = {};
        commands_ = 0;
    }
    void checkHistoriesAgree();
    void give(Command& command, std::uint8_t control, const QString& text);

    std::unique_ptr<Form1> window_;
    std::array<QString, 3> stored_; // what each input box holds
    int commands_ = 0;
    int inputs_ = 0;
};

// Every page shows the one history as it is shown: each page in turn, its history box's text.
void Session::checkHistoriesAgree() {
    auto* tabs = control<QTabWidget>(*window_, "tabControl1");
    QString first;
    for (int page = 0; page < 3; ++page) {
        tabs->setCurrentIndex(page);
        const QString text = control<TextBox>(*window_, pages[page].history)->Text();
        if (page == 0)
            first = text;
        else if (text != first)
            fail(Command{0, page, -1, false, {}}, "the pages' history boxes show different texts",
                 QStringLiteral("after %1 commands in this window").arg(commands_));
    }
}

void Session::run(const std::uint8_t* data, std::size_t size) {
    if (++inputs_ % historyCheckInterval == 0)
        checkHistoriesAgree();
    if (control<TextBox>(*window_, pages[0].history)->characterCount() > historyLimit) {
        checkHistoriesAgree();
        open();
    }
    auto* tabs = control<QTabWidget>(*window_, "tabControl1");
    // Another page unchecks every choice.
    tabs->setCurrentIndex((tabs->currentIndex() + 1) % 3);
    int page = tabs->currentIndex();
    int direction = -1;

    std::size_t at = 0;
    for (int index = 0; at < size; ++index) {
        const std::uint8_t controlByte = data[at++];
        std::size_t length = size - at;
        if (controlByte & 0x80u && at < size) {
            const std::size_t given = data[at++];
            length = std::min(given, size - at);
        }
        const auto* bytes = reinterpret_cast<const char*>(data + at);
        at += length;

        QString text;
        if (controlByte & 0x10u) {
            text.resize(qsizetype(length / 2));
            for (qsizetype i = 0; i < text.size(); ++i)
                text[i] = QChar(
                    char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8)));
        } else {
            text = QString::fromUtf8(bytes, qsizetype(length));
        }

        if ((controlByte & 0x03u) != 3 && int(controlByte & 0x03u) != page) {
            page = int(controlByte & 0x03u);
            tabs->setCurrentIndex(page);
            direction = -1;
        }
        if ((controlByte & 0x0Cu) >> 2 < 2)
            direction = int((controlByte & 0x0Cu) >> 2);
        Command command{index, page, direction, bool(controlByte & 0x20u), {}};
        give(command, controlByte, text);
    }
}

void Session::give(Command& command, std::uint8_t controlByte, const QString& text) {
    QWidget& window = *window_;
    const Page& page = pages[command.page];
    auto* input = control<TextBox>(window, page.input);
    if (command.direction >= 0)
        control<QRadioButton>(window, page.directions[command.direction])->setChecked(true);
    if (!(controlByte & 0x40u)) {
        input->setText(text);
        stored_[command.page] = asStored(text, page.capitals);
    }
    command.input = stored_[command.page];
    if (input->Text() != command.input)
        fail(command, "the input box holds otherwise than the text set",
             QStringLiteral("it holds \"%1\"")
                 .arg(QString::fromStdString(oracle::printable(input->Text()))));

    // What must happen.
    QString box; // the message of the one box, if any
    std::optional<oracle::Reading> reading;
    QString line; // the history line added, if any
    const int widthBefore = shownWidth(window);
    int width = widthBefore;
    if (command.direction < 0) {
        box = QStringLiteral("Please select a conversion!");
    } else {
        reading = oracle::read(command.input, page.radix);
        if (reading->verdict == oracle::Verdict::Value) {
            line =
                asciiUpper(command.input + QStringLiteral(" ----> ") +
                           oracle::written(reading->value, page.targetRadixes[command.direction]) +
                           QLatin1Char('\n'));
            width = oracle::bitWidth(reading->value);
        } else if (command.input.isEmpty()) {
            // The width check takes an empty box as 0; the routine then reports it.
            line = QStringLiteral(" ----> ERROR\n");
            width = 8;
        }
    }

    QTextDocument* history = control<TextBox>(window, page.history)->document();
    const int historyBefore = history->characterCount();
    {
        BoxCloser closer;
        if (command.enter)
            QTest::keyClick(input, Qt::Key_Return);
        else
            control<QPushButton>(window, "btnConvert")->click();
        ++commands_;

        const bool fails = !reading || reading->verdict != oracle::Verdict::Value;
        if (closer.seen.size() != (fails ? 1 : 0)) {
            QStringList texts;
            for (const SeenBox& seen : closer.seen)
                texts << seen.title + QStringLiteral(": ") + seen.text;
            fail(command,
                 fails ? "a failure must open exactly one error box"
                       : "a number that reads opened an error box",
                 QStringLiteral("%1 boxes: %2").arg(closer.seen.size()).arg(texts.join(u" | ")));
        }
        if (fails) {
            const SeenBox& seen = closer.seen.first();
            if (seen.title != u"Input Error" || !seen.critical)
                fail(command, "the error box is not a critical box captioned Input Error",
                     seen.title);
            const QString wrong = reading ? oracle::disagreement(seen.text, *reading, page.radix)
                                  : seen.text != box ? QStringLiteral("expected \"%1\"").arg(box)
                                                     : QString();
            if (!wrong.isEmpty())
                fail(command, "the error box does not tell what is wrong",
                     QStringLiteral("%1 (%2): \"%3\"")
                         .arg(wrong,
                              QLatin1String(reading ? oracle::nameOf(reading->verdict)
                                                    : "no choice checked"),
                              seen.text));
        }
    }

    QTextCursor added(history);
    added.setPosition(historyBefore - 1);
    added.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QString addedText = added.selectedText();
    addedText.replace(QChar::ParagraphSeparator, u'\n');
    if (addedText != line)
        fail(command, "the history did not get the expected line",
             QStringLiteral("added \"%1\", expected \"%2\"")
                 .arg(QString::fromStdString(oracle::printable(addedText)),
                      QString::fromStdString(oracle::printable(line))));
    if (const int shown = shownWidth(window); shown != width)
        fail(command, "the pages do not show the expected bit width",
             QStringLiteral("shown %1 (0: none, -2: pages disagree), expected %2, before %3")
                 .arg(shown)
                 .arg(width)
                 .arg(widthBefore));
    for (int other = 0; other < 3; ++other)
        if (control<TextBox>(window, pages[other].input)->Text() != stored_[other])
            fail(command, "an input box changed", QLatin1String(pages[other].input));
}

// Both live until the process ends: libFuzzer ends it with exit(), and the window would then be
// destroyed after Qt's own globals.
Session* session = nullptr;

// Qt's offscreen platform says for every box it opens that it cannot pass on size hints; the rest
// of what Qt says is passed on.
QtMessageHandler qtHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message != u"This plugin does not support propagateSizeHints()")
        qtHandler(type, context, message);
}

} // namespace

// Fontconfig keeps what it looks up for each new character's fallback font for the whole run, and
// every character can be new: its allocations are no leak of any input.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Run by hand, the fuzzer needs no display: Qt's offscreen platform, unless one is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static char name[] = "fuzz_window";
    static char* arguments[] = {name, nullptr};
    static int count = 1;
    qtHandler = qInstallMessageHandler(quietOffscreen);
    new QApplication(count, arguments);
    qtfixes::install();
    session = new Session;
    // Qt and the font libraries set up caches as they first lay out, draw and open a box, which
    // the leak check would take for leaks of the first inputs: a command of each kind first.
    const std::uint8_t warmUp[] = {
        0x80, 3,           '2', '5', '5', 0x80 | 0x04, 1, 'x', 0x80 | 0x20, 0, 0x81 | 0x04, 1,
        '1',  0x82 | 0x04, 2,   'f', 'f', 0x80 | 0x03, 1, ' ', 0x0F};
    session->run(warmUp, sizeof warmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    session->run(data, size);
    return 0;
}
