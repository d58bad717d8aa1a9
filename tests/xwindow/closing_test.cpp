// SPDX-License-Identifier: MIT
// The real window ended every way a person or the desktop session ends it:
// what was typed on the Connection page is kept.
#include "tests/xwindow/realwindow.h"

namespace {

using namespace zelvtest;

// Client coordinates (dialog units as in realwindow.h): the "APN Name:" box at
// 14,98 and its field at 120,97 on the Connection page; the sheet's "Close"
// button at 211,254 (50 x 14).
constexpr int APN_CHECK_X = 50, APN_CHECK_Y = 220;
constexpr int APN_EDIT_X = 280, APN_EDIT_Y = 221;
constexpr int CLOSE_X = 354, CLOSE_Y = 457;

TEST_F(RealWindowTest, EveryWayTheWindowEndsKeepsWhatWasTyped) {
    const struct {
        const char* way;
        std::function<void()> end;
    } ways[] = {
        {"the Close button", [&] { Click(CLOSE_X, CLOSE_Y); }},
        {"Esc", [&] { X("xdotool key Escape"); }},
        {"Alt+F4", [&] { X("xdotool key alt+F4"); }},
        {"the title bar", [&] { EXPECT_TRUE(CloseFromTitleBar()); }},
        {"the session ending", [&] { EXPECT_EQ(::kill(m_program, SIGTERM), 0); }},
        {"Ctrl-C at the terminal", [&] { EXPECT_EQ(::kill(m_program, SIGINT), 0); }},
    };
    int run = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        const std::string apn = "apn" + std::to_string(++run) + ".zelv";
        ASSERT_EQ(std::system(("rm -rf " + Quote(m_folder + "/config")).c_str()), 0);
        ASSERT_NO_FATAL_FAILURE(StartAndEstablish());
        Click(APN_CHECK_X, APN_CHECK_Y);
        Click(APN_EDIT_X, APN_EDIT_Y);
        X("xdotool type " + apn);
        // The click reaches the program after the keys: once it has connected,
        // the field holds the text.
        Click(CONNECT_X, CONNECT_Y);
        ASSERT_TRUE(WaitUntil([&] { return Logged("Process_WDSStartNetworkInterfaceRspUID()"); })) << ReadFile(m_log);
        w.end();
        ASSERT_EQ(WaitForEnd(), 0) << ReadFile(m_folder + "/program.out");
        const std::string profile = ReadFile(m_folder + "/config/zelv/user.reg");
        EXPECT_NE(profile.find("\"apnNameCheck\"=dword:00000001"), std::string::npos) << profile;
        EXPECT_NE(profile.find("\"apnNameEdit\"=\"" + apn + "\""), std::string::npos) << profile;
    }
}

}  // namespace
