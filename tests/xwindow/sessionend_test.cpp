// SPDX-License-Identifier: MIT
// The desktop session ends (SIGTERM, as a session manager asks its programs
// to end) at the awkward moments: before the main window exists, while a box
// is up that start-up or the window's own code opened, while one of the
// toolkit's own menus is open, while a save fails, and with its signal
// repeated during the save (a terminal that closes, timeout(1)).
// Each time the program ends by itself, with exit status 0, keeps what was
// typed, and leaves no box waiting for a person; only an end stuck past its
// bound with no save under way is cut by a further signal. Run with no window
// manager and under openbox (when installed).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "tests/xwindow/realwindow.h"

namespace {

using namespace zelvtest;

// Client coordinates of the Connection page's controls (as in closing_test):
// "APN Name:" at 14,98 and its field at 120,97, "Password:" at 14,158 and its
// field at 120,157 dialog units; the sheet's "Close" button.
constexpr int APN_CHECK_X = 50, APN_CHECK_Y = 220;
constexpr int APN_EDIT_X = 280, APN_EDIT_Y = 221;
constexpr int PASSWORD_CHECK_X = 50, PASSWORD_CHECK_Y = 325;
constexpr int PASSWORD_EDIT_X = 280, PASSWORD_EDIT_Y = 326;
constexpr int CLOSE_X = 354, CLOSE_Y = 457;
// "Authentication Preference:" at 14,128 and its list at 120,127 (116 wide).
constexpr int AUTH_CHECK_X = 50, AUTH_CHECK_Y = 273;
constexpr int AUTH_LIST_X = 280, AUTH_LIST_Y = 273;

// A pseudo-terminal, as a terminal window holds one: the test keeps the master
// end, a shell gets the other as its controlling terminal. What the shell and
// its jobs write to it is read and kept.
class Terminal {
public:
    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal() { Close(); }

    bool Open() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return false;
        const char* name = ::ptsname(m_master);
        if (name == nullptr) return false;
        m_slaveName = name;
        // Held open until the shell has it, so that the terminal does not hang
        // up before.
        m_slave = ::open(m_slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return m_slave >= 0 && ::fcntl(m_master, F_SETFL, O_NONBLOCK) == 0;
    }

    // In the child that becomes the shell: a session of its own, whose
    // controlling terminal this one is, on its standard input and outputs.
    void BecomeControllingTerminal() {
        ::setsid();
        const int tty = ::open(m_slaveName.c_str(), O_RDWR);
        if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(126);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(tty, fd);
        if (tty > STDERR_FILENO) ::close(tty);
    }
    void CloseSlave() {
        if (m_slave >= 0) ::close(m_slave);
        m_slave = -1;
    }

    void Type(const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(m_master, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                Drain();
            }
        }
    }
    // Reads what was written to the terminal so far (a terminal that nobody
    // reads stops its writers).
    void Drain() {
        char buffer[4096];
        ssize_t n = 0;
        while (m_master >= 0 && (n = ::read(m_master, buffer, sizeof buffer)) > 0)
            m_screen.append(buffer, static_cast<size_t>(n));
    }
    const std::string& Screen() const { return m_screen; }

    // The terminal window closes.
    void Close() {
        CloseSlave();
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slaveName;
    std::string m_screen;
};

constexpr const char* PROFILE_HEADER = "Windows Registry Editor Version 5.00\n\n";
constexpr const char* OVERRIDE_KEY = "[HKEY_CURRENT_USER\\Software\\Manufacturer\\Zelvane\\Override]\n";

class SessionEndTest : public RealWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        RealWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(::mkdir((m_folder + "/config").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Settings().c_str(), 0700), 0);
        if (!GetParam()) return;
        if (!WindowManager::Installed()) GTEST_SKIP() << "openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    }

    void TearDown() override {
        // Left 0777 by a case: the folder is removed with the rest.
        ::chmod(Settings().c_str(), 0700);
        RealWindowTest::TearDown();
    }

