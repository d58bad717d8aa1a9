// SPDX-License-Identifier: MIT
// The program's main window in this process on the FLTK backend, against the
// library and the simulated modem, on a virtual X server of its own, with no
// window manager and under one (openbox, when installed): message boxes that
// come while another is up, texts with '@' in the device list and in a box,
// and the box of a start the library does not send. Keys come from xdotool, as a person's; what the boxes draw and
// where the keyboard is are read while they are up, from the toolkit's timers, which run in the boxes' own loops.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/world.h"
#include "tests/xwindow/inprocesswindow.h"

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "tests/ui/xdesktop.h"

using namespace platform::ui;

// The toolkit and the X and font libraries below it keep caches for the life
// of the process (and are not built with the sanitizers): their allocations are
// not this suite's concern. Read by LeakSanitizer, when it runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libX11.so\nleak:libXft.so\nleak:libfltk.so\nleak:libxcb.so\n";
}

namespace {

std::string Joined(const std::vector<headless::DrawnText>& runs) {
    std::string out;
    for (const auto& run : runs) out += run.text;
    return out;
}

// The window with the keyboard now; 0 for none.
Window KeyboardWindow() {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &w, &revert);
    return w == PointerRoot ? 0 : w;
}

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Return pressed on the keyboard, going where the keyboard is.
void PressReturn() { Shell("xdotool key Return"); }

std::string Screenshot(Window w, const std::string& file) {
    return Shell("xwd -silent -id " + std::to_string(w) + " | convert xwd:- png:'" + file + "'") == 0 ? file : "";
}

// Whether two pictures show the same: text drawn over itself (antialiased)
// comes out a little darker, so pixels differing by less than a fifth count
// as the same.
bool SamePicture(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    FILE* p = ::popen(("compare -metric AE -fuzz 20% '" + a + "' '" + b + "' null: 2>&1").c_str(), "r");
    if (p == nullptr) return false;
    char out[64] = {};
    const bool read = std::fgets(out, sizeof out, p) != nullptr;
    ::pclose(p);
    return read && out[0] == '0';
}

class BoxesWindowTest : public InProcessWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    BoxesWindowTest() : InProcessWindowTest({"xdotool", "xwd", "compare"}) {}

    void SetUp() override {
        InProcessWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || !GetParam()) return;
        if (!zelvtest::WindowManager::Installed()) GTEST_SKIP() << "openbox is not installed";
        std::string why;
        ASSERT_TRUE(m_windowManager.Start(m_displayName, m_configFolder, why)) << why;
    }

    void TearDown() override {
        InProcessWindowTest::TearDown();
        m_windowManager.Stop();
    }

    // Opens the main window with the adapters listed and waits until it is on
    // the screen with the keyboard.
    void OpenWithTheKeyboard(const std::string& modem) {
        m_dlg = std::make_unique<ZelvaneDlg>("Zelvane");
        ASSERT_TRUE(m_dlg->Create());
        ASSERT_TRUE(ShownUntil([&] { return DeviceEntries() == std::vector<std::string>{modem, ETHERNET}; }));
        m_main = headless::NativeWindowId(m_dlg->GetSafeHwnd());
        ASSERT_TRUE(ShownUntil([&] { return m_main != 0 && KeyboardWindow() == m_main; }))
            << "the window did not get the keyboard";
    }

    // Clicks into the control, a tenth across (an address's first part).
    void ClickInto(WindowHandle control) {
        const headless::PixelBox box = headless::PlaceInTopLevel(control);
        Shell("xdotool mousemove --window " + std::to_string(m_main) + " " + std::to_string(box.x + box.width / 10) +
              " " + std::to_string(box.y + box.height / 2) + " click 1");
    }

    Window m_main = 0;
    zelvtest::WindowManager m_windowManager;
};

// A person's part while boxes are up, run by the toolkit's timer inside the
// boxes' loops: the refused-address box comes; the modem is unplugged, and its
// detach box comes over it; Return answers the detach box; then the keyboard
// must be back in the first box, which must be drawn again, and Return answers
// it. A step not reached in time ends the boxes anyway (Return where they are),
// so that the test goes on to report it.
struct TwoBoxes {
    platform::sim::AdapterId modem = 0;
    Window main = 0, first = 0, second = 0;
    std::string folder, firstPicture;
    int step = 0, ticks = 0;
    bool keyboardBack = false, drawnAgain = false;
    std::string firstText, secondText;

