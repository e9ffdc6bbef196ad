// key_probe: presses keys in windows on the X display in $DISPLAY through XTEST, as a keyboard
// does, and times each until the X server sees the window's answer: the DAMAGE its drawing
// reports, and for a copy the selection owner changing (XFIXES).
//
//   key_probe --actions ACTION[,ACTION...] [--runs N] [--warm-up N] SUBJECT...
//   SUBJECT: name:window:x,y,w,h:x,y,w,h:pid  the window, the history's viewport in it, the
//            control that Tab moves the focus to from the history (history_window prints them),
//            and the process, whose VmRSS is read after each run
//
// The subjects take turns, each run going to the next one, so that their figures are taken at the
// same moments. A run is the actions in the order given, each after the probe has given the
// subject's window the input focus and waited until it has drawn nothing for a while. After
// Ctrl+A and Ctrl+C the window owns the selections, until the next subject's run takes them; the
// VmRSS read at the end of a run is what it holds with them. The actions:
//   command     Enter, in the input: until the first drawing in the history's viewport.
//   select-all  Ctrl+A then Tab, in the history: "owner" until PRIMARY changes owner, "shown"
//               until the viewport is drawn, "answer" until the control after the history draws
//               its focus, which is when the window has answered the key after Ctrl+A. Shift+Tab
//               then gives the history the focus back, for what comes next.
//   copy        Ctrl+C then Tab, likewise, "owner" for CLIPBOARD.
// Prints per timed run one line for each action, and one for the memory:
//   run subject=NAME action=ACTION answer_ms=T owner_ms=T shown_ms=T  (-1 where it has none)
//   memory subject=NAME rss_kib=N
// and exits 0, or prints "error=..." and exits 1 when a window did not answer in time. Times are
// from just after the keys were sent, read from CLOCK_MONOTONIC as the events arrive.

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kAnswerTimeoutMs = 180'000; // Ctrl+A at a million lines takes seconds today
constexpr double kQuietMs = 150;             // no drawing for this long: the window is idle
constexpr double kQuietCapMs = 30'000;

// The keysyms of the keys pressed (X11/keysymdef.h).
constexpr xcb_keysym_t kReturn = 0xff0d, kTab = 0xff09, kControl = 0xffe3, kShift = 0xffe1,
                       kLetterA = 0x61, kLetterC = 0x63;

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

[[noreturn]] void fail(const std::string& message) {
    std::printf("error=\"%s\"\n", message.c_str());
    std::exit(1);
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool intersects(const xcb_rectangle_t& r) const {
        return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
    }
};

struct Subject {
    std::string name;
    xcb_window_t window = XCB_NONE;
    Rect viewport;
    Rect next;
    long pid = 0;
    xcb_damage_damage_t damage = XCB_NONE;
};

enum class Action { Command, SelectAll, Copy };
constexpr const char* kActionNames[] = {"command", "select-all", "copy"};

struct Options {
    std::vector<Action> actions;
    int runs = 20;
    int warmUp = 2;
    std::vector<Subject> subjects;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: key_probe --actions command|select-all|copy[,...] [--runs N] "
                         "[--warm-up N] name:window:x,y,w,h:x,y,w,h:pid...\n");
    std::exit(2);
}

Rect parseRect(const std::string& text) {
    Rect rect;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &rect.x, &rect.y, &rect.width, &rect.height) != 4)
        usage();
    return rect;
}

Subject parseSubject(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
        parts.push_back(text.substr(from, colon - from));
    parts.push_back(text.substr(from));
    if (parts.size() != 5)
        usage();
    Subject subject;
    subject.name = parts[0];
    subject.window = xcb_window_t(std::strtoul(parts[1].c_str(), nullptr, 0));
    subject.viewport = parseRect(parts[2]);
    subject.next = parseRect(parts[3]);
    subject.pid = std::strtol(parts[4].c_str(), nullptr, 10);
    return subject;
}

std::vector<Action> parseActions(const std::string& list) {
    std::vector<Action> actions;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = list.find(',', from);
        const std::string name = list.substr(from, comma - from);
        const auto* found = std::find_if(std::begin(kActionNames), std::end(kActionNames),
                                         [&](const char* known) { return name == known; });
        if (found == std::end(kActionNames))
            usage();
        actions.push_back(Action(found - std::begin(kActionNames)));
        if (comma == std::string::npos)
            return actions;
        from = comma + 1;
    }
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.rfind("--", 0) == 0 && i + 1 >= argc)
            usage();
        if (arg == "--actions") {
            options.actions = parseActions(argv[++i]);
        } else if (arg == "--runs") {
            options.runs = std::atoi(argv[++i]);
        } else if (arg == "--warm-up") {
            options.warmUp = std::atoi(argv[++i]);
        } else {
            options.subjects.push_back(parseSubject(argv[i]));
        }
    }
    if (options.actions.empty() || options.subjects.empty() || options.runs < 1 ||
        options.warmUp < 0)
        usage();
    return options;
}

