// startup_probe: starts one windowed program on the X display in $DISPLAY, and prints how long it
// took to map its window and to paint it for the first time, and how much memory it holds once
// it has settled. Then it closes the window as a user would and waits for the program to end.
//
//   startup_probe [--timeout-ms N] [--settle-ms N] [--steady-ms N] -- program [arguments...]
//
// Prints one line of key=value pairs:
//   map_ms=  from just before exec to the MapNotify of the program's top-level window
//   paint_ms= from just before exec to the first DamageNotify of that window after it was mapped
//   cpu_ms=  CPU time the program (all its threads) had used by then: steadier than paint_ms on a
//            busy machine, for comparing two builds
//   rss_kib= VmRSS once it has settled; anon_kib=, file_kib=, shmem_kib= its parts; hwm_kib= peak
//   settled= 1 when VmRSS stopped changing, 0 when the settle time ran out first
//   width= height= the window's size; exit= the program's exit status; closed= how it ended
// and exits 0, or prints "error=..." and exits 1 when any of it did not happen in time.
//
// How "mapped and first painted" is seen: the probe listens on the root window for
// SubstructureNotify, so the X server tells it of every new top-level window (CreateNotify) and of
// its mapping (MapNotify) as they happen, without polling. On CreateNotify it puts a DAMAGE
// monitor on the new window at once, reporting at the NonEmpty level, so the server sends one
// DamageNotify when the first pixels are drawn into the window. Qt creates its windows with no
// background (back pixmap None), so mapping draws nothing and the first damage is the program's
// own first frame: the backing store flushed by XShmPutImage (or PutImage). The monitor is in
// place before the program can paint, because Qt only paints after the Expose that follows the
// map, one round trip and a whole widget render later. The window that counts is the first one
// mapped that is not override-redirect; Qt's hidden helper windows are never mapped. Times are
// read from CLOCK_MONOTONIC when each event arrives.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Options {
    double timeoutMs = 20000; // for the window to appear and be painted
    double settleMs = 1000;   // the least time after the first paint before memory is read
    double steadyMs = 500;    // how long VmRSS must stay the same to count as settled
    double settleCapMs = 5000;
    std::vector<char*> command;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: startup_probe [--timeout-ms N] [--settle-ms N] [--steady-ms N] "
                         "-- program [arguments...]\n");
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            usage();
        double* target = arg == "--timeout-ms"  ? &options.timeoutMs
                         : arg == "--settle-ms" ? &options.settleMs
                         : arg == "--steady-ms" ? &options.steadyMs
                                                : nullptr;
        if (!target)
            usage();
        const std::string_view value = argv[++i];
        if (std::from_chars(value.data(), value.data() + value.size(), *target).ec != std::errc{})
            usage();
    }
    for (; i < argc; ++i)
        options.command.push_back(argv[i]);
    if (options.command.empty())
        usage();
    options.command.push_back(nullptr);
    options.settleCapMs = std::max(options.settleCapMs, options.settleMs + options.steadyMs);
    return options;
}

struct Memory {
    long rss = -1, anon = -1, file = -1, shmem = -1, hwm = -1;
};

// The kB figures of /proc/<pid>/status; all -1 once the process has gone.
Memory readMemory(pid_t pid) {
    Memory memory;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string_view key(line.data(), colon);
        long* target = key == "VmRSS"      ? &memory.rss
                       : key == "RssAnon"  ? &memory.anon
                       : key == "RssFile"  ? &memory.file
                       : key == "RssShmem" ? &memory.shmem
                       : key == "VmHWM"    ? &memory.hwm
                                           : nullptr;
        if (target)
            *target = std::strtol(line.c_str() + colon + 1, nullptr, 10);
    }
    return memory;
}

using Reply = std::unique_ptr<void, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    Reply reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? static_cast<xcb_intern_atom_reply_t*>(reply.get())->atom
                 : xcb_atom_t{XCB_ATOM_NONE};
}