    static void Tick(void* data) {
        auto* t = static_cast<TwoBoxes*>(data);
        if (t->Step()) Fl::repeat_timeout(0.05, Tick, data);
    }

    bool Up(Window w) const { return w != 0 && w != main && w != first; }

    // False when done.
    bool Step() {
        ++ticks;
        const Window focus = KeyboardWindow();
        const size_t boxes = headless::MessageBoxes().size();
        switch (step) {
            case 0:
                if (boxes == 1 && Up(focus)) {
                    first = focus;
                    firstText = Joined(headless::MessageBoxTexts());
                    // The box as drawn, once it is.
                    Fl::flush();
                    XSync(fl_display, False);
                    firstPicture = Screenshot(first, folder + "/first.png");
                    platform::sim::World::Instance().Unplug(modem);
                    Next();
                } else if (ticks > 400) {
                    return false;
                }
                return true;
            case 1:
                if (boxes == 2 && Up(focus)) {
                    second = focus;
                    secondText = Joined(headless::MessageBoxTexts());
                    PressReturn();
                    Next();
                } else if (ticks > 400) {
                    EndTheBoxes();
                    return false;
                }
                return true;
            case 2:
                keyboardBack = focus == first;
                if (keyboardBack) drawnAgain = SamePicture(firstPicture, Screenshot(first, folder + "/again.png"));
                if (keyboardBack && drawnAgain) {
                    PressReturn();
                    return false;
                }
                if (ticks > 200) {
                    EndTheBoxes();
                    return false;
                }
                return true;
        }
        return false;
    }

    void Next() {
        ++step;
        ticks = 0;
    }

    // Return for each box still up, given the keyboard first.
    void EndTheBoxes() {
        for (Window w : {second, first}) {
            if (w == 0) continue;
            Shell("xdotool windowfocus --sync " + std::to_string(w) + " key Return");
        }
    }
};

// Two boxes at once: after the top one is answered, the keyboard goes back to
// the one below, which is drawn and answers its keys; then to the window.
TEST_P(BoxesWindowTest, WhenTheTopBoxIsAnsweredTheBoxBelowHasTheKeyboardAndIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeyboard(MODEM));
    Establish();
    ASSERT_TRUE(headless::Click(Item(Connection(), IDC_PRIMARY_DNS_CHECK)));
    const WindowHandle dns = Item(Connection(), IDC_PRIMARY_DNS);
    ASSERT_TRUE(ShownUntil([&] { return headless::IsUsable(dns); }));
    ClickInto(dns);
    ASSERT_TRUE(ShownUntil([&] { return headless::FocusedControl(m_dlg->GetSafeHwnd()) == dns; }));

    TwoBoxes person;
    person.modem = m_modemId;
    person.main = m_main;
    person.folder = m_configFolder;
    Fl::add_timeout(0.05, TwoBoxes::Tick, &person);
    Shell("xdotool key --delay 40 2 5 6");
    const bool ended = ShownUntil([&] { return headless::MessageBoxes().size() == 2 && headless::ModalDepth() == 0; });
    Fl::remove_timeout(TwoBoxes::Tick, &person);
    ASSERT_TRUE(ended) << "boxes seen: " << headless::MessageBoxes().size() << ", step " << person.step;

    const std::vector<headless::MessageBoxRecord> told = headless::MessageBoxes();
    EXPECT_EQ(told[0].text, "256 is not a valid entry. Please specify a value between 0 and 255.");
    EXPECT_EQ(person.firstText.rfind("256 is not a valid entry.", 0), 0u) << person.firstText;
    EXPECT_EQ(person.secondText.rfind("The device, Zelv QMI Modem, has been", 0), 0u) << person.secondText;
    EXPECT_NE(person.second, person.first);
    EXPECT_TRUE(person.keyboardBack) << "the keyboard went to " << KeyboardWindow() << ", not the box below ("
                                     << person.first << ")";
    EXPECT_TRUE(person.drawnAgain) << "the box below was not drawn again";
    // Both answered: the window is usable and has the keyboard.
    EXPECT_TRUE(m_dlg->IsWindowEnabled());
    EXPECT_TRUE(ShownUntil([&] { return KeyboardWindow() == m_main; }));
    EXPECT_EQ(Text(Connection(), IDC_PRIMARY_DNS), "255.0.0.0");
}