using Reply = std::unique_ptr<void, decltype(&std::free)>;

// VmRSS from /proc/<pid>/status, in kB; -1 once the process has gone.
long residentKib(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// What one run saw, in milliseconds from the keys; -1 for what has not happened.
struct Seen {
    double owner = -1;
    double shown = -1;
    double answer = -1;
};

class Probe {
public:
    explicit Probe(Options options)
        : options_(std::move(options)) {
        connect();
        for (Subject& subject : options_.subjects) {
            subject.damage = xcb_generate_id(connection_);
            xcb_damage_create(connection_, subject.damage, subject.window,
                              XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        }
        xcb_flush(connection_);
    }
    ~Probe() {
        xcb_disconnect(connection_);
    }

    void run() {
        const int total = options_.warmUp + options_.runs;
        const auto count = int(options_.subjects.size());
        for (int round = 0; round < total; ++round) {
            // Rotate the order, so that no subject always goes first.
            for (int turn = 0; turn < count; ++turn) {
                Subject& subject = options_.subjects[std::size_t((round + turn) % count)];
                for (Action action : options_.actions) {
                    const Seen seen = runOnce(subject, action);
                    if (round >= options_.warmUp)
                        std::printf("run subject=%s action=%s answer_ms=%.3f owner_ms=%.3f "
                                    "shown_ms=%.3f\n",
                                    subject.name.c_str(), kActionNames[int(action)], seen.answer,
                                    seen.owner, seen.shown);
                }
                if (round >= options_.warmUp)
                    std::printf("memory subject=%s rss_kib=%ld\n", subject.name.c_str(),
                                residentKib(subject.pid));
            }
            std::fflush(stdout);
        }
    }

private:
    void connect() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_))
            fail("cannot connect to the X display in $DISPLAY");
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        root_ = screens.data->root;

        damageEvent_ = firstEvent(&xcb_damage_id, "DAMAGE") + XCB_DAMAGE_NOTIFY;
        Reply damage(xcb_damage_query_version_reply(
                         connection_, xcb_damage_query_version(connection_, 1, 1), nullptr),
                     &std::free);
        selectionEvent_ = firstEvent(&xcb_xfixes_id, "XFIXES") + XCB_XFIXES_SELECTION_NOTIFY;
        Reply fixes(xcb_xfixes_query_version_reply(
                        connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr),
                    &std::free);
        firstEvent(&xcb_test_id, "XTEST");
        if (!damage || !fixes)
            fail("the DAMAGE or XFIXES extension did not answer");
        primary_ = XCB_ATOM_PRIMARY;
        clipboard_ = internAtom("CLIPBOARD");
        for (xcb_atom_t selection : {primary_, clipboard_})
            xcb_xfixes_select_selection_input(connection_, root_, selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        readKeyboard();
    }

    uint8_t firstEvent(xcb_extension_t* extension, const char* name) {
        const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection_, extension);
        if (!reply || !reply->present)
            fail(std::string("the X server has no ") + name + " extension");
        return reply->first_event;
    }

    xcb_atom_t internAtom(const char* name) {
        const auto cookie = xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
        Reply reply(xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        if (!reply)
            fail(std::string("no atom ") + name);
        return static_cast<xcb_intern_atom_reply_t*>(reply.get())->atom;
    }

    void readKeyboard() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply reply(xcb_get_keyboard_mapping_reply(
                        connection_,
                        xcb_get_keyboard_mapping(connection_, minKeycode_, uint8_t(count)),
                        nullptr),
                    &std::free);
        if (!reply)
            fail("no keyboard mapping");
        auto* mapping = static_cast<xcb_get_keyboard_mapping_reply_t*>(reply.get());
        perKeycode_ = mapping->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping));
    }

    xcb_keycode_t keycode(xcb_keysym_t keysym) const {
        for (std::size_t i = 0; i < keysyms_.size(); i += perKeycode_)
            if (keysyms_[i] == keysym)
                return xcb_keycode_t(minKeycode_ + i / perKeycode_);
        fail("no key for keysym " + std::to_string(keysym));
    }

    void fake(uint8_t type, xcb_keysym_t keysym) {
        xcb_test_fake_input(connection_, type, keycode(keysym), XCB_CURRENT_TIME, root_, 0, 0, 0);
    }

    // Presses the keys together, as a chord: the modifier first, released last.
    void chord(std::initializer_list<xcb_keysym_t> keys) {
        for (xcb_keysym_t key : keys)
            fake(XCB_KEY_PRESS, key);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            fake(XCB_KEY_RELEASE, *key);
    }

    // Handles what has come in, waiting for the X server up to the given time.
    void pump(const Subject& subject, Action action, double until, double sentAt, Seen& seen) {
        xcb_flush(connection_);
        bool handled = false;
        const auto handleAll = [&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                handle(event, subject, action, sentAt, seen);
                std::free(event);
                handled = true;
            }
        };
        handleAll();
        const double left = until - nowMs();
        if (!handled && left > 0) {
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&fd, 1, std::max(1, int(std::min(left, 20.0))));
            handleAll();
        }
        if (xcb_connection_has_error(connection_))
            fail("the X connection broke");
    }

    void handle(xcb_generic_event_t* event, const Subject& subject, Action action, double sentAt,
                Seen& seen) {
        const double at = nowMs() - sentAt;
        const uint8_t type = event->response_type & 0x7f;
        if (type == damageEvent_) {
            const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            lastDrawnAt_ = nowMs();
            if (damaged->drawable != subject.window || sentAt == 0)
                return;
            if (seen.shown < 0 && subject.viewport.intersects(damaged->area))
                seen.shown = at;
            if (seen.answer < 0 && action != Action::Command &&
                subject.next.intersects(damaged->area))
                seen.answer = at;
        } else if (type == selectionEvent_ && sentAt != 0) {
            const auto* changed = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            const xcb_atom_t wanted = action == Action::Copy ? clipboard_ : primary_;
            if (changed->selection == wanted && seen.owner < 0)
                seen.owner = at;
        } else if (type == 0) {
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            fail("X error " + std::to_string(error->error_code) + " for request " +
                 std::to_string(error->major_code));
        }
    }

    // Until the windows have drawn nothing for kQuietMs.
    void waitQuiet(const Subject& subject) {
        Seen ignored;
        const double cap = nowMs() + kQuietCapMs;
        lastDrawnAt_ = nowMs();
        while (nowMs() - lastDrawnAt_ < kQuietMs && nowMs() < cap)
            pump(subject, Action::Command, lastDrawnAt_ + kQuietMs, 0, ignored);
    }

    void focus(const Subject& subject) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, subject.window,
                            XCB_CURRENT_TIME);
        waitQuiet(subject);
    }

    Seen runOnce(const Subject& subject, Action action) {
        focus(subject);
        switch (action) {
        case Action::Command:
            chord({kReturn});
            break;
        case Action::SelectAll:
            chord({kControl, kLetterA});
            chord({kTab});
            break;
        case Action::Copy:
            chord({kControl, kLetterC});
            chord({kTab});
            break;
        }
        xcb_flush(connection_);
        const double sentAt = nowMs();
        Seen seen;
        const auto done = [&] {
            if (action == Action::Command)
                return seen.shown >= 0;
            return seen.owner >= 0 && seen.answer >= 0;
        };
        while (!done() && nowMs() - sentAt < kAnswerTimeoutMs)
            pump(subject, action, sentAt + kAnswerTimeoutMs, sentAt, seen);
        if (!done())
            fail(subject.name + " did not answer within " +
                 std::to_string(int(kAnswerTimeoutMs / 1000)) + " s" +
                 (seen.owner < 0 && action != Action::Command
                      ? " (the selection's owner never changed)"
                      : ""));
        if (action == Action::Command)
            seen.answer = seen.shown;
        else
            chord({kShift, kTab}); // the focus back in the history, for the next run
        waitQuiet(subject);
        return seen;
    }

    Options options_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    uint8_t damageEvent_ = 0;
    uint8_t selectionEvent_ = 0;
    xcb_atom_t primary_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE;
    xcb_keycode_t minKeycode_ = 0;
    std::size_t perKeycode_ = 1;
    std::vector<xcb_keysym_t> keysyms_;
    double lastDrawnAt_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    Probe probe(parseOptions(argc, argv));
    probe.run();
    return 0;
}