    std::string Settings() const { return m_folder + "/config/zelv"; }
    std::string Profile() const { return Settings() + "/user.reg"; }
    std::string KeyFile() const { return Settings() + "/protect.key"; }

    // Starts the program with its standard error in program.err.
    void Start(const std::string& program = ZELVANE_PROGRAM, const std::vector<int>& ignored = {}) {
        std::ofstream(m_log, std::ios::trunc).close();
        m_program = StartZelvane({program, m_display, m_folder, m_log, m_folder + "/program.out",
                                  m_folder + "/program.err", -1, ignored, m_environment});
    }

    // The program installed with an INI file of its own beside it: a copy in
    // the test's folder that finds the build's libraries through its ../lib.
    std::string ProgramWithIni(const std::string& ini) {
        namespace fs = std::filesystem;
        const fs::path root = fs::path(m_folder) / "installed", program = root / "bin" / "Zelvane";
        if (!fs::exists(program)) {
            fs::create_directories(root / "bin");
            fs::copy_file(ZELVANE_PROGRAM, program);
            fs::create_directory_symlink(fs::canonical(fs::path(ZELVANE_PROGRAM).parent_path() / ".." / "lib"),
                                         root / "lib");
        }
        std::ofstream(program.string() + ".ini", std::ios::trunc) << ini;
        return program.string();
    }

    // Whether the program catches SIGTERM: its watch of the session's end is in place.
    bool Watching() const { return SignalIn("SigCgt:", SIGTERM); }

    // Whether a signal is in one of the program's sets (SigCgt:, SigIgn:).
    bool SignalIn(const std::string& set, int number) const {
        std::ifstream status("/proc/" + std::to_string(m_program) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(set, 0) != 0) continue;
            const unsigned long long bits = std::stoull(line.substr(set.size()), nullptr, 16);
            return (bits >> (number - 1) & 1) != 0;
        }
        return false;
    }

    // The shown top-level windows named after the program, and how many of them
    // are boxes (anything but the main window's size).
    std::vector<std::string> Shown() {
        std::vector<std::string> ids;
        std::istringstream in(X("xdotool search --onlyvisible --name '^Zelvane$'"));
        for (std::string id; in >> id;) ids.push_back(id);
        return ids;
    }
    int BoxesUp() {
        XConnection x(m_display);
        if (x.get() == nullptr) return 0;
        int boxes = 0;
        for (const std::string& id : Shown()) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x.get(), std::stoul(id), &a) != 0 &&
                (a.width != SHEET_WIDTH || a.height != SHEET_HEIGHT))
                ++boxes;
        }
        return boxes;
    }

    // The menus on the screen: a menu is a shown window that no window manager
    // manages (override-redirect), on the screen (openbox keeps one of its own
    // off it).
    int MenusUp() {
        XConnection x(m_display);
        int menus = 0;
        for (const TopLevelWindow& w : TopLevelWindows(x)) {
            const XWindowAttributes& a = w.attributes;
            if (a.map_state == IsViewable && a.override_redirect && a.x + a.width > 0 && a.y + a.height > 0) ++menus;
        }
        return menus;
    }

    std::string Said() const { return ReadFile(m_folder + "/program.err"); }
    std::string Output() const { return "stderr: " + Said() + "\ndebugger output: " + ReadFile(m_log); }

    // The session ends: the program ends by itself, well.
    void EndTheSession() {
        ASSERT_EQ(::kill(m_program, SIGTERM), 0);
        ASSERT_EQ(WaitForEnd(), 0) << Output();
    }

    // The program started next holds the save of its end (once the save's
    // temporary file is made, before it is written) until Release: a save stays
    // under way for as long as a case needs. The settings file is saved once
    // before, as the modem is picked. Another fault point may be held the same
    // way (at its first call).
    void HoldTheSave(const std::string& point = "profile.Write") {
        ::unlink(ReleaseFifo().c_str());
        ASSERT_EQ(::mkfifo(ReleaseFifo().c_str(), 0600), 0);
        m_environment = {"ZELV_FAULTS=" + std::string(point == "profile.Write" ? "2@" : "") + ReleaseFifo() + "@" +
                         point};
    }
    bool Held(const std::string& point = "profile.Write") const { return Logged("fault: held at " + point + "\n"); }
    // Lets the held call go on: a writer that comes and goes, once the held
    // call reads the FIFO; nothing once the program has ended.
    void Release() {
        const bool released = WaitUntil([&] {
            const int fd = ::open(ReleaseFifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            return fd >= 0 || !Running();
        });
        EXPECT_TRUE(released) << "the held call never read its FIFO";
    }
    std::string ReleaseFifo() const { return m_folder + "/release"; }

    // The APN typed into the established main window, and taken: the device
    // list then opened and closed again, which the program does only once it
    // has handled the keys before.
    void TypeTheApn(const std::string& apn) {
        Click(APN_CHECK_X, APN_CHECK_Y);
        Click(APN_EDIT_X, APN_EDIT_Y);
        X("xdotool type " + apn);
        Click(DEVICE_LIST_X, DEVICE_LIST_Y);
        ASSERT_TRUE(WaitUntil([&] { return MenusUp() > 0; })) << "the device list did not open";
        Keys("Escape");
        ASSERT_TRUE(WaitUntil([&] { return MenusUp() == 0; })) << "the device list did not close";
    }
    bool Saved(const std::string& apn) const {
        const std::string profile = ReadFile(Profile());
        return profile.find("\"apnNameCheck\"=dword:00000001") != std::string::npos &&
               profile.find("\"apnNameEdit\"=\"" + apn + "\"") != std::string::npos;
    }

    void Write(const std::string& path, const std::string& text, mode_t mode) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
};

