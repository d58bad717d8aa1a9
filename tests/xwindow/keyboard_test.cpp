// SPDX-License-Identifier: MIT
// The program at the keyboard, in its real window: the keys of the property
// sheet and of its dialogs, the About box over the main window, the IP address
// fields typed into. No window manager runs unless a test starts one: the
// program itself gives the keyboard to the windows it opens.
#include <string>

#include "tests/xwindow/programwindow.h"

namespace {

using namespace zelvtest;

class KeyboardTest : public ProgramWindowTest {
protected:
    // Where the window lies on the screen, and the window it is transient for.
    struct Placement {
        int x = 0, y = 0, width = 0, height = 0;
        Window transientFor = 0;
    };
    Placement PlacementOf(const std::string& window) {
        Placement p;
        XConnection x(m_display);
        Display* d = x.get();
        if (d == nullptr) return p;
        const Window w = std::stoul(window);
        XWindowAttributes a;
        Window child;
        if (XGetWindowAttributes(d, w, &a) != 0) {
            XTranslateCoordinates(d, w, a.root, 0, 0, &p.x, &p.y, &child);
            p.width = a.width;
            p.height = a.height;
        }
        XGetTransientForHint(d, w, &p.transientFor);
        return p;
    }
};

// From the tab row the arrows and the Ctrl keys change the page and Space
// presses nothing; Return presses the focused push button; Esc closes.
TEST_F(KeyboardTest, TheSheetsKeysChangePagesPressTheFocusedButtonAndEscCloses) {
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheList());
    // The window opens with the keyboard on its tab row, the Connection page shown.
    const std::string connection = SettledPicture("connection");
    Keys("Down");
    ASSERT_TRUE(PictureBecomes(connection, false, "down")) << "Down changed nothing";
    const std::string sim = SettledPicture("sim");
    // Down again stays on the last page; Space on the row presses nothing.
    Keys("Down space Up");
    ASSERT_TRUE(PictureBecomes(connection, true, "up")) << "Up did not come back to the Connection page";
    ASSERT_TRUE(Running()) << "Space on the tab row ended the program";
    struct Step {
        const char* keys;
        const std::string& shows;
    };
    const Step steps[] = {{"ctrl+Tab", sim},          {"ctrl+Tab", connection}, {"ctrl+shift+Tab", sim},
                          {"ctrl+Prior", connection}, {"ctrl+Next", sim},       {"ctrl+Next", connection}};
    for (const Step& s : steps) {
        Keys(s.keys);
        ASSERT_TRUE(PictureBecomes(s.shows, true, "step")) << s.keys;
    }

    ASSERT_NO_FATAL_FAILURE(EstablishTheModem());
    // From the device list back over the tab row, Close and Auto Connect to
    // Connect, which Return presses.
    Keys("shift+Tab shift+Tab shift+Tab shift+Tab Return");
    ASSERT_TRUE(PollUntil([&] { return Logged("Process_WDSStartNetworkInterfaceRspUID()"); })) << ReadWholeFile(m_log);
    ASSERT_TRUE(Running());
    Keys("Escape");
    EXPECT_EQ(WaitForEnd(), 0) << ReadWholeFile(m_folder + "/program.out");
}

// The About box opens centred over the main window, transient for it, with the
// keyboard on its OK button: Return and Esc end it without a click.
TEST_F(KeyboardTest, TheAboutBoxOpensOverTheWindowWithTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheList());
    SettledPicture("started");
    const Placement main = PlacementOf(m_window);
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        // The system menu, its last item: "About Zelvane...".
        ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard());
        Keys("alt+space");
        Keys("Up Return");
        std::string about;
        ASSERT_TRUE(PollUntil([&] { return !(about = FindWindow("^About Zelvane$")).empty(); })) << "no About box";
        const Placement box = PlacementOf(about);
        EXPECT_EQ(box.transientFor, std::stoul(m_window));
        EXPECT_NEAR(box.x + box.width / 2, main.x + main.width / 2, 2);
        EXPECT_NEAR(box.y + box.height / 2, main.y + main.height / 2, 2);
        ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard(about));
        if (std::string(key) == "Return") {
            const std::string shot = m_folder + "/about.png";
            ASSERT_TRUE(PollUntil([&] { return Screenshot("root", shot); }));
            const std::string kept = ::testing::TempDir() + "/zelvane_about.png";
            if (std::system(("cp " + Quote(shot) + " " + Quote(kept)).c_str()) == 0)
                std::printf("screenshot of the About box over the window: %s\n", kept.c_str());
        }
        Keys(key);
        EXPECT_TRUE(PollUntil([&] { return FindWindow("^About Zelvane$").empty(); }, 10s)) << key << " left it open";
    }
    ASSERT_TRUE(CloseFromTitleBar());
    EXPECT_EQ(WaitForEnd(), 0) << ReadWholeFile(m_folder + "/program.out");
}

