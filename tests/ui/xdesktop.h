/* SPDX-License-Identifier: MIT */
// A program run on an X display of a test's own (xvfb.h), driven and watched
// from outside: the shell commands that drive it, the one poll every wait
// goes through, the program started with a settings folder of its own, a
// window manager that is known to manage windows, the keyboard focus and a
// window closed the way a window manager closes it, and the connection every
// look at another client's windows goes through (XConnection), which survives
// a window that goes meanwhile. Shared by the real-window suites, the
// toolkit's smoke test and the start-up benchmark; no test framework here.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Included after the test framework where there is one: Xlib's macros (None,
// Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zelvtest {

using namespace std::chrono_literals;

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a shell command; what it wrote on standard output, its exit status in
// status (-1 when it did not run or did not exit).
inline std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        status = -1;
        return out;
    }
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    const int rc = ::pclose(p);
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Polls the condition every step; false when it did not come true within the
// limit. Every wait on the program, the server or the window manager is one.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s,
                      std::chrono::milliseconds step = 100ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Waits for the process to end; its exit status (128 + the signal when a
// signal ended it), or -1 when it did not end within the limit.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds limit, std::chrono::milliseconds step = 100ms) {
    int status = -1;
    const bool ended = WaitUntil(
        [&] {
            int s = 0;
            if (::waitpid(pid, &s, WNOHANG) != pid) return false;
            status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            return true;
        },
        limit, step);
    return ended ? status : -1;
}

// How the desktop program is started: on which display (empty: the one of
// DISPLAY), with its home and settings below a folder of the run's own, the
// library's debugger output and the program's standard output and standard
// error to files when named, or both outputs to a descriptor of the test's own
// (a pipe's writing end, say) when outputFd is one.
struct ProgramStart {
    std::string program;
    std::string display;
    std::string folder;
    std::string debugLog;
    std::string output;
    std::string errors = "";
    int outputFd = -1;
    std::vector<int> ignored = {};              // signals the program starts with ignored (nohup: SIGHUP)
    std::vector<std::string> environment = {};  // more variables, "NAME=value"
};

// Puts "NAME=value" into the environment.
inline void SetVariable(const std::string& assignment) {
    const size_t equals = assignment.find('=');
    if (equals != std::string::npos)
        ::setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
}

// In a child about to run the program: its environment (the display, a home
// and config folder of the test's, the FLTK backend, the debugger output and
// the variables asked for) and the session's signals.
inline void EnterProgramSession(const ProgramStart& start) {
    if (!start.display.empty()) ::setenv("DISPLAY", start.display.c_str(), 1);
    ::setenv("HOME", start.folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (start.folder + "/config").c_str(), 1);
    ::setenv("ZELV_UI", "fltk", 1);
    if (!start.debugLog.empty()) ::setenv("ZELV_DEBUG_OUTPUT", start.debugLog.c_str(), 1);
    // The toolkit and the X libraries are not built with the sanitizers.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    for (const std::string& assignment : start.environment) SetVariable(assignment);
    // The session's signals as a desktop session starts its programs with
    // them (whatever the test runner's shell left), but those named ignored.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        sigaddset(&signals, number);
        ::signal(number, SIG_DFL);
    }
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    for (const int number : start.ignored) ::signal(number, SIG_IGN);
}