// A start-up box up (the settings file damaged or refused, a stored password
// whose key file is loose, a company name in the INI file that cannot form the
// settings key), then the session's end: the box ends as by its OK, the main
// window takes its ordinary end and saves once, the program exits 0.
TEST_P(SessionEndTest, DuringAStartUpBoxTheBoxAndTheProgramEnd) {
    // A sealed value the key cannot open (the key is refused anyway).
    const std::string sealedPassword =
        "\"passwordEdit\"=hex:5a,4c,56,50,01,00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,"
        "18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a\n";
    const struct {
        const char* what;
        std::string profile;  // none when empty
        mode_t mode;
        std::string ini = "";  // the INI file beside the program; none when empty
    } cases[] = {
        {"a damaged settings file", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Soft", 0600},
        {"a settings file others may write",
         std::string(PROFILE_HEADER) + OVERRIDE_KEY + "\"apnNameEdit\"=\"kept.apn\"\n", 0666},
        {"a stored password whose key file is loose",
         std::string(PROFILE_HEADER) + OVERRIDE_KEY +
             "\"apnNameCheck\"=dword:00000001\n\"apnNameEdit\"=\"kept.apn\"\n" + sealedPassword,
         0600},
        // An empty name between its backslashes: the settings go under the
        // default company.
        {"a company name that cannot form the settings key", "", 0600, "[Zelv]\nCompanyName=Maker\\\\Zelv\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.profile.empty()) {
            ASSERT_NO_FATAL_FAILURE(Write(Profile(), c.profile, c.mode));
        }
        ASSERT_NO_FATAL_FAILURE(Write(KeyFile(), std::string(32, 'k'), 0644));
        Start(c.ini.empty() ? ZELVANE_PROGRAM : ProgramWithIni(c.ini));
        ASSERT_TRUE(WaitUntil([&] { return BoxesUp() == 1; })) << "no start-up box: " << Output();
        ASSERT_NO_FATAL_FAILURE(EndTheSession());
        const std::string profile = ReadFile(Profile());
        if (c.mode == 0666) {
            // Refused at the start: neither read nor saved.
            EXPECT_EQ(profile, c.profile);
        } else {
            EXPECT_NE(profile.find("[HKEY_CURRENT_USER\\Software\\Manufacturer\\Zelvane\\Settings]\n"
                                   "\"autoconnectCheck\"=dword:00000000"),
                      std::string::npos)
                << profile;
        }
        if (std::string(c.what).find("password") != std::string::npos) {
            EXPECT_NE(profile.find("\"apnNameEdit\"=\"kept.apn\""), std::string::npos) << profile;
            // The password it could not read is kept as it was.
            EXPECT_NE(profile.find(sealedPassword.substr(0, 60)), std::string::npos) << profile;
        }
        EXPECT_EQ(std::system(("rm -rf " + Quote(Settings()) + "/*").c_str()), 0);
    }
}

// Started as nohup starts a program, with SIGHUP ignored: the terminal's
// hang-up does not end it, the session's SIGTERM still does, and saves.
TEST_P(SessionEndTest, StartedWithTheHangUpIgnoredItStaysIgnored) {
    ASSERT_NO_FATAL_FAILURE(
        Write(Profile(), std::string(PROFILE_HEADER) + OVERRIDE_KEY + "\"apnNameEdit\"=\"kept.apn\"\n", 0600));
    Start(ZELVANE_PROGRAM, {SIGHUP});
    ASSERT_TRUE(WaitUntil([&] { return Watching(); }, 30s)) << "the program did not watch for the session's end";
    EXPECT_TRUE(SignalIn("SigIgn:", SIGHUP));
    EXPECT_FALSE(SignalIn("SigCgt:", SIGHUP));
    ASSERT_EQ(::kill(m_program, SIGHUP), 0);
    ASSERT_NO_FATAL_FAILURE(EndTheSession());
    EXPECT_EQ(ReadFile(m_log).find("Session end: SIGHUP"), std::string::npos) << Output();
    EXPECT_NE(ReadFile(m_log).find("Session end: SIGTERM"), std::string::npos) << Output();
    EXPECT_NE(ReadFile(Profile()).find("\"apnNameEdit\"=\"kept.apn\""), std::string::npos);
}

// The session ends while a large settings file is still being read: the end
// is remembered, and the program ends once its main window is made.
TEST_P(SessionEndTest, WhileTheSettingsFileLoadsTheEndIsRemembered) {
    std::string profile = PROFILE_HEADER;
    for (int key = 0; key < 20000; ++key) {
        profile += "[HKEY_CURRENT_USER\\Software\\Other\\Key" + std::to_string(key) + "]\n";
        for (int value = 0; value < 8; ++value)
            profile += "\"value" + std::to_string(value) + "\"=\"" + std::string(40, 'a' + value) + "\"\n";
        profile += "\n";
    }
    profile += std::string(OVERRIDE_KEY) + "\"apnNameEdit\"=\"kept.apn\"\n";
    ASSERT_NO_FATAL_FAILURE(Write(Profile(), profile, 0600));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Watching(); }, 30s)) << "the program did not watch for the session's end";
    ASSERT_NO_FATAL_FAILURE(EndTheSession());
    const std::string saved = ReadFile(Profile());
    EXPECT_NE(saved.find("\"apnNameEdit\"=\"kept.apn\""), std::string::npos) << saved.substr(saved.size() / 2);
    EXPECT_NE(saved.find("\"autoconnectCheck\"=dword:00000000"), std::string::npos);
    EXPECT_NE(saved.find("[HKEY_CURRENT_USER\\Software\\Other\\Key19999]"), std::string::npos);
}

