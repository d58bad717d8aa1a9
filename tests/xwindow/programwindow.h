// The built desktop program in a real window, for the suite's tests: Zelvane
// with the FLTK backend on the default simulated device world, on a virtual X
// server of its own (no window manager), driven with xdotool the way a person
// drives it. The library's debugger output (a file) tells what the program did;
// screenshots and the saved settings tell what the person sees and keeps.
#pragma once

#include <gtest/gtest.h>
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
#include <X11/Xutil.h>

#include "tests/ui/xvfb.h"

namespace zelvtest {

using namespace std::chrono_literals;

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string RunShell(const std::string& command, int& status) {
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
inline bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

class ProgramWindowTest : public ::testing::Test {
protected:
    static constexpr const char* MODEM = "Zelv QMI Modem";
    // The device list in the main window's client area (see realwindow_test).
    static constexpr int DEVICE_LIST_X = 240, DEVICE_LIST_Y = 63;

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

    // Starts the program and waits for its window with the adapters listed.
    void StartAndWaitForTheList() {
        StartProgram();
        ASSERT_TRUE(PollUntil([&] { return !(m_window = FindWindow("^Zelvane$")).empty(); })) << "no window";
        ASSERT_TRUE(PollUntil([&] { return Logged("ProcessDeviceNotice() DT_AVAILABLE"); })) << ReadWholeFile(m_log);
    }

    // Picks the modem from the device list and waits for it to be established.
    void EstablishTheModem() {
        const std::string establish = std::string("CmdApi_EstablishDevice(\"") + MODEM + "\")";
        // The list may still have been empty when it opened: then once more.
        ASSERT_TRUE(PollUntil([&] {
            Click(DEVICE_LIST_X, DEVICE_LIST_Y);
            X("xdotool key Down Return");
            return PollUntil([&] { return Logged(establish); }, 2s);
        })) << ReadWholeFile(m_log);
        ASSERT_TRUE(PollUntil([&] { return Logged("ProcessDeviceNotice() DT_CONNECT\n"); })) << ReadWholeFile(m_log);
    }

    std::string X(const std::string& command) {
        int status = 0;
        return RunShell("DISPLAY=" + m_display + " " + command + " 2>/dev/null", status);
    }

    // Keys pressed on the keyboard (xdotool's names), going where the keyboard is.
    void Keys(const std::string& keys) { X("xdotool key --delay 40 " + keys); }

    bool Logged(const std::string& text) const { return ReadWholeFile(m_log).find(text) != std::string::npos; }

    std::string FindWindow(const std::string& name) {
        std::string id = X("xdotool search --onlyvisible --name " + Quote(name) + " | head -n1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        return id;
    }

    void Click(int x, int y) {
        X("xdotool mousemove --window " + m_window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // A picture of the window (of the whole screen for "root").
    bool Screenshot(const std::string& window, const std::string& file) {
        int status = 0;
        RunShell("DISPLAY=" + m_display + " xwd -silent " + (window == "root" ? "-root" : "-id " + window) +
                     " | convert xwd:- png:" + Quote(file),
                 status);
        return status == 0;
    }

    // Whether two pictures show the same pixels.
    static bool SamePicture(const std::string& a, const std::string& b) {
        int status = 0;
        const std::string diff = RunShell("compare -metric AE " + Quote(a) + " " + Quote(b) + " null: 2>&1", status);
        return std::atoi(diff.c_str()) == 0 && diff.rfind('0', 0) == 0;
    }

    // The window's picture once it no longer changes (what it settled on).
    std::string SettledPicture(const std::string& name) {
        const std::string file = m_folder + "/" + name + ".png", before = m_folder + "/" + name + ".before.png";
        Screenshot(m_window, before);
        PollUntil([&] {
            Screenshot(m_window, file);
            const bool same = SamePicture(before, file);
            std::rename(file.c_str(), before.c_str());
            return same;
        });
        std::rename(before.c_str(), file.c_str());
        return file;
    }

    // Waits until the window's picture is (or is not) the same as the one given.
    bool PictureBecomes(const std::string& reference, bool same, const std::string& name) {
        const std::string file = m_folder + "/" + name + ".png";
        return PollUntil([&] { return Screenshot(m_window, file) && SamePicture(reference, file) == same; });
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

    bool Running() {
        int s = 0;
        if (m_program <= 0 || ::waitpid(m_program, &s, WNOHANG) != m_program) return m_program > 0;
        m_program = 0;
        m_status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return false;
    }

    // Waits for the program to end; its exit status, -1 when it did not end.
    int WaitForEnd() {
        return PollUntil([&] { return !Running(); }) ? m_status : -1;
    }

    std::string m_folder, m_log, m_display, m_window;
    VirtualDisplay m_xvfb;
    pid_t m_program = 0;
    int m_status = -1;
};

}  // namespace zelvtest
