// SPDX-License-Identifier: MIT
// The real window with the program's standard output and standard error (its
// debugger output too) piped into a reader that ends early, as in
// `Zelvane 2>&1 | head -c 100`: the program goes on after the reader has gone,
// keeps what was typed when the session ends, and exits with 0.
#include <fcntl.h>

#include "tests/xwindow/realwindow.h"

namespace {

using namespace zelvtest;

// The "APN Name:" box and its field on the Connection page (as closing_test).
constexpr int APN_CHECK_X = 50, APN_CHECK_Y = 220;
constexpr int APN_EDIT_X = 280, APN_EDIT_Y = 221;
// The default world's adapter that is not a modem.
constexpr const char* OTHER_ADAPTER = "Zelv USB Ethernet";

// A process of the test's own, ended and waited for when it goes.
struct Reaped {
    pid_t pid = 0;
    ~Reaped() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    bool Ended() {
        if (pid <= 0) return true;
        if (::waitpid(pid, nullptr, WNOHANG) != pid) return false;
        pid = 0;
        return true;
    }
};

class ReaderThatEnds : public RealWindowTest {
protected:
    // Starts `head -c 100` reading a pipe, and the program writing both its
    // outputs into it, its debugger output going to standard error.
    void StartIntoHead() {
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        const std::string headOut = m_folder + "/head.out";
        m_head.pid = ::fork();
        if (m_head.pid == 0) {
            const int out = ::open(headOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || ::dup2(pipe[0], STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(126);
            ::execlp("head", "head", "-c", "100", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_program = StartZelvane({ZELVANE_PROGRAM, m_display, m_folder, "stderr", "", "", pipe[1]});
        ::close(pipe[0]);
        ::close(pipe[1]);
        ASSERT_GT(m_head.pid, 0);
        ASSERT_GT(m_program, 0);
    }

    // False once the program has ended (its exit status, or 128 and the
    // signal, in m_ended).
    bool ProgramRunning() {
        int s = 0;
        if (m_program <= 0) return false;
        if (::waitpid(m_program, &s, WNOHANG) != m_program) return true;
        m_program = 0;
        m_ended = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return false;
    }

    std::string Profile() { return ReadFile(m_folder + "/config/zelv/user.reg"); }

    // Opens the device list and moves its selection with the key (the modem
    // is listed first, the other adapter after it) until the adapter's name is
    // saved as the one picked; false if the program ended or the name was not
    // saved within the limit.
    bool PickUntilSaved(const std::string& adapter, const std::string& key) {
        const std::string picked = "\"devicenameCombo\"=\"" + adapter + "\"";
        WaitUntil([&] {
            if (!ProgramRunning()) return true;
            // Once more when the list was still empty as it opened.
            Click(DEVICE_LIST_X, DEVICE_LIST_Y);
            X("xdotool key " + key + " Return");
            return WaitUntil([&] { return Profile().find(picked) != std::string::npos; }, 2s);
        });
        return ProgramRunning() && Profile().find(picked) != std::string::npos;
    }

    Reaped m_head;
    int m_ended = -1;
};

TEST_F(ReaderThatEnds, ProgramGoesOnAndSavesAtTheSessionsEnd) {
    ASSERT_NO_FATAL_FAILURE(StartIntoHead());
    ASSERT_TRUE(WaitUntil([&] { return !ProgramRunning() || !(m_window = FindWindow()).empty(); }));
    ASSERT_TRUE(ProgramRunning()) << "the program ended with status " << m_ended;
    ASSERT_FALSE(m_window.empty()) << "the window did not show";
    // The library's lines at the start are more than the reader takes.
    ASSERT_TRUE(WaitUntil([&] { return m_head.Ended(); })) << "the reader did not end";
    EXPECT_EQ(ReadFile(m_folder + "/head.out").size(), 100u);

    // Picking the modem saves its name at once, and establishing it writes
    // lines on both outputs.
    ASSERT_TRUE(PickUntilSaved(MODEM, "Down")) << "the program ended with status " << m_ended;

    const std::string apn = "apn.after.the.reader";
    Click(APN_CHECK_X, APN_CHECK_Y);
    Click(APN_EDIT_X, APN_EDIT_Y);
    X("xdotool type " + apn);
    // The other adapter, picked after the keys: once its name is saved, the
    // keys have reached the field.
    ASSERT_TRUE(PickUntilSaved(OTHER_ADAPTER, "Down")) << "the program ended with status " << m_ended;

    EXPECT_EQ(::kill(m_program, SIGTERM), 0);
    ASSERT_EQ(WaitForEnd(), 0);
    const std::string profile = Profile();
    EXPECT_NE(profile.find("\"apnNameCheck\"=dword:00000001"), std::string::npos) << profile;
    EXPECT_NE(profile.find("\"apnNameEdit\"=\"" + apn + "\""), std::string::npos) << profile;
    EXPECT_NE(profile.find(std::string("\"devicenameCombo\"=\"") + OTHER_ADAPTER + "\""), std::string::npos) << profile;
}

}  // namespace