// A box's text drawn while it is up, answered with Return.
struct SeenBox {
    std::string text;
    int ticks = 0;
    static void Tick(void* data) {
        auto* b = static_cast<SeenBox*>(data);
        const Window focus = KeyboardWindow();
        if (!headless::MessageBoxTexts().empty() && focus != 0 && focus != b->main) {
            b->text = Joined(headless::MessageBoxTexts());
            PressReturn();
            return;
        }
        if (++b->ticks < 400) Fl::repeat_timeout(0.05, Tick, data);
    }
    Window main = 0;
};

// A modem named with an '@' is shown as named in the device list and in the
// box that tells it was detached.
TEST_P(BoxesWindowTest, AModemNamedWithAnAtIsShownAsNamed) {
    const std::string name = "Modem @Home 5G";
    auto& world = platform::sim::World::Instance();
    world.Reset();
    auto adapters = platform::sim::World::DefaultAdapters();
    adapters[0].friendlyName = name;
    adapters[0].modem = m_modem;
    m_modemId = world.Add(adapters[0]);
    world.Add(adapters[1]);

    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeyboard(name));
    Establish(name);
    const WindowHandle list = Item(Connection(), IDC_DEVICE_COMBO);
    EXPECT_TRUE(ShownUntil([&] { return Joined(headless::DrawnTexts(list)) == name; }, 10))
        << Joined(headless::DrawnTexts(list));

    SeenBox box;
    box.main = m_main;
    Fl::add_timeout(0.05, SeenBox::Tick, &box);
    ASSERT_TRUE(world.Unplug(m_modemId));
    const bool answered = ShownUntil([&] { return !box.text.empty() && headless::ModalDepth() == 0; });
    Fl::remove_timeout(SeenBox::Tick, &box);
    ASSERT_TRUE(answered) << "no detach box";
    EXPECT_EQ(box.text.rfind("The device, " + name + ", has been", 0), 0u) << box.text;
}

// A box up, read from the toolkit's timer inside its loop: what it draws, and
// where it is on the screen; then answered with Return.
struct BoxOnScreen {
    Window main = 0;
    std::vector<headless::DrawnText> runs;
    int x = 0, y = 0, width = 0, height = 0;
    int ticks = 0;
    bool seen = false;
    static void Tick(void* data) {
        auto* b = static_cast<BoxOnScreen*>(data);
        const Window focus = KeyboardWindow();
        if (!headless::MessageBoxTexts().empty() && focus != 0 && focus != b->main) {
            XWindowAttributes a;
            Window child = 0;
            if (XGetWindowAttributes(fl_display, focus, &a) != 0 &&
                XTranslateCoordinates(fl_display, focus, DefaultRootWindow(fl_display), 0, 0, &b->x, &b->y, &child) !=
                    0) {
                b->width = a.width;
                b->height = a.height;
                b->runs = headless::MessageBoxTexts();
                b->seen = true;
            }
            PressReturn();
            return;
        }
        if (++b->ticks < 400) Fl::repeat_timeout(0.05, Tick, data);
    }
};

std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

// The box that tells a settings file was set aside names it twice; a file
// deep in folders makes a line wider than the screen. The box stays within the
// screen and draws the whole text within itself, the long names broken.
TEST_P(BoxesWindowTest, ALineWiderThanTheScreenIsBrokenWithinIt) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeyboard(MODEM));
    const int screenWidth = DisplayWidth(fl_display, fl_screen), screenHeight = DisplayHeight(fl_display, fl_screen);
    // Just over a screen's width, and several screens wide.
    for (const size_t length : {180u, 700u}) {
        std::string folder = "/home/person/.config";
        while (folder.size() < length) folder += "/folder-" + std::to_string(folder.size());
        const std::string path = folder + "/zelv/user.reg";
        SCOPED_TRACE(path);
        const std::string text = "The settings file could not be read and was set aside; the settings start anew.\n\n" +
                                 path + ": line 3: a value without a name; set aside as " + path +
                                 ".corrupt-20261217-101500";
        BoxOnScreen box;
        box.main = m_main;
        Fl::add_timeout(0.05, BoxOnScreen::Tick, &box);
        m_dlg->MessageBox(text, "Zelvane", MB_OK);
        Fl::remove_timeout(BoxOnScreen::Tick, &box);
        ASSERT_TRUE(box.seen) << "the box was not seen";
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.x + box.width, screenWidth) << "the box is " << box.width << " wide at " << box.x;
        EXPECT_LE(box.y + box.height, screenHeight);
        EXPECT_EQ(WithoutBlanks(Joined(box.runs)), WithoutBlanks(text));
        // Each run within the box (placed from the text's left edge, inside the box).
        for (const headless::DrawnText& run : box.runs) {
            EXPECT_GE(run.left, 0) << run.text;
            EXPECT_LE(run.right, box.width) << run.text;
        }
    }
}

