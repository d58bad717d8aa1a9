/* SPDX-License-Identifier: MIT */
// The built desktop program in a real window, for the suite's tests: Zelvane
// with the FLTK backend on the default simulated device world, on a virtual X
// server of its own (no window manager unless a test starts one), driven with
// xdotool the way a person drives it. The library's debugger output (a file)
// tells what the program did; screenshots and the saved settings tell what the
// person sees and keeps. Skipped when Xvfb, xdotool, xwd or convert is missing.
//
// A busy machine is slow, never out of order: the program is started only once
// a window manager the test asked for manages windows, and keys are pressed
// only once the window they are for has the keyboard (WaitForTheKeyboard);
// StartAndWaitForTheList and EstablishTheModem end there.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/ui/xdesktop.h"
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

// The names the suites have used for the shared helpers of tests/ui/xdesktop.h.
inline std::string ReadWholeFile(const std::string& path) { return ReadFile(path); }
inline std::string RunShell(const std::string& command, int& status) { return RunCommand(command, status); }
inline bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    return WaitUntil(condition, limit);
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

class ProgramWindowTest : public ::testing::Test {
protected:
    static constexpr const char* MODEM = zelvtest::MODEM;
    static constexpr int DEVICE_LIST_X = zelvtest::DEVICE_LIST_X, DEVICE_LIST_Y = zelvtest::DEVICE_LIST_Y;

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
        m_windowManager.Stop();
        m_xvfb.Stop();
        // A failed run leaves its folder (screenshots, debugger output) to look at.
        if (!m_folder.empty() && !HasFailure()) {
            EXPECT_EQ(std::system(("rm -rf " + Quote(m_folder)).c_str()), 0);
        }
    }

    // Starts openbox on the display (WindowManager::Installed() tells whether
    // it can) and waits until it manages windows. Call it with
    // ASSERT_NO_FATAL_FAILURE, before the program starts.
    void StartWindowManager() {
        std::string why;
        ASSERT_TRUE(m_windowManager.Start(m_display, m_folder, why)) << why;
    }

    // Starts the program with an empty debugger log (of this run only), and
    // the variables of m_environment.
    void StartProgram() {
        std::ofstream(m_log, std::ios::trunc).close();
        m_program = StartZelvane(
            {ZELVANE_PROGRAM, m_display, m_folder, m_log, m_folder + "/program.out", "", -1, {}, m_environment});
    }

    // Starts the program and waits for its window, with the adapters listed
    // and the keyboard on the window.
    void StartAndWaitForTheList() {
        StartProgram();
        ASSERT_NO_FATAL_FAILURE(WaitForTheList());
    }
    // The same for a program started otherwise.
    void WaitForTheList() {
        ASSERT_TRUE(PollUntil([&] { return !(m_window = FindWindow("^Zelvane$")).empty(); })) << "no window";
        ASSERT_TRUE(PollUntil([&] { return Logged("ProcessDeviceNotice() DT_AVAILABLE"); })) << ReadWholeFile(m_log);
        ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard());
    }

    // Picks the modem with these keys on the opened device list (once more when
    // the list was still empty as it opened) and waits until the window has
    // taken it as established, with the keyboard back from the list.
    void EstablishTheModem(const std::string& keys = "Down Return") {
        const std::string establish = std::string("CmdApi_EstablishDevice(\"") + MODEM + "\")";
        ASSERT_TRUE(PollUntil([&] {
            Click(DEVICE_LIST_X, DEVICE_LIST_Y);
            X("xdotool key " + keys);
            return PollUntil([&] { return Logged(establish); }, 2s);
        })) << keys
            << ": " << ReadWholeFile(m_log);
        // The library tells of the device on its own thread before the window
        // takes the news; the SIM page asks for the PIN status once the window
        // has enabled what the device allows.
        ASSERT_TRUE(PollUntil([&] { return Logged("ProcessDeviceNotice() DT_CONNECT\n"); })) << ReadWholeFile(m_log);
        ASSERT_TRUE(PollUntil([&] { return Logged("CmdApi_GetPinStatusReq()"); })) << ReadWholeFile(m_log);
        ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard());
    }

    // Both: what the tests of a connection start with.
    void StartAndEstablish(const std::string& keys = "Down Return") {
        ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheList());
        ASSERT_NO_FATAL_FAILURE(EstablishTheModem(keys));
    }

    // Waits until the keyboard goes to the window (the main window when none
    // is named): keys pressed before would go elsewhere or nowhere.
    void WaitForTheKeyboard(const std::string& window = "") {
        const std::string w = window.empty() ? m_window : window;
        ASSERT_FALSE(w.empty()) << "no window to give the keyboard to";
        ASSERT_TRUE(PollUntil([&] { return HasKeyboard(m_display, std::stoul(w)); }))
            << "the keyboard did not go to window " << w;
    }

    std::string X(const std::string& command) {
        int status = 0;
        return RunShell("DISPLAY=" + m_display + " " + command + " 2>/dev/null", status);
    }

    // Keys pressed on the keyboard (xdotool's names), going where the keyboard is.
    void Keys(const std::string& keys) { X("xdotool key --delay 40 " + keys); }

    bool Logged(const std::string& text) const { return ReadWholeFile(m_log).find(text) != std::string::npos; }

    // The first shown window of that name (a pattern), the main window's when
    // none is named; "" while there is none.
    std::string FindWindow(const std::string& name = "^Zelvane$") {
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
    // A picture of the main window.
    bool Screenshot(const std::string& file) { return Screenshot(m_window, file); }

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

    // What a window manager does for the close button on the title bar: a
    // WM_DELETE_WINDOW message to the window.
    bool CloseFromTitleBar() {
        XConnection x(m_display);
        return x.get() != nullptr && !m_window.empty() && SendCloseRequest(x.get(), std::stoul(m_window));
    }

    // Whether the program still runs. Of a program that is not the test's
    // child (a shell started it) the exit status is unknown (-2) once it is
    // gone.
    bool Running() {
        if (m_program <= 0) return false;
        int s = 0;
        const pid_t waited = ::waitpid(m_program, &s, WNOHANG);
        if (waited == 0 || (waited < 0 && (errno != ECHILD || ::kill(m_program, 0) == 0))) return true;
        m_status = waited < 0 ? -2 : WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        m_program = 0;
        return false;
    }

    // Waits for the program to end; its exit status, -1 when it did not end.
    int WaitForEnd() {
        return PollUntil([&] { return !Running(); }) ? m_status : -1;
    }

    std::string m_folder, m_log, m_display, m_window;
    std::vector<std::string> m_environment;  // "NAME=value": more for the program started
    VirtualDisplay m_xvfb;
    WindowManager m_windowManager;
    pid_t m_program = 0;
    int m_status = -1;
};

}  // namespace zelvtest