// Starts the program on the FLTK backend; its process id, or -1.
inline pid_t StartZelvane(const ProgramStart& start) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        EnterProgramSession(start);
        if (!start.output.empty() && std::freopen(start.output.c_str(), "w", stdout) == nullptr) ::_exit(126);
        if (!start.errors.empty() && std::freopen(start.errors.c_str(), "w", stderr) == nullptr) ::_exit(126);
        if (start.outputFd >= 0 &&
            (::dup2(start.outputFd, STDOUT_FILENO) < 0 || ::dup2(start.outputFd, STDERR_FILENO) < 0))
            ::_exit(126);
        ::execl(start.program.c_str(), start.program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

namespace detail {

// The connections of XConnection and what each ignores, for the one error
// handler of the process (Xlib has one for all connections).
struct WatchedConnections {
    std::mutex lock;
    struct Entry {
        Display* display;
        bool allErrors;
        unsigned long* ignored;
    };
    std::vector<Entry> entries;
    XErrorHandler previous = nullptr;  // the handler in place before, for every other error
};
inline WatchedConnections& Watched() {
    static WatchedConnections* watched = new WatchedConnections;  // used up to the process's end
    return *watched;
}

// A window gone between two requests about it: the server says it is no window
// (BadWindow, BadDrawable), or, for a request that needs it mapped, that it
// does not match (BadMatch).
inline bool WindowGoneError(const XErrorEvent& e) {
    return e.error_code == BadWindow || e.error_code == BadDrawable || e.error_code == BadMatch;
}

inline int IgnoreGoneWindows(Display* d, XErrorEvent* e) {
    XErrorHandler previous = nullptr;
    {
        WatchedConnections& w = Watched();
        std::lock_guard guard(w.lock);
        for (const WatchedConnections::Entry& entry : w.entries) {
            if (entry.display == d && (entry.allErrors || WindowGoneError(*e))) {
                ++*entry.ignored;
                return 0;
            }
        }
        previous = w.previous;
    }
    return previous != nullptr ? previous(d, e) : 0;
}

}  // namespace detail

// A connection of the test's own to the display, for the length of a block,
// to look at windows of other clients (the program's, a window manager's).
// Those come and go as they like: a window that XQueryTree listed or an event
// named may be gone by the next request about it. The errors that say so
// (BadWindow, BadDrawable, BadMatch) are counted and ignored on this
// connection, whenever they come: the request that met one returns its
// failure (0 from XGetWindowAttributes or XQueryTree, no name from XFetchName)
// and the test goes on. A connection that stands in for a window manager takes
// every error of its own so (allErrors). Errors of other connections go to the
// handler that was in place (the toolkit's in a process that runs one).
class XConnection {
public:
    explicit XConnection(const std::string& display, bool allErrors = false) : m_d(XOpenDisplay(display.c_str())) {
        if (m_d == nullptr) return;
        // Put in place each time: a toolkit that opened its display since may
        // have set its own (which then gets the other connections' errors).
        const XErrorHandler before = XSetErrorHandler(detail::IgnoreGoneWindows);
        detail::WatchedConnections& w = detail::Watched();
        std::lock_guard guard(w.lock);
        if (before != detail::IgnoreGoneWindows) w.previous = before;
        w.entries.push_back({m_d, allErrors, &m_ignored});
    }
    ~XConnection() {
        if (m_d == nullptr) return;
        // The errors of requests still on their way come while they are ignored.
        XSync(m_d, False);
        {
            detail::WatchedConnections& w = detail::Watched();
            std::lock_guard guard(w.lock);
            std::erase_if(w.entries, [this](const detail::WatchedConnections::Entry& e) { return e.display == m_d; });
        }
        XCloseDisplay(m_d);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    Display* get() const { return m_d; }
    // How many errors were ignored on the connection so far (XSync first for
    // those of requests still on their way).
    unsigned long Ignored() const {
        std::lock_guard guard(detail::Watched().lock);
        return m_ignored;
    }

private:
    Display* m_d;
    unsigned long m_ignored = 0;
};

// The top-level windows (the root's children, bottom first) and, for each,
// whether it is viewable now and where it lies; a window gone meanwhile is left
// out.
struct TopLevelWindow {
    Window id = 0;
    XWindowAttributes attributes{};
};
inline std::vector<TopLevelWindow> TopLevelWindows(const XConnection& x) {
    std::vector<TopLevelWindow> out;
    Display* d = x.get();
    if (d == nullptr) return out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return out;
    for (unsigned i = 0; i < count; ++i) {
        TopLevelWindow w{children[i], {}};
        if (XGetWindowAttributes(d, w.id, &w.attributes) != 0) out.push_back(w);
    }
    if (children != nullptr) XFree(children);
    return out;
}

// What a window manager does for the close button on the title bar: a
// WM_DELETE_WINDOW message to the window.
inline bool SendCloseRequest(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, w, False, NoEventMask, &e) != 0;
    XFlush(d);
    return sent;
}

inline bool HasProperty(Display* d, Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(d, name, False);
    const bool found = XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                                          &data) == Success &&
                       type != 0;
    if (data != nullptr) XFree(data);
    return found;
}

// Whether a window manager has taken the window in: it carries the state a
// manager sets on the windows it manages, or the extents of its frame.
inline bool Managed(Display* d, Window w) {
    return HasProperty(d, w, "WM_STATE") || HasProperty(d, w, "_NET_FRAME_EXTENTS");
}

// Whether the keyboard goes to the window: the input focus is on it or on a
// window inside it.
inline bool HasKeyboard(const std::string& display, Window w) {
    XConnection x(display);
    Display* d = x.get();
    if (d == nullptr) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // None and PointerRoot are no window's; neither is the root.
    while (focus > PointerRoot && focus != DefaultRootWindow(d)) {
        if (focus == w) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, focus, &root, &parent, &children, &count) == 0) return false;
        if (children != nullptr) XFree(children);
        focus = parent;
    }
    return false;
}

// A window manager (openbox) on the display, ended with the object. Start
// returns once the manager has managed a window of its own making: a manager
// that owns its selection may still be starting, and a window mapped then is
// never managed.
class WindowManager {
public:
    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager() { Stop(); }

    static bool Installed() { return std::system("command -v openbox >/dev/null 2>&1") == 0; }

    // Starts it with its settings below home; false when it did not come to
    // manage a window within the limit (the reason in why).
    bool Start(const std::string& display, const std::string& home, std::string& why,
               std::chrono::milliseconds limit = 60s) {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("HOME", home.c_str(), 1);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (m_pid < 0) {
            why = "openbox could not be started";
            return false;
        }
        XConnection x(display);
        Display* d = x.get();
        if (d == nullptr) {
            why = "the display " + display + " cannot be opened";
            return false;
        }
        const Atom selection = XInternAtom(d, "WM_S0", False);
        if (!WaitUntil([&] { return XGetSelectionOwner(d, selection) != 0; }, limit)) {
            why = "openbox did not take the screen (WM_S0)";
            return false;
        }
        // A window of our own, mapped once the manager runs; mapped again while
        // the manager has not taken it in, as one mapped during its start-up is
        // left alone.
        const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 30, 0, 0, 0);
        XStoreName(d, probe, "window manager probe");
        XMapWindow(d, probe);
        XSync(d, False);
        int attempts = 0;
        const bool managed = WaitUntil(
            [&] {
                XSync(d, False);
                if (Managed(d, probe)) return true;
                if (++attempts % 20 == 0) {
                    XUnmapWindow(d, probe);
                    XMapWindow(d, probe);
                }
                return false;
            },
            limit);
        XDestroyWindow(d, probe);
        XSync(d, False);
        if (!managed) why = "openbox did not manage a window";
        return managed;
    }

    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

}  // namespace zelvtest
