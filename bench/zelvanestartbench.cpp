// SPDX-License-Identifier: MIT
// Start-up of the desktop program to its first shown window: starts Zelvane a
// number of times on the simulated modem, each time with a new configuration
// folder, times from the start of the process to the mapping of its main window
// and reports every run and the median. Each window is closed the way a person
// closes it (WM_DELETE_WINDOW) and the program is waited for.
//
//   zelvanestartbench [runs]      (default 9)
//
// Without DISPLAY the runs go to a virtual X server of their own (Xvfb).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/xdesktop.h"
#include "tests/ui/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* CAPTION = "Zelvane";
constexpr auto WINDOW_WAIT = std::chrono::seconds(30);
constexpr auto EXIT_WAIT = std::chrono::seconds(10);

bool NamedCaption(Display* d, Window w) {
    char* name = nullptr;
    bool match = XFetchName(d, w, &name) != 0 && name != nullptr && std::strcmp(name, CAPTION) == 0;
    if (name != nullptr) XFree(name);
    return match;
}

// Removes a run's home folder; one that stays is said on standard error.
void RemoveHome(const std::string& home) {
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
        std::fprintf(stderr, "zelvanestartbench: %s could not be removed\n", home.c_str());
}

// One start: milliseconds to the main window's mapping, or a negative value.
double OneRun(Display* d, const std::string& program, int run) {
    char folder[] = "/tmp/zelvanestartbench.XXXXXX";
    if (::mkdtemp(folder) == nullptr) return -1;
    const std::string home = folder;
    const auto start = Clock::now();
    pid_t pid = zelvtest::StartZelvane({program, "", home, "", ""});
    if (pid < 0) {
        RemoveHome(home);
        return -1;
    }
    double ms = -1;
    Window shown = 0;
    const auto end = start + WINDOW_WAIT;
    while (shown == 0 && Clock::now() < end) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && shown == 0 && NamedCaption(d, e.xmap.window)) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                shown = e.xmap.window;
            }
        }
        if (shown != 0) break;
        int status;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, 5);
    }
    if (pid != 0) {
        if (shown != 0) zelvtest::SendCloseRequest(d, shown);
        if (zelvtest::WaitForExit(pid, EXIT_WAIT, std::chrono::milliseconds(10)) < 0) {
            std::fprintf(stderr, "run %d: the program did not end after its window was closed; killed\n", run);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Leftover events of this run's windows are not the next run's.
    XSync(d, True);
    RemoveHome(home);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    if (argc > 2 || (argc == 2 && (runs = std::atoi(argv[1])) < 1)) {
        std::fprintf(stderr, "usage: zelvanestartbench [runs]\n");
        return 2;
    }
    zelvtest::VirtualDisplay xvfb;  // ended with main
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        const std::string name = xvfb.Start();
        if (name.empty()) {
            std::fprintf(stderr, "zelvanestartbench: no display and Xvfb could not be started\n");
            return 1;
        }
        ::setenv("DISPLAY", name.c_str(), 1);
    }
    std::vector<double> times;
    {
        // The windows it looks at are the program's, which may be gone by then.
        const zelvtest::XConnection connection("");
        Display* d = connection.get();
        if (d == nullptr) {
            std::fprintf(stderr, "zelvanestartbench: cannot open the display\n");
            return 1;
        }
        XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
        XSync(d, True);
        for (int i = 1; i <= runs; ++i) {
            const double ms = OneRun(d, ZELVANE_PROGRAM, i);
            if (ms < 0) {
                std::printf("run %d: no window\n", i);
                continue;
            }
            std::printf("run %d: %.1f ms\n", i, ms);
            times.push_back(ms);
        }
    }
    xvfb.Stop();
    if (times.empty()) {
        std::fprintf(stderr, "zelvanestartbench: the window never showed\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("start-up to the first shown window: median %.1f ms over %zu runs (min %.1f, max %.1f)\n", median, n,
                times.front(), times.back());
    return 0;
}