// The same under a window manager (openbox, when installed): the About box,
// opened from the system menu of the tab row, is placed over the window as its
// dialog and takes the keyboard.
TEST_F(KeyboardTest, UnderAWindowManagerTheAboutBoxIsTheWindowsDialogWithTheKeyboard) {
    if (!WindowManager::Installed()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheList());
    SettledPicture("started");
    const Placement main = PlacementOf(m_window);
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        // A right click on the tab row offers the system menu; its last item
        // is "About Zelvane...".
        ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard());
        X("xdotool mousemove --window " + m_window + " 300 20 click 3");
        Keys("Up Return");
        std::string about;
        ASSERT_TRUE(PollUntil([&] { return !(about = FindWindow("^About Zelvane$")).empty(); })) << "no About box";
        const Placement box = PlacementOf(about);
        EXPECT_EQ(box.transientFor, std::stoul(m_window));
        // Over the window: the window manager's frames may move either by
        // their title bar.
        EXPECT_NEAR(box.x + box.width / 2, main.x + main.width / 2, 30);
        EXPECT_NEAR(box.y + box.height / 2, main.y + main.height / 2, 30);
        ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard(about));
        if (std::string(key) == "Return") {
            const std::string shot = m_folder + "/about-openbox.png";
            ASSERT_TRUE(PollUntil([&] { return Screenshot("root", shot); }));
            const std::string kept = ::testing::TempDir() + "/zelvane_about_openbox.png";
            if (std::system(("cp " + Quote(shot) + " " + Quote(kept)).c_str()) == 0)
                std::printf("screenshot of the About box under openbox: %s\n", kept.c_str());
        }
        Keys(key);
        EXPECT_TRUE(PollUntil([&] { return FindWindow("^About Zelvane$").empty(); }, 10s)) << key << " left it open";
    }
    EXPECT_TRUE(CloseFromTitleBar());
    EXPECT_EQ(WaitForEnd(), 0) << ReadWholeFile(m_folder + "/program.out");
}

// Under a window manager that takes Alt+Space for its own menu (openbox),
// Shift+F10 and the Menu key open the window's system menu: its last item,
// "About Zelvane...", shows the About box.
TEST_F(KeyboardTest, UnderAWindowManagerShiftF10AndTheMenuKeyOpenTheSystemMenu) {
    if (!WindowManager::Installed()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheList());
    SettledPicture("started");
    for (const char* key : {"shift+F10", "Menu"}) {
        SCOPED_TRACE(key);
        ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard());
        Keys(key);
        Keys("Up Return");
        std::string about;
        ASSERT_TRUE(PollUntil([&] { return !(about = FindWindow("^About Zelvane$")).empty(); })) << "no About box";
        ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard(about));
        Keys("Escape");
        ASSERT_TRUE(PollUntil([&] { return FindWindow("^About Zelvane$").empty(); }, 10s)) << "Escape left it open";
    }
    EXPECT_TRUE(CloseFromTitleBar());
    EXPECT_EQ(WaitForEnd(), 0) << ReadWholeFile(m_folder + "/program.out");
}