// A box up, read from the toolkit's timer inside its loop: the runs of its
// text, where its button is (the button has the keyboard), and its height;
// then answered with Return.
struct BoxLayout {
    Window main = 0;
    std::vector<headless::DrawnText> runs;
    int buttonTop = 0, height = 0, ticks = 0;
    bool seen = false;
    static void Tick(void* data) {
        auto* b = static_cast<BoxLayout*>(data);
        const Window focus = KeyboardWindow();
        Fl_Widget* button = Fl::focus();
        if (!headless::MessageBoxTexts().empty() && focus != 0 && focus != b->main && button != nullptr &&
            button->label() != nullptr && std::string(button->label()) == "OK" && button->window() != nullptr) {
            b->runs = headless::MessageBoxTexts();
            b->buttonTop = button->y();
            b->height = button->window()->h();
            b->seen = true;
            PressReturn();
            return;
        }
        if (++b->ticks < 400) Fl::repeat_timeout(0.05, Tick, data);
    }
};

// A box draws its text in the lines it measured it in. A text of one line
// that fits the box's width (each request's error box) is drawn on one line;
// the long settings boxes draw every line between the box's top edge and its
// button, with room on both sides.
TEST_P(BoxesWindowTest, ABoxDrawsItsTextInTheLinesItMeasuredThemIn) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeyboard(MODEM));
    std::vector<std::string> texts;
    for (const char* request :
         {"StartConnectionReq", "AbortConnectionReq", "StopConnectionReq", "GetSignalStrengthReq", "SetEventReportReq",
          "GetPinStatusReq", "SetPinProtectionReq", "VerifyPinReq", "ServingSystemReq"})
        texts.push_back("Error: " + std::string(request) + " failed with error 'Call Failed'.");
    const size_t oneLine = texts.size();
    texts.push_back(
        "The settings file could not be read; settings will not be saved.\n\n/home/person/.config/zelv/"
        "user.reg: not read: the settings folder /home/person/.config/zelv may be written to by others "
        "(mode 0777); settings will not be saved");
    // A file deep in folders: words broken within the line.
    std::string deep = "/home/person/.config";
    while (deep.size() < 400) deep += "/folder-" + std::to_string(deep.size());
    texts.push_back("The settings file could not be read and was set aside; the settings start anew.\n\n" + deep +
                    "/zelv/user.reg: line 3: a value without a name; set aside as " + deep +
                    "/zelv/user.reg.corrupt-20261217T101500Z");
    const std::string file = "/home/person-with-a-longer-name/.config/zelv/user.reg";
    texts.push_back("The settings file could not be read and was set aside; the settings start anew.\n\n" + file +
                    ": line 12: a value without a name; set aside as " + file + ".corrupt-20261217T101500Z");
    texts.push_back("The settings could not be saved.\n\n" + file +
                    ": its temporary file cannot be written: No space left on device");
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        SCOPED_TRACE(text);
        if (i < oneLine) {
            fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
            ASSERT_LE(fl_width(text.c_str()), 320) << "wider than a box's line";
        }
        BoxLayout box;
        box.main = m_main;
        Fl::add_timeout(0.05, BoxLayout::Tick, &box);
        m_dlg->MessageBox(text, "Zelvane", MB_OK);
        Fl::remove_timeout(BoxLayout::Tick, &box);
        ASSERT_TRUE(box.seen) << "the box was not seen";
        EXPECT_EQ(WithoutBlanks(Joined(box.runs)), WithoutBlanks(text));
        if (i < oneLine) {
            EXPECT_EQ(box.runs.size(), 1u) << "drawn as " << box.runs.size() << " lines: " << Joined(box.runs);
            if (box.runs.size() == 1) {
                EXPECT_EQ(box.runs[0].text, text);
            }
        }
        for (const headless::DrawnText& run : box.runs) {
            EXPECT_GE(run.top, 8) << run.text;
            EXPECT_LE(run.bottom, box.buttonTop - 8) << run.text << " (the button at " << box.buttonTop << ")";
        }
        for (size_t r = 1; r < box.runs.size(); ++r) EXPECT_GE(box.runs[r].top, box.runs[r - 1].bottom - 1);
    }
}

