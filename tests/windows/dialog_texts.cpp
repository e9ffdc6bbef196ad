// dialog_texts: prints what the visible windows of the Wine desktop say, for the installer test to
// read the installer's dialogs. One line per window, "window<TAB>TITLE", then one line per control
// in it, "control<TAB>CLASS<TAB>FLAGS<TAB>TEXT", FLAGS being "disabled" and "focus" as they hold,
// comma-separated, or "-"; line breaks in a text are printed as "\n", and a progress bar's text is
// its position, "N of MAX". UTF-8.
//   dialog_texts              the windows as they are now
//   dialog_texts --until TEXT every change of them, each after a line "snapshot", until a control
//                             says TEXT (at most two minutes): dialogs that come and go faster than
//                             the test could start this program once for each
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    std::string escaped;
    for (const char c : out) {
        if (c == '\n') {
            escaped += "\\n";
        } else if (c != '\r') {
            escaped += c;
        }
    }
    return escaped;
}

// The text of a window of another process: WM_GETTEXT, which, unlike GetWindowText, also reaches
// the controls of other processes.
std::string textOf(HWND window) {
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(copied));
    return utf8(text);
}

std::string snapshot;

void print(const std::string& line) {
    snapshot += line;
    snapshot += '\n';
}

std::string positionOf(HWND progressBar) {
    const LRESULT position = SendMessageW(progressBar, PBM_GETPOS, 0, 0);
    const LRESULT maximum = SendMessageW(progressBar, PBM_GETRANGE, FALSE, 0);
    return std::to_string(position) + " of " + std::to_string(maximum);
}

BOOL CALLBACK printControl(HWND control, LPARAM focus) {
    wchar_t className[256] = {};
    GetClassNameW(control, className, 256);
    std::string flags;
    if (!IsWindowEnabled(control)) {
        flags += "disabled";
    }
    if (control == reinterpret_cast<HWND>(focus)) {
        flags += flags.empty() ? "focus" : ",focus";
    }
    if (IsWindowVisible(control)) {
        const std::wstring name = className;
        const std::string text = name == PROGRESS_CLASSW ? positionOf(control) : textOf(control);
        print("control\t" + utf8(name) + "\t" + (flags.empty() ? "-" : flags) + "\t" + text);
    }
    return TRUE;
}

BOOL CALLBACK printWindow(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    print("window\t" + textOf(window));
    EnumChildWindows(window, printControl, reinterpret_cast<LPARAM>(thread.hwndFocus));
    return TRUE;
}

std::string windowTexts() {
    snapshot.clear();
    EnumWindows(printWindow, 0);
    return snapshot;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--until") {
        std::fputs(windowTexts().c_str(), stdout);
        return 0;
    }
    const std::string until = std::string("\t") + argv[2] + "\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::string last;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string now = windowTexts();
        if (now != last) {
            std::printf("snapshot\n%s", now.c_str());
            std::fflush(stdout);
            last = now;
        }
        if (now.find(until) != std::string::npos) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 1;
}