// Under a window manager, a window that a dialog holds (the About box, a
// message box) refuses its close from the title bar (or the manager's Alt+F4),
// and the keyboard given to it goes back to the dialog: the dialog's keys end
// it, and the program runs on until the window itself is closed.
TEST_F(KeyboardTest, UnderAWindowManagerAWindowThatADialogHoldsRefusesItsCloseAndTheDialogKeepsTheKeyboard) {
    if (!WindowManager::Installed()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    ASSERT_NO_FATAL_FAILURE(StartAndEstablish());
    // The window that has the keyboard now; "" for none.
    auto keyboardWindow = [&] {
        std::string focus = X("xdotool getwindowfocus");
        while (!focus.empty() && (focus.back() == '\n' || focus.back() == ' ')) focus.pop_back();
        return focus;
    };
    // The main window asked to close, then given the keyboard (as a click on
    // its title bar gives it): the dialog must take the keyboard back.
    auto closeAndFocusTheWindow = [&](const std::string& dialog) {
        ASSERT_TRUE(CloseFromTitleBar());
        X("xdotool windowfocus --sync " + m_window);
        ASSERT_TRUE(PollUntil([&] { return HasKeyboard(m_display, std::stoul(dialog)); }))
            << "the keyboard stayed with " << keyboardWindow() << ", not the dialog " << dialog;
    };

    // The About box, from the system menu of the tab row.
    Keys("shift+Tab");
    X("xdotool mousemove --window " + m_window + " 300 20 click 3");
    Keys("Up Return");
    std::string about;
    ASSERT_TRUE(PollUntil([&] { return !(about = FindWindow("^About Zelvane$")).empty(); })) << "no About box";
    ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard(about));
    ASSERT_NO_FATAL_FAILURE(closeAndFocusTheWindow(about));
    Keys("Escape");
    ASSERT_TRUE(PollUntil([&] { return FindWindow("^About Zelvane$").empty(); }, 10s)) << "Escape left it open";
    ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard());
    ASSERT_TRUE(Running()) << "the close refused while the About box was up ended the program";

    // A message box: an address part over 255 typed into "Primary DNS:".
    Click(DEVICE_LIST_X, DEVICE_LIST_Y);
    Keys("Escape");
    Keys("Tab space Tab 3 0 0");
    std::string box;
    ASSERT_TRUE(PollUntil([&] {
        box = keyboardWindow();
        return !box.empty() && box != m_window &&
               X("xdotool search --onlyvisible --name '^Zelvane$'").find(box) != std::string::npos;
    })) << "no box with the keyboard";
    ASSERT_NO_FATAL_FAILURE(closeAndFocusTheWindow(box));
    Keys("Return");
    ASSERT_NO_FATAL_FAILURE(WaitForTheKeyboard());
    ASSERT_TRUE(Running()) << "the close refused while the box was up ended the program";
    EXPECT_TRUE(CloseFromTitleBar());
    EXPECT_EQ(WaitForEnd(), 0) << ReadWholeFile(m_folder + "/program.out");
    const std::string profile = ReadWholeFile(m_folder + "/config/zelv/user.reg");
    EXPECT_NE(profile.find("\"primaryDnsIpAddr\"=\"255.0.0.0\"\n"), std::string::npos) << profile;
}

// The device list with nothing chosen (the first start: no saved modem) shows
// the focus when Tab reaches it, and no longer once it has gone on.
TEST_F(KeyboardTest, TheDeviceListWithNothingChosenShowsTheFocus) {
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheList());
    // The field inside the list's frame, left of its button.
    const std::string field = "100x11+110+58";
    auto fieldPicture = [&](const std::string& name) {
        const std::string window = SettledPicture(name), crop = m_folder + "/" + name + "-field.png";
        int status = 0;
        RunCommand("convert " + Quote(window) + " -crop " + field + " +repage " + Quote(crop), status);
        return crop;
    };
    // The window opens with the keyboard on its tab row.
    const std::string before = fieldPicture("unfocused");
    Keys("Tab");
    ASSERT_TRUE(PollUntil([&] { return !SamePicture(before, fieldPicture("focused")); }))
        << "Tab reached the list and it shows no focus";
    Keys("shift+Tab");
    EXPECT_TRUE(PollUntil([&] { return SamePicture(before, fieldPicture("left")); }))
        << "the focus mark stayed after the focus went on";
    ASSERT_TRUE(CloseFromTitleBar());
    EXPECT_EQ(WaitForEnd(), 0) << ReadWholeFile(m_folder + "/program.out");
}

// The IP address control types as one: on into the next part, back with
// Backspace, one tab stop. What was typed is what is saved.
TEST_F(KeyboardTest, AnAddressIsTypedOnAcrossItsPartsAndIsOneTabStop) {
    ASSERT_NO_FATAL_FAILURE(StartAndEstablish());
    // From the device list: tick "Primary DNS:", into its address; "1921681",
    // three Backspaces (the "1", back into "168", its "8") and "72"; then on to
    // "Secondary DNS:", which Space ticks.
    Keys("Tab space Tab 1 9 2 1 6 8 1 BackSpace BackSpace BackSpace 7 2 Tab space");
    // Written as the keys went: the settings are saved at the close.
    SettledPicture("typed");
    ASSERT_TRUE(CloseFromTitleBar());
    ASSERT_EQ(WaitForEnd(), 0) << ReadWholeFile(m_folder + "/program.out");
    const std::string profile = ReadWholeFile(m_folder + "/config/zelv/user.reg");
    EXPECT_NE(profile.find("\"primaryDnsCheck\"=dword:00000001\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("\"primaryDnsIpAddr\"=\"192.167.2.0\"\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("\"secondaryDnsCheck\"=dword:00000001\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("\"secondaryDnsIpAddr\"=\"0.0.0.0\"\n"), std::string::npos) << profile;
}

}  // namespace