// A password the library does not send ("my secret", a blank inside), typed
// and Connect pressed as a person does: a box names the field, without its
// text; after OK the page is ready to connect again; the password mended, Connect
// starts the call.
TEST_P(BoxesWindowTest, APasswordTheLibraryDoesNotSendIsToldAndOnceMendedConnectStartsTheCall) {
    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeyboard(MODEM));
    Establish();
    ConnectionPage& page = Connection();
    const WindowHandle password = Item(page, IDC_PASSWORD_EDIT), connect = Item(page, IDC_CONNECT);
    ClickInto(Item(page, IDC_PASSWORD_CHECK));
    ASSERT_TRUE(ShownUntil([&] { return headless::IsUsable(password); })) << "the box was not ticked";
    ClickInto(password);
    ASSERT_TRUE(ShownUntil([&] { return headless::FocusedControl(m_dlg->GetSafeHwnd()) == password; }));
    Shell("xdotool type --delay 40 'my secret'");
    ASSERT_TRUE(ShownUntil([&] { return page.GetDlgItem(IDC_PASSWORD_EDIT)->GetWindowText() == "my secret"; }));

    SeenBox box;
    box.main = m_main;
    Fl::add_timeout(0.05, SeenBox::Tick, &box);
    ClickInto(connect);
    const bool answered = ShownUntil([&] { return !box.text.empty() && headless::ModalDepth() == 0; });
    Fl::remove_timeout(SeenBox::Tick, &box);
    ASSERT_TRUE(answered) << "no box; the button reads \"" << Text(page, IDC_CONNECT) << "\"";
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text,
              "The connection was not started: the Password cannot be sent, as it may not hold a blank inside "
              "it.\n\nCorrect it, or untick \"Password:\", and press Connect again.");
    EXPECT_NE(box.text.find("Password"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.find("my secret"), std::string::npos) << box.text;

    // Back at once: ready to connect, nothing waited for.
    EXPECT_EQ(Text(page, IDC_CONNECT), "Connect");
    EXPECT_TRUE(headless::IsUsable(connect));
    EXPECT_TRUE(headless::IsUsable(Item(page, IDC_DEVICE_COMBO)));
    EXPECT_TRUE(headless::IsUsable(password));
    EXPECT_EQ(headless::PointerOver(Item(page, IDC_SELECT_DEVICE_LABEL)), platform::ui::Cursor::Arrow);
    EXPECT_EQ(m_modem->RequestCount(platform::sim::QmiModem::SERVICE_WDS, 0x0020), 0u);

    ASSERT_TRUE(ShownUntil([&] { return KeyboardWindow() == m_main; })) << "the keyboard did not come back";
    ClickInto(password);
    ASSERT_TRUE(ShownUntil([&] { return headless::FocusedControl(m_dlg->GetSafeHwnd()) == password; }));
    Shell("xdotool key ctrl+a type --delay 40 mysecret");
    ASSERT_TRUE(ShownUntil([&] { return page.GetDlgItem(IDC_PASSWORD_EDIT)->GetWindowText() == "mysecret"; }))
        << "the password was not mended";
    ClickInto(connect);
    EXPECT_TRUE(ShownUntil([&] { return Text(page, IDC_CONNECT) == "Disconnect" && m_modem->IsConnected(); }))
        << "the button reads \"" << Text(page, IDC_CONNECT) << "\"";
    EXPECT_EQ(m_modem->RequestCount(platform::sim::QmiModem::SERVICE_WDS, 0x0020), 1u);
    EXPECT_EQ(headless::MessageBoxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Screen, BoxesWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& screen) {
                             return screen.param ? "UnderOpenbox" : "NoWindowManager";
                         });

}  // namespace
