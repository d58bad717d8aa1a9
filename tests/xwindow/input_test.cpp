// SPDX-License-Identifier: MIT
// The program's input fields and the Return key in its real window, with no
// window manager and under one (openbox, when installed): what a person types
// into the IP address fields is what is saved, and Return outside a push
// button presses nothing.
#include <algorithm>
#include <string>

#include "tests/xwindow/programwindow.h"

namespace {

using namespace zelvtest;

// The test's screen with or without a window manager (the parameter).
class InputWindowTest : public ProgramWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || !GetParam()) return;
        if (!WindowManager::Installed()) GTEST_SKIP() << "openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    }

    // Waits until the program's window has the keyboard.
    bool HasTheKeyboard() {
        return PollUntil([&] {
            std::string focus = X("xdotool getwindowfocus");
            while (!focus.empty() && (focus.back() == '\n' || focus.back() == ' ')) focus.pop_back();
            return focus == m_window;
        });
    }

    // Whether a message box is up: a second window with the program's name.
    bool BoxUp() {
        const std::string ids = X("xdotool search --onlyvisible --name '^Zelvane$'");
        return std::count(ids.begin(), ids.end(), '\n') >= 2;
    }

    // Whether a message box is up with the keyboard.
    bool BoxHasTheKeyboard() {
        std::string focus = X("xdotool getwindowfocus");
        while (!focus.empty() && (focus.back() == '\n' || focus.back() == ' ')) focus.pop_back();
        const std::string ids = X("xdotool search --onlyvisible --name '^Zelvane$'");
        return !focus.empty() && focus != m_window && ids.find(focus + "\n") != std::string::npos;
    }

    // Keys that bring up the "is not a valid entry" box, which Return answers
    // once it has the keyboard; then the window has the keyboard again.
    void TypeRefused(const std::string& keys) {
        Keys(keys);
        ASSERT_TRUE(PollUntil([&] { return BoxUp() && BoxHasTheKeyboard(); })) << keys << ": no message";
        Keys("Return");
        ASSERT_TRUE(PollUntil([&] { return !BoxUp(); })) << keys << ": the message stayed";
        ASSERT_TRUE(HasTheKeyboard()) << keys << ": the keyboard did not come back";
    }

    std::string SavedProfile() {
        if (!CloseFromTitleBar()) return "(not closed)";
        if (WaitForEnd() != 0) return "(ended with " + std::to_string(m_status) + ")";
        return ReadWholeFile(m_folder + "/config/zelv/user.reg");
    }
};

std::string Value(const char* name, const std::string& value) {
    return "\"" + std::string(name) + "\"=" + value + "\n";
}

// Typed digit by digit: a part moves on after three digits or a '.', never
// because of its value; a part over 255 brings up the message and becomes 255;
// no digit lands in another part.
TEST_P(InputWindowTest, AnAddressPartOver255IsToldAndBecomes255AndNoDigitMovesOn) {
    StartAndWaitForTheList();
    EstablishTheModem();
    ASSERT_TRUE(HasTheKeyboard());
    // From the device list: tick "Primary DNS:", into its address.
    ASSERT_NO_FATAL_FAILURE(TypeRefused("Tab space Tab 3 0 0"));
    Keys("period 1 period 2 period 3");
    // "Secondary DNS:" and its address.
    ASSERT_NO_FATAL_FAILURE(TypeRefused("Tab space Tab 1 9 2 period 1 6 8 period 3 0 0"));
    Keys("period 1");
    // "Primary NBNS:" and its address.
    ASSERT_NO_FATAL_FAILURE(TypeRefused("Tab space Tab 9 9 9"));
    SettledPicture("typed");
    const std::string profile = SavedProfile();
    for (const char* check : {"primaryDnsCheck", "secondaryDnsCheck", "primaryNbnsCheck"})
        EXPECT_NE(profile.find(Value(check, "dword:00000001")), std::string::npos) << check << "\n" << profile;
    EXPECT_NE(profile.find(Value("primaryDnsIpAddr", "\"255.1.2.3\"")), std::string::npos) << profile;
    EXPECT_NE(profile.find(Value("secondaryDnsIpAddr", "\"192.168.255.1\"")), std::string::npos) << profile;
    EXPECT_NE(profile.find(Value("primaryNbnsIpAddr", "\"255.0.0.0\"")), std::string::npos) << profile;
}

// Return on the tab row, the device list, a check box, an address and an edit
// presses nothing and leaves the focus: what is typed after it lands where it
// was aimed, and the window stays.
TEST_P(InputWindowTest, ReturnOutsideAPushButtonPressesNothingAndLeavesTheFocus) {
    StartAndWaitForTheList();
    ASSERT_TRUE(HasTheKeyboard());
    const std::string connection = SettledPicture("connection");
    // The window opens with the keyboard on the tab row.
    Keys("Return Return Return Return Return Return");
    EstablishTheModem();
    ASSERT_TRUE(Running()) << "Return on the tab row ended the program";
    // The device list, "Primary DNS:" (Space ticks it), its address, then on
    // over three check boxes to "APN Name:" (ticked) and into its edit.
    Keys("Return Return Tab Return Return space Tab Return Return 1 0 period 1 period 2 period 3 Return Return");
    Keys("Tab Tab Tab Tab space Tab Return Return i n t e r n e t Return Return");
    SettledPicture("typed");
    ASSERT_TRUE(Running()) << "Return ended the program";
    const std::string profile = SavedProfile();
    EXPECT_NE(profile.find(Value("primaryDnsCheck", "dword:00000001")), std::string::npos) << profile;
    EXPECT_NE(profile.find(Value("primaryDnsIpAddr", "\"10.1.2.3\"")), std::string::npos) << profile;
    EXPECT_NE(profile.find(Value("secondaryDnsCheck", "dword:00000000")), std::string::npos) << profile;
    EXPECT_NE(profile.find(Value("apnNameCheck", "dword:00000001")), std::string::npos) << profile;
    EXPECT_NE(profile.find(Value("apnNameEdit", "\"internet\"")), std::string::npos) << profile;
}

INSTANTIATE_TEST_SUITE_P(Screen, InputWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& screen) {
                             return screen.param ? "UnderOpenbox" : "NoWindowManager";
                         });

}  // namespace