// One of the toolkit's own menus open (a list dropped down, the system menu)
// with an APN typed, then the session's end, by either of its signals, also
// when the toolkit has no room for the wake's callback: the menu closes, the
// program saves and ends with status 0.
TEST_P(SessionEndTest, WhileAToolkitMenuIsOpenTheMenuClosesAndTheProgramEnds) {
    const struct {
        const char* menu;
        std::function<void()> open;
    } menus[] = {
        {"the device list dropped down", [&] { Click(DEVICE_LIST_X, DEVICE_LIST_Y); }},
        {"the Authentication Preference list dropped down",
         [&] {
             Click(AUTH_CHECK_X, AUTH_CHECK_Y);
             Click(AUTH_LIST_X, AUTH_LIST_Y);
         }},
        // A right click on the tab row (Alt+Space is openbox's own).
        {"the system menu", [&] { X("xdotool mousemove --window " + m_window + " 300 20 click 3"); }},
    };
    const struct {
        const char* name;
        int number;
        std::vector<std::string> environment;
    } signals[] = {
        {"SIGTERM", SIGTERM, {}},
        {"SIGHUP", SIGHUP, {}},
        // The wake comes without its callback: the toolkit's loop takes it.
        {"SIGTERM, the toolkit's ring of wake-up callbacks full", SIGTERM, {"ZELV_FAULTS=ui.WakeCallback"}},
    };
    int run = 0;
    for (const auto& m : menus) {
        for (const auto& sig : signals) {
            SCOPED_TRACE(std::string(m.menu) + ", " + sig.name);
            const std::string apn = "menu" + std::to_string(++run) + ".apn";
            std::remove(Profile().c_str());
            m_environment = sig.environment;
            ASSERT_NO_FATAL_FAILURE(StartAndEstablish());
            Click(APN_CHECK_X, APN_CHECK_Y);
            Click(APN_EDIT_X, APN_EDIT_Y);
            X("xdotool type " + apn);
            m.open();
            // The keys reach the program before the click that opens the menu.
            ASSERT_TRUE(WaitUntil([&] { return MenusUp() > 0; })) << "the menu did not open";
            ASSERT_EQ(::kill(m_program, sig.number), 0);
            ASSERT_EQ(WaitForEnd(), 0) << ReadFile(m_log);
            const std::string profile = ReadFile(Profile());
            EXPECT_NE(profile.find("\"apnNameCheck\"=dword:00000001"), std::string::npos) << profile;
            EXPECT_NE(profile.find("\"apnNameEdit\"=\"" + apn + "\""), std::string::npos) << profile;
            EXPECT_EQ(MenusUp(), 0);
        }
    }
}