class Probe {
public:
    explicit Probe(Options options)
        : options_(std::move(options)) {}
    ~Probe() {
        if (connection_)
            xcb_disconnect(connection_);
    }

    int run() {
        if (!connect())
            return 1;
        start();
        const bool painted = waitForFirstPaint();
        if (painted) {
            settleMemory();
            readSize();
        }
        closeWindow();
        if (!painted)
            return fail(error_);
        std::printf("map_ms=%.3f paint_ms=%.3f cpu_ms=%.3f rss_kib=%ld anon_kib=%ld file_kib=%ld "
                    "shmem_kib=%ld hwm_kib=%ld settled=%d width=%d height=%d exit=%d closed=%s\n",
                    mappedAt_ - startedAt_, paintedAt_ - startedAt_, cpuAtPaint_, memory_.rss,
                    memory_.anon, memory_.file, memory_.shmem, memory_.hwm, settled_ ? 1 : 0,
                    width_, height_, exitStatus_, closedBy_);
        return memory_.rss > 0 ? 0 : fail("the program had gone before its memory was read");
    }

private:
    static int fail(const std::string& message) {
        std::printf("error=\"%s\"\n", message.c_str());
        return 1;
    }

    bool connect() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_))
            return fail("cannot connect to the X display in $DISPLAY") == 0;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        root_ = screens.data->root;

        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present)
            return fail("the X server has no DAMAGE extension") == 0;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        Reply version(xcb_damage_query_version_reply(
                          connection_, xcb_damage_query_version(connection_, 1, 1), nullptr),
                      &std::free);
        if (!version)
            return fail("the DAMAGE extension did not answer") == 0;

        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        Reply error(
            xcb_request_check(connection_, xcb_change_window_attributes_checked(
                                               connection_, root_, XCB_CW_EVENT_MASK, &mask)),
            &std::free);
        if (error)
            return fail("cannot watch the root window") == 0;
        wmProtocols_ = internAtom(connection_, "WM_PROTOCOLS");
        wmDeleteWindow_ = internAtom(connection_, "WM_DELETE_WINDOW");
        return true;
    }

    void start() {
        std::fflush(stdout);
        startedAt_ = nowMs();
        pid_ = fork();
        if (pid_ == 0) {
            ::close(xcb_get_file_descriptor(connection_));
            execvp(options_.command[0], options_.command.data());
            std::fprintf(stderr, "startup_probe: cannot run %s: %s\n", options_.command[0],
                         std::strerror(errno));
            _exit(127);
        }
        if (pid_ > 0 && clock_getcpuclockid(pid_, &cpuClock_) != 0)
            cpuClock_ = -1;
    }

    // Handles the X events until the deadline; returns false once it has passed.
    bool pumpEvents(double deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            handle(event);
            std::free(event);
        }
        xcb_flush(connection_);
        const double left = deadline - nowMs();
        if (left <= 0 || xcb_connection_has_error(connection_))
            return false;
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        poll(&fd, 1, std::max(1, int(left < 20 ? left : 20)));
        return true;
    }

    void handle(xcb_generic_event_t* event) {
        const double at = nowMs();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent != root_ || created->override_redirect)
                return;
            // Unchecked: a window destroyed meanwhile only sends back an error, ignored below.
            const xcb_damage_damage_t damage = xcb_generate_id(connection_);
            xcb_damage_create(connection_, damage, created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection_);
            watched_.insert(created->window);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (window_ == XCB_NONE && mapped->event == root_ && !mapped->override_redirect &&
                watched_.count(mapped->window)) {
                window_ = mapped->window;
                mappedAt_ = at;
            }
        } else if (type == damageEvent_) {
            const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (window_ != XCB_NONE && damaged->drawable == window_ && paintedAt_ == 0) {
                paintedAt_ = at;
                cpuAtPaint_ = cpuMs();
            } else if (paintedAt_ == 0) {
                // Drawn before it was mapped: re-arm so that the next drawing reports again.
                xcb_damage_subtract(connection_, damaged->damage, XCB_NONE, XCB_NONE);
            }
        }
    }

    double cpuMs() const {
        timespec t{};
        if (cpuClock_ == -1 || clock_gettime(cpuClock_, &t) != 0)
            return -1;
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

    bool childAlive() {
        if (pid_ <= 0)
            return false;
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == 0)
            return true;
        if (done == pid_)
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return false;
    }

    bool waitForFirstPaint() {
        const double deadline = startedAt_ + options_.timeoutMs;
        while (paintedAt_ == 0) {
            if (!childAlive()) {
                error_ = "the program ended before painting its window (exit " +
                         std::to_string(exitStatus_) + ")";
                return false;
            }
            if (!pumpEvents(deadline)) {
                error_ = window_ == XCB_NONE ? "no window was mapped in time"
                                             : "the window was mapped but not painted in time";
                return false;
            }
        }
        return true;
    }

    // VmRSS every 20 ms from the first paint: settled once at least settleMs have passed and it
    // has not changed for steadyMs; after settleCapMs the last figure is taken as it is.
    void settleMemory() {
        const double cap = paintedAt_ + options_.settleCapMs;
        double changedAt = paintedAt_;
        long last = -1;
        for (;;) {
            pumpEvents(nowMs() + 20);
            const double now = nowMs();
            const Memory memory = readMemory(pid_);
            if (memory.rss < 0)
                return;
            if (memory.rss != last) {
                last = memory.rss;
                changedAt = now;
            }
            memory_ = memory;
            if (now - paintedAt_ >= options_.settleMs && now - changedAt >= options_.steadyMs) {
                settled_ = true;
                return;
            }
            if (now >= cap)
                return;
        }
    }

    void readSize() {
        Reply geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr),
            &std::free);
        if (!geometry)
            return;
        width_ = static_cast<xcb_get_geometry_reply_t*>(geometry.get())->width;
        height_ = static_cast<xcb_get_geometry_reply_t*>(geometry.get())->height;
    }

    bool waitForExit(double ms) {
        const double deadline = nowMs() + ms;
        while (childAlive()) {
            if (nowMs() >= deadline)
                return false;
            pumpEvents(nowMs() + 5);
        }
        return true;
    }

    // As the close button would: WM_DELETE_WINDOW first, then SIGTERM, then SIGKILL.
    void closeWindow() {
        if (window_ != XCB_NONE && wmProtocols_ != XCB_ATOM_NONE) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window_;
            message.type = wmProtocols_;
            message.data.data32[0] = wmDeleteWindow_;
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&message));
            xcb_flush(connection_);
            if (waitForExit(3000)) {
                closedBy_ = "delete";
                return;
            }
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (waitForExit(2000)) {
                closedBy_ = "term";
                return;
            }
            kill(pid_, SIGKILL);
            waitForExit(2000);
            closedBy_ = "kill";
        }
    }

    Options options_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    uint8_t damageEvent_ = 0;
    xcb_atom_t wmProtocols_ = XCB_ATOM_NONE;
    xcb_atom_t wmDeleteWindow_ = XCB_ATOM_NONE;
    std::set<xcb_window_t> watched_;
    xcb_window_t window_ = XCB_NONE;
    pid_t pid_ = -1;
    double startedAt_ = 0;
    double mappedAt_ = 0;
    double paintedAt_ = 0;
    clockid_t cpuClock_ = -1;
    double cpuAtPaint_ = -1;
    Memory memory_;
    bool settled_ = false;
    int width_ = 0;
    int height_ = 0;
    int exitStatus_ = -1;
    const char* closedBy_ = "none";
    std::string error_;
};

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    return Probe(parseOptions(argc, argv)).run();
}
