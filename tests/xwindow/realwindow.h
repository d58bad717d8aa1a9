// The built desktop program in a real window: Zelvane with the FLTK backend on
// the default simulated device world, on a virtual X server of its own, driven
// with xdotool the way a person drives it. The library's debugger output (a file
// here) tells when the modem is listed and established; screenshots tell what
// the screen shows. Skipped when Xvfb, xdotool, xwd or convert is missing.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

#include "tests/ui/xvfb.h"

namespace zelvtest {

using namespace std::chrono_literals;

constexpr const char* MODEM = "Zelv QMI Modem";

// Client coordinates in the main window (the sheet), for the dialog font's base
// units of 6 x 14 pixels (a dialog unit 1.5 x 1.75 pixels): the Connection page
// sits at (13, 40); its device list at 60,7 and its Connect button at 188,184
// (55 x 14) dialog units.
constexpr int DEVICE_LIST_X = 240, DEVICE_LIST_Y = 63;
constexpr int CONNECT_X = 337, CONNECT_Y = 374;
// The button's label inside its frame and inside the focus rectangle.
constexpr const char* CONNECT_LABEL_AREA = "72x13+300+368";
constexpr int SHEET_WIDTH = 402, SHEET_HEIGHT = 481;

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

// Polls the condition; false when it did not come true within the limit.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// The profile file with the protected password's bytes (new at every save)
// replaced by a mark, once they are seen to be stored as bytes.
inline std::string MaskPassword(const std::string& profile) {
    const std::string entry = "\"passwordEdit\"=hex:";
    const size_t at = profile.find(entry);
    if (at == std::string::npos) return profile;
    size_t end = profile.find('\n', at);
    while (end != std::string::npos && end > 0 && profile[end - 1] == '\\') end = profile.find('\n', end + 1);
    return profile.substr(0, at) + "\"passwordEdit\"=hex:<protected>" +
           (end == std::string::npos ? "" : profile.substr(end));
}

class RealWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
                        "command -v xwd >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "Xvfb, xdotool, xwd or convert is not installed";
        std::string pattern = ::testing::TempDir() + "/zelvane_window_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_log = m_folder + "/debug.log";
        m_display = m_xvfb.Start();
        if (m_display.empty()) GTEST_SKIP() << "no X server could be started";
    }

    void TearDown() override {
        if (m_program > 0) {
            ::kill(m_program, SIGKILL);
            ::waitpid(m_program, nullptr, 0);
        }
        m_xvfb.Stop();
        // A failed run leaves its folder (screenshots, debugger output) to look at.
        if (!m_folder.empty() && !HasFailure()) std::system(("rm -rf " + Quote(m_folder)).c_str());
    }

    void StartProgram() {
        m_program = ::fork();
        if (m_program == 0) {
            ::setenv("DISPLAY", m_display.c_str(), 1);
            ::setenv("HOME", m_folder.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
            ::setenv("ZELV_UI", "fltk", 1);
            ::setenv("ZELV_DEBUG_OUTPUT", m_log.c_str(), 1);
            // The toolkit and the X libraries are not built with the sanitizers.
            ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            const std::string out = m_folder + "/program.out";
            if (std::freopen(out.c_str(), "w", stdout) == nullptr) ::_exit(126);
            ::execl(ZELVANE_PROGRAM, ZELVANE_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // Starts the program with an empty debugger log and waits for its window
    // and the adapters' list; then picks the modem with these keys on the
    // opened device list (once more when the list was still empty as it
    // opened) and waits until it is established.
    void StartAndEstablish(const std::string& keys = "Down Return") {
        std::ofstream(m_log, std::ios::trunc).close();
        StartProgram();
        ASSERT_TRUE(WaitUntil([&] { return !(m_window = FindWindow()).empty(); })) << "the window did not show";
        ASSERT_TRUE(WaitUntil([&] { return Logged("ProcessDeviceNotice() DT_AVAILABLE"); })) << ReadFile(m_log);
        const std::string establish = std::string("CmdApi_EstablishDevice(\"") + MODEM + "\")";
        ASSERT_TRUE(WaitUntil([&] {
            Click(DEVICE_LIST_X, DEVICE_LIST_Y);
            X("xdotool key " + keys);
            return WaitUntil([&] { return Logged(establish); }, 2s);
        })) << keys
            << ": " << ReadFile(m_log);
        ASSERT_TRUE(WaitUntil([&] { return Logged("ProcessDeviceNotice() DT_CONNECT\n"); })) << ReadFile(m_log);
    }

    std::string X(const std::string& command) {
        int status = 0;
        return RunCommand("DISPLAY=" + m_display + " " + command + " 2>/dev/null", status);
    }

    bool Logged(const std::string& text) const { return ReadFile(m_log).find(text) != std::string::npos; }

    std::string FindWindow() {
        std::string id = X("xdotool search --onlyvisible --name '^Zelvane$' | head -n1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        return id;
    }

    void Click(int x, int y) {
        X("xdotool mousemove --window " + m_window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // What a window manager does for the close button on the title bar: a
    // WM_DELETE_WINDOW message to the window.
    bool CloseFromTitleBar() {
        Display* d = XOpenDisplay(m_display.c_str());
        if (d == nullptr) return false;
        const Window w = std::stoul(m_window);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(d, w, False, NoEventMask, &e) != 0;
        XCloseDisplay(d);
        return sent;
    }

    bool Screenshot(const std::string& file) {
        int status = 0;
        RunCommand("DISPLAY=" + m_display + " xwd -silent -id " + m_window + " | convert xwd:- png:" + Quote(file),
                   status);
        return status == 0;
    }

    // Width in pixels of the dark text on the Connect button; 0 while it is
    // greyed (or no screenshot was taken).
    int ConnectLabelWidth(const std::string& file) {
        if (!Screenshot(file)) return 0;
        int status = 0;
        const std::string box = RunCommand("convert " + Quote(file) + " -crop " + CONNECT_LABEL_AREA +
                                               " +repage -colorspace Gray -threshold 25% -negate -format %@ info: "
                                               "2>/dev/null",
                                           status);
        return std::atoi(box.c_str());
    }

    int WaitForEnd();

    std::string m_folder, m_log, m_display, m_window;
    zelvtest::VirtualDisplay m_xvfb;
    pid_t m_program = 0;
};

// Waits for the program to end after its window was closed; its exit status.
inline int RealWindowTest::WaitForEnd() {
    int exitStatus = -1;
    const bool ended = WaitUntil([&] {
        int s = 0;
        if (::waitpid(m_program, &s, WNOHANG) != m_program) return false;
        m_program = 0;
        exitStatus = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return true;
    });
    return ended ? exitStatus : -1;
}

}  // namespace zelvtest