// A new password typed while the key file cannot be used: at the close the box
// "The password was not saved..." opens inside the save; the session ends
// then. The save finishes (the APN typed is kept), the box ends, the program
// exits 0.
TEST_P(SessionEndTest, DuringTheBoxOfTheSaveAtTheCloseTheSaveFinishes) {
    ASSERT_NO_FATAL_FAILURE(Write(KeyFile(), std::string(32, 'k'), 0644));
    ASSERT_NO_FATAL_FAILURE(StartAndEstablish());
    Click(APN_CHECK_X, APN_CHECK_Y);
    Click(APN_EDIT_X, APN_EDIT_Y);
    X("xdotool type typed.apn");
    Click(PASSWORD_CHECK_X, PASSWORD_CHECK_Y);
    Click(PASSWORD_EDIT_X, PASSWORD_EDIT_Y);
    X("xdotool type Pw9xQz");
    Click(CLOSE_X, CLOSE_Y);
    ASSERT_TRUE(WaitUntil([&] { return BoxesUp() == 1; })) << "no box at the close: " << Output();
    EXPECT_TRUE(Logged("ConnectionPage: the password was not saved:")) << Output();
    ASSERT_NO_FATAL_FAILURE(EndTheSession());
    const std::string profile = ReadFile(Profile());
    EXPECT_NE(profile.find("\"apnNameCheck\"=dword:00000001"), std::string::npos) << profile;
    EXPECT_NE(profile.find("\"apnNameEdit\"=\"typed.apn\""), std::string::npos) << profile;
    EXPECT_NE(profile.find("\"passwordCheck\"=dword:00000001"), std::string::npos) << profile;
    EXPECT_EQ(profile.find("Pw9xQz"), std::string::npos) << profile;
}

// A save that fails at the session's end (the settings folder made writable by
// others meanwhile) opens no box: what it would say goes to standard error and
// the debugger output, and the program ends.
TEST_P(SessionEndTest, ASaveThatFailsAtTheEndTellsStandardErrorAndWaitsForNobody) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return !(m_window = FindWindow()).empty(); })) << "the window did not show";
    ASSERT_TRUE(WaitUntil([&] { return Logged("ProcessDeviceNotice() DT_AVAILABLE"); })) << ReadFile(m_log);
    ASSERT_EQ(::chmod(Settings().c_str(), 0777), 0);
    ASSERT_NO_FATAL_FAILURE(EndTheSession());
    EXPECT_NE(Said().find("Zelvane: The settings could not be saved.\n\n"), std::string::npos) << Output();
    EXPECT_TRUE(Logged("MessageBox: not shown, the session ends: Zelvane: The settings could not be saved."))
        << Output();
    EXPECT_FALSE(std::ifstream(Profile()).good()) << ReadFile(Profile());
}

// The signals of one end come more than once: timeout(1) sends its SIGTERM to
// the program and to its group, a closing terminal sends two SIGHUPs, a person
// presses Ctrl-C and the session then sends SIGTERM. With the save of the end
// held under way, the second signal of each pair comes: it is taken as part of
// the same end, the save finishes with the APN typed, and the program ends by
// itself with 0.
TEST_P(SessionEndTest, ASecondSignalDuringTheSaveIsPartOfTheSameEnd) {
    const struct {
        const char* what;
        int first, second;
        const char* secondName;
    } cases[] = {
        {"timeout's two SIGTERMs", SIGTERM, SIGTERM, "SIGTERM"},
        {"a terminal's two hang-ups", SIGHUP, SIGHUP, "SIGHUP"},
        {"Ctrl-C, then the session's SIGTERM", SIGINT, SIGTERM, "SIGTERM"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string apn = "twice" + std::to_string(++run) + ".apn";
        std::remove(Profile().c_str());
        ASSERT_NO_FATAL_FAILURE(HoldTheSave());
        ASSERT_NO_FATAL_FAILURE(StartAndEstablish());
        ASSERT_NO_FATAL_FAILURE(TypeTheApn(apn));
        ASSERT_EQ(::kill(m_program, c.first), 0);
        ASSERT_TRUE(WaitUntil([&] { return Held() || !Running(); }));
        ASSERT_TRUE(Running()) << "ended before its save: " << m_status << "\n" << Output();
        ASSERT_EQ(::kill(m_program, c.second), 0);
        const std::string again = std::string("Session end: ") + c.secondName + " again; the end goes on\n";
        ASSERT_TRUE(WaitUntil([&] { return Logged(again) || !Running(); }));
        ASSERT_TRUE(Running()) << "the second signal ended it in its save: " << m_status << "\n" << Output();
        Release();
        ASSERT_EQ(WaitForEnd(), 0) << Output();
        EXPECT_TRUE(Saved(apn)) << ReadFile(Profile());
    }
}

// The program started from an interactive shell on a terminal (a
// pseudo-terminal of the test's own), in the foreground or as a background
// job, with an APN typed; then the terminal closes as a terminal window does:
// its master end goes. The shell passes the hang-up on to its jobs, and as the
// shell ends the kernel sends the foreground job one more, about a millisecond
// apart. The save is held until the shell has ended (every signal of the close
// sent): the APN is saved and the program ends by itself with 0.
TEST_P(SessionEndTest, WhenItsTerminalClosesWhatWasTypedIsSaved) {
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
    // The program, left by its shell, comes to the test: its exit status is
    // the test's to read.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Reaper {
        ~Reaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } reaper;
    int run = 0;
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "a background job" : "in the foreground");
        const std::string apn = "terminal" + std::to_string(++run) + ".apn";
        std::remove(Profile().c_str());
        ASSERT_NO_FATAL_FAILURE(HoldTheSave());
        std::ofstream(m_log, std::ios::trunc).close();
        Terminal terminal;
        ASSERT_TRUE(terminal.Open()) << std::strerror(errno);
        ProgramStart session;
        session.display = m_display;
        session.folder = m_folder;
        session.debugLog = m_log;
        session.environment = m_environment;
        const pid_t shell = ::fork();
        if (shell == 0) {
            terminal.BecomeControllingTerminal();
            EnterProgramSession(session);
            ::execlp("bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(shell, 0);
        // A case that fails on the way leaves no shell behind.
        struct Shell {
            pid_t pid;
            ~Shell() {
                if (pid <= 0) return;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        } running{shell};
        terminal.CloseSlave();
        // The job writes its process id, then becomes the program.
        const std::string pidFile = m_folder + "/program.pid";
        std::remove(pidFile.c_str());
        terminal.Type("sh -c 'echo $$ >\"$1\"; exec \"$0\"' " + Quote(ZELVANE_PROGRAM) + " " + Quote(pidFile) +
                      (background ? " &" : "") + "\n");
        ASSERT_TRUE(WaitUntil([&] {
            terminal.Drain();
            return !ReadFile(pidFile).empty() && ReadFile(pidFile).back() == '\n';
        })) << terminal.Screen();
        m_program = std::stoi(ReadFile(pidFile));
        ASSERT_NO_FATAL_FAILURE(WaitForTheList()) << terminal.Screen();
        ASSERT_NO_FATAL_FAILURE(EstablishTheModem());
        ASSERT_NO_FATAL_FAILURE(TypeTheApn(apn));
        terminal.Drain();
        terminal.Close();
        ASSERT_GE(WaitForExit(shell, 30s), 0) << "the shell did not end as its terminal closed";
        running.pid = 0;
        ASSERT_TRUE(WaitUntil([&] { return Held() || !Running(); }));
        ASSERT_TRUE(Running()) << "ended before its save: " << m_status << "\n" << Output();
        Release();
        ASSERT_EQ(WaitForEnd(), 0) << Output();
        EXPECT_TRUE(Saved(apn)) << ReadFile(Profile());
        EXPECT_TRUE(Logged("Session end: SIGHUP; the windows end\n")) << Output();
    }
}

// An end that has lasted past its bound (FORCED_END_AFTER, 5 seconds) may be
// cut by one more signal, as a person at the terminal presses Ctrl-C again
// when nothing seems to happen: stuck before its save (held in setting the
// APN's value), it ends at once by that signal, without saving; with its save
// under way, it goes on, saves and ends with 0.
TEST_P(SessionEndTest, OnlyAStuckEndWithNoSaveUnderWayIsCutByARepeatedSignal) {
    const struct {
        const char* what;
        const char* held;
        bool cut;
    } cases[] = {
        {"stuck before its save", "registry.SetValue:apnNameEdit", true},
        {"its save under way", "profile.Write", false},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string apn = "stuck" + std::to_string(++run) + ".apn";
        std::remove(Profile().c_str());
        ASSERT_NO_FATAL_FAILURE(HoldTheSave(c.held));
        ASSERT_NO_FATAL_FAILURE(StartAndEstablish());
        ASSERT_NO_FATAL_FAILURE(TypeTheApn(apn));
        ASSERT_EQ(::kill(m_program, SIGINT), 0);
        ASSERT_TRUE(WaitUntil([&] { return Held(c.held) || !Running(); }));
        ASSERT_TRUE(Running()) << m_status << "\n" << Output();
        // Ctrl-C again and again, until the program says what it does with a
        // signal past the bound.
        const std::string past = "Session end: SIGINT again, the end has lasted over 5 s: ";
        const std::string told =
            past + (c.cut ? "the program ends now, unsaved\n" : "a save is under way, the end goes on\n");
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (Logged(past) || !Running()) return true;
                ::kill(m_program, SIGINT);
                return false;
            },
            60s, 500ms))
            << Output();
        EXPECT_TRUE(Logged(told)) << Output();
        if (c.cut) {
            EXPECT_EQ(WaitForEnd(), 128 + SIGINT) << Output();
            EXPECT_FALSE(Saved(apn)) << ReadFile(Profile());
        } else {
            ASSERT_TRUE(Running());
            Release();
            EXPECT_EQ(WaitForEnd(), 0) << Output();
            EXPECT_TRUE(Saved(apn)) << ReadFile(Profile());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NoWindowManager, SessionEndTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Openbox, SessionEndTest, ::testing::Values(true));

}  // namespace
