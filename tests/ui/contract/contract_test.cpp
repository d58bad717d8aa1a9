// SPDX-License-Identifier: MIT
// The window layer's contract: what each control tells its dialog when a
// person uses it, what enable and show states let a person do, what the window
// system's iconify and restore do to the model, modal runs and message boxes.
// The same cases run against both backends: headless, and FLTK on a virtual X
// server of the suite's own (skipped when Xvfb is missing), driven by real
// input events.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/connectionpage.h"
#include "desktop/resource.h"
#include "desktop/simpage.h"
#include "platform/debug/debugoutput.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/sessionend.h"
#include "platform/ui/winapp.h"
#include "tests/ui/contract/person.h"
#include "tests/ui/xvfb.h"

using namespace platform::ui;
using zelvtest::PumpUntil;

// The toolkit and the X and font libraries below it keep caches for the life
// of the process (and are not built with the sanitizers): their allocations are
// not this suite's concern. Read by LeakSanitizer, when it runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libX11.so\nleak:libXft.so\nleak:libfltk.so\nleak:libxcb.so\n";
}

namespace {

constexpr uint32_t WM_PROBE_ACT = WM_USER + 7;

struct Notice {
    int id;
    int code;
    bool operator==(const Notice&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Notice& n) { return os << "{" << n.id << ", " << n.code << "}"; }

// A dialog made from the Connection page's template that notes every command
// notification it is sent; WM_PROBE_ACT runs the action set for it.
class ProbeDialog : public CDialog {
public:
    ProbeDialog() : CDialog(IDD_CONNECTION) {}
    LResult WindowProc(uint32_t message, WParam wParam, LParam lParam) override {
        if (message == WM_COMMAND) notices.push_back({LoWord(wParam), HiWord(wParam)});
        if (message == WM_PROBE_ACT && act) {
            act();
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    size_t Count(int id) const {
        size_t n = 0;
        for (const Notice& x : notices) n += x.id == id ? 1 : 0;
        return n;
    }
    std::vector<Notice> notices;
    std::function<void()> act;
};

std::string Joined(const std::vector<headless::DrawnText>& runs) {
    std::string out;
    for (const auto& r : runs) out += r.text;
    return out;
}

// Why the FLTK backend cannot run here; "" once it runs on the suite's own
// X server (one for the process: the toolkit opens its display once).
std::string UseFltk() {
    if (!zelvtest::VirtualDisplay::Installed()) return "Xvfb is not installed";
    static zelvtest::VirtualDisplay display;
    if (display.Name().empty() && !display.Start().empty()) ::setenv("DISPLAY", display.Name().c_str(), 1);
    if (display.Name().empty()) return "no X server could be started";
    return SelectBackend(BackendKind::Fltk) ? "" : "the toolkit did not start";
}

class UiContract : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override {
        if (GetParam() == BackendKind::Fltk) {
            const std::string why = UseFltk();
            if (!why.empty()) GTEST_SKIP() << why;
        }
        ASSERT_TRUE(SelectBackend(GetParam()));
        m_person = zelvtest::MakePerson(GetParam());
        headless::ClearMessageBoxes();
    }

    void TearDown() override {
        m_person.reset();
        headless::SetMessageBoxHandler({});
    }

    void Open(ProbeDialog& dlg) {
        ASSERT_TRUE(dlg.Create());
        dlg.ShowWindow(SW_SHOW);
        PumpUntil([] { return true; });
    }

    static WindowHandle Item(const CWnd& dlg, int id) { return dlg.GetDlgItem(id)->GetSafeHwnd(); }
    static CComboBox& Combo(const CWnd& dlg, int id) { return *static_cast<CComboBox*>(dlg.GetDlgItem(id)); }

    CWinApp m_app{"Zelvane"};
    std::unique_ptr<zelvtest::Person> m_person;
};

TEST_P(UiContract, ChoosingAnItemTellsSelEndOkEveryTimeTheSelectedItemToo) {
    ProbeDialog dlg;
    Open(dlg);
    CComboBox& devices = Combo(dlg, IDC_DEVICE_COMBO);
    devices.AddString("First Modem");
    devices.AddString("Second Modem");
    devices.SetCurSel(0);
    const WindowHandle list = devices.GetSafeHwnd();
    const Notice selEndOk{IDC_DEVICE_COMBO, CBN_SELENDOK};
    // The item already selected, another one, and that one once more.
    const int choices[] = {0, 1, 1};
    for (size_t i = 0; i < std::size(choices); ++i) {
        m_person->Choose(list, choices[i]);
        ASSERT_TRUE(PumpUntil([&] { return dlg.notices.size() == i + 1; })) << "choice " << i;
        EXPECT_EQ(dlg.notices.back(), selEndOk);
        EXPECT_EQ(devices.GetCurSel(), choices[i]);
    }
}

TEST_P(UiContract, ListItemsAreShownAsWrittenWithoutMnemonics) {
    ProbeDialog dlg;
    Open(dlg);
    CComboBox& devices = Combo(dlg, IDC_DEVICE_COMBO);
    const std::vector<std::string> names{"R&D Modem", "Lab/Bench_2 Modem", "Modem @Home 5G", "@Lab"};
    for (const std::string& n : names) devices.AddString(n);
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        devices.SetCurSel(i);
        PumpUntil([] { return true; });
        EXPECT_EQ(Joined(headless::DrawnTexts(devices.GetSafeHwnd())), names[static_cast<size_t>(i)]);
        EXPECT_EQ(devices.GetLBText(i), names[static_cast<size_t>(i)]);
    }
}

TEST_P(UiContract, ButtonsAndCheckBoxesTellBnClickedUnlessDisabledOrHidden) {
    ProbeDialog dlg;
    Open(dlg);
    auto& autoConnect = *static_cast<CButton*>(dlg.GetDlgItem(IDC_AUTO_CONNECT));
    CWnd& connect = *dlg.GetDlgItem(IDC_CONNECT);
    m_person->Click(connect.GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return dlg.notices.size() == 1; }));
    EXPECT_EQ(dlg.notices[0], (Notice{IDC_CONNECT, BN_CLICKED}));

    m_person->Click(autoConnect.GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return dlg.notices.size() == 2; }));
    EXPECT_EQ(dlg.notices[1], (Notice{IDC_AUTO_CONNECT, BN_CLICKED}));
    EXPECT_EQ(autoConnect.GetCheck(), BST_CHECKED);

    // A disabled, then a hidden button: nothing; the check box clicked after
    // each tells that the click before it is done.
    const std::function<void()> states[] = {[&] { connect.EnableWindow(false); },
                                            [&] {
                                                connect.EnableWindow(true);
                                                connect.ShowWindow(SW_HIDE);
                                            }};
    for (const auto& set : states) {
        set();
        const size_t before = dlg.notices.size();
        m_person->Click(connect.GetSafeHwnd());
        m_person->Click(autoConnect.GetSafeHwnd());
        ASSERT_TRUE(PumpUntil([&] { return dlg.Count(IDC_AUTO_CONNECT) == before; }));
        EXPECT_EQ(dlg.Count(IDC_CONNECT), 1u);
    }
    EXPECT_EQ(autoConnect.GetCheck(), BST_CHECKED);  // three clicks
}

TEST_P(UiContract, TypedTextIsTheWindowTextAndWhatIsShown) {
    ProbeDialog dlg;
    Open(dlg);
    CWnd& apn = *dlg.GetDlgItem(IDC_APN_NAME_EDIT);
    apn.EnableWindow(true);
    m_person->Type(apn.GetSafeHwnd(), "internet.apn");
    ASSERT_TRUE(PumpUntil([&] { return apn.GetWindowText() == "internet.apn"; })) << apn.GetWindowText();
    EXPECT_EQ(Joined(headless::DrawnTexts(apn.GetSafeHwnd())), "internet.apn");

    auto& dns = *static_cast<CIPAddressCtrl*>(dlg.GetDlgItem(IDC_PRIMARY_DNS));
    m_person->Type(dns.GetSafeHwnd(), "10.20.30.40");
    ASSERT_TRUE(PumpUntil([&] { return dns.GetWindowText() == "10.20.30.40"; })) << dns.GetWindowText();
    EXPECT_EQ(Joined(headless::DrawnTexts(dns.GetSafeHwnd())), "10.20.30.40");
}

// Typed key by key as a person types: a part moves on after three digits or a
// '.', never because of its value; a part over 255 is told and becomes 255; a
// digit typed into a full part, or a letter, is not taken; no digit lands in
// another part unseen.
TEST_P(UiContract, AnAddressPartMovesOnAfterThreeDigitsOrADotAndOneOver255IsToldAndBecomes255) {
    ProbeDialog dlg;
    Open(dlg);
    m_person->AnswerMessageBoxes({dlg.GetSafeHwnd()});
    auto& dns = *static_cast<CIPAddressCtrl*>(dlg.GetDlgItem(IDC_PRIMARY_DNS));
    struct Case {
        const char* keys;
        const char* text;
        const char* shown;
        const char* refused;  // the value told, or null for no message
    };
    const Case cases[] = {{"300.1.2.3", "255.1.2.3", "255.1.2.3", "300"},
                          {"192.168.300.1", "192.168.255.1", "192.168.255.1", "300"},
                          {"999", "255.0.0.0", "255...", "999"},
                          {"2634", "255.4.0.0", "255.4..", "263"},
                          {"1.x2.3", "1.2.3.0", "1.2.3.", nullptr},
                          // Back into the full first part: the 4 and 5 stay out.
                          {"123\b45", "123.0.0.0", "123...", nullptr}};
    size_t told = 0;
    for (const Case& c : cases) {
        dns.ClearAddress();
        headless::ClearMessageBoxes();
        m_person->Type(dns.GetSafeHwnd(), c.keys);
        ASSERT_TRUE(PumpUntil([&] { return dns.GetWindowText() == c.text; })) << c.keys << ": " << dns.GetWindowText();
        EXPECT_EQ(Joined(headless::DrawnTexts(dns.GetSafeHwnd())), c.shown) << c.keys;
        const std::vector<headless::MessageBoxRecord> boxes = headless::MessageBoxes();
        if (c.refused == nullptr) {
            EXPECT_TRUE(boxes.empty()) << c.keys << ": " << boxes.front().text;
            continue;
        }
        ++told;
        ASSERT_EQ(boxes.size(), 1u) << c.keys;
        EXPECT_EQ(boxes[0].text,
                  std::string(c.refused) + " is not a valid entry. Please specify a value between 0 and 255.");
        EXPECT_EQ(boxes[0].owner, dlg.GetSafeHwnd());
    }
    const std::vector<zelvtest::SeenBox> seen = m_person->AnsweredBoxes();
    ASSERT_EQ(seen.size(), told);
    for (const zelvtest::SeenBox& box : seen) {
        EXPECT_EQ(box.caption, "Zelvane");
        EXPECT_EQ(box.owner, dlg.GetSafeHwnd());
    }
}

TEST_P(UiContract, IconifyAndRestoreByTheWindowManagerReachTheModel) {
    ProbeDialog dlg;
    Open(dlg);
    const WindowHandle top = dlg.GetSafeHwnd();
    m_person->WindowManagerMinimise(top, true);
    ASSERT_TRUE(PumpUntil([&] { return dlg.IsIconic(); }));
    EXPECT_FALSE(headless::IsShown(Item(dlg, IDC_CONNECT)));
    m_person->WindowManagerMinimise(top, false);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.IsIconic(); }));
    EXPECT_TRUE(headless::IsShown(Item(dlg, IDC_CONNECT)));
    // Minimize works again: the window manager iconifies it.
    dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(dlg.IsIconic());
    ASSERT_TRUE(PumpUntil([&] { return !m_person->OnScreen(top); }));
    EXPECT_TRUE(dlg.IsIconic());
    EXPECT_FALSE(headless::IsShown(Item(dlg, IDC_CONNECT)));
}

TEST_P(UiContract, AMessageBoxBelongsToTheMainWindowCentredAndModal) {
    ProbeDialog dlg;
    Open(dlg);
    m_app.m_pMainWnd = &dlg;
    m_person->AnswerMessageBoxes({dlg.GetSafeHwnd()});
    EXPECT_EQ(AppMessageBox("Error: Unknown device message received.", MB_OK), IDOK);
    m_app.m_pMainWnd = nullptr;
    const std::vector<zelvtest::SeenBox> boxes = m_person->AnsweredBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Zelvane");
    EXPECT_EQ(boxes[0].owner, dlg.GetSafeHwnd());
    EXPECT_TRUE(boxes[0].centredOverOwner);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].owner, dlg.GetSafeHwnd());
    EXPECT_TRUE(dlg.IsWindowEnabled());
}

TEST_P(UiContract, AModalRunDisablesItsOwnerUntilItsButtonEndsIt) {
    ProbeDialog dlg;
    Open(dlg);
    CDialog about(IDD_ABOUTBOX, &dlg);
    bool ownerUsable = true;
    int depth = 0;
    dlg.act = [&] {
        ownerUsable = headless::IsUsable(Item(dlg, IDC_CONNECT));
        depth = headless::ModalDepth();
        m_person->Click(Item(about, IDOK));
    };
    dlg.PostMessage(WM_PROBE_ACT);
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_FALSE(ownerUsable);
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(headless::IsUsable(Item(dlg, IDC_CONNECT)));
    EXPECT_FALSE(about.HasWindow());
}

// A page made from a template that notes the commands its controls send.
class ProbePage : public CPropertyPage {
public:
    explicit ProbePage(int templateId) : CPropertyPage(templateId) {}
    LResult WindowProc(uint32_t message, WParam wParam, LParam lParam) override {
        if (message == WM_COMMAND) notices.push_back({LoWord(wParam), HiWord(wParam)});
        return CPropertyPage::WindowProc(message, wParam, lParam);
    }
    std::vector<Notice> notices;
};

// The program's sheet: the Connection and SIM pages, no Apply or Help, its OK
// button hidden and Cancel reading "Close"; notes the commands it is sent.
class ProbeSheet : public CPropertySheet {
public:
    ProbeSheet() : CPropertySheet("Zelvane") {
        m_psh.flags = (m_psh.flags & ~PSH_HASHELP) | PSH_NOAPPLYNOW;
        for (ProbePage* p : {&connection, &sim}) {
            p->m_psp.flags &= ~PSP_HASHELP;
            AddPage(p);
        }
    }
    bool OnInitDialog() override {
        CPropertySheet::OnInitDialog();
        GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
        GetDlgItem(IDCANCEL)->SetWindowText("Close");
        SetActivePage(1);
        SetActivePage(0);
        return true;
    }
    LResult WindowProc(uint32_t message, WParam wParam, LParam lParam) override {
        if (message == WM_COMMAND) notices.push_back({LoWord(wParam), HiWord(wParam)});
        return CPropertySheet::WindowProc(message, wParam, lParam);
    }
    ProbePage connection{IDD_CONNECTION}, sim{IDD_SIM};
    std::vector<Notice> notices;
};

using headless::Key;
using headless::KEY_CTRL;
using headless::KEY_SHIFT;

TEST_P(UiContract, OnTheTabRowTheArrowsAndTheCtrlKeysChangeThePageAndTheFocusStays) {
    ProbeSheet sheet;
    ASSERT_TRUE(sheet.Create());
    const WindowHandle top = sheet.GetSafeHwnd();
    PumpUntil([] { return true; });
    // The sheet opens with the keyboard on its tab row (its OK is hidden).
    EXPECT_EQ(headless::FocusedControl(top), sheet.TabRow());
    struct Step {
        Key key;
        unsigned modifiers;
        int page;
    };
    // The arrows stop at the last and first page; the Ctrl keys go round.
    const Step steps[] = {{Key::Down, 0, 1},
                          {Key::Down, 0, 1},
                          {Key::Up, 0, 0},
                          {Key::Up, 0, 0},
                          {Key::Right, 0, 1},
                          {Key::Left, 0, 0},
                          {Key::Space, 0, 0},
                          {Key::Tab, KEY_CTRL, 1},
                          {Key::Tab, KEY_CTRL, 0},
                          {Key::Tab, KEY_CTRL | KEY_SHIFT, 1},
                          {Key::PageUp, KEY_CTRL, 0},
                          {Key::PageDown, KEY_CTRL, 1},
                          {Key::PageDown, KEY_CTRL, 0}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        m_person->PressKey(top, steps[i].key, steps[i].modifiers);
        // A key that changes nothing is seen done by the next one's change.
        if (i + 1 < std::size(steps) && steps[i + 1].page == steps[i].page) continue;
        ASSERT_TRUE(PumpUntil([&] { return sheet.GetActiveIndex() == steps[i].page; })) << "step " << i;
        EXPECT_EQ(headless::FocusedControl(top), sheet.TabRow()) << "step " << i;
        EXPECT_TRUE(headless::IsShown(sheet.GetPage(steps[i].page)->GetSafeHwnd())) << "step " << i;
    }
    EXPECT_TRUE(sheet.notices.empty()) << "the sheet was sent a command";
    EXPECT_TRUE(sheet.HasWindow());
}

TEST_P(UiContract, TabVisitsTheTabStopsReturnAndSpacePressTheFocusedButtonArrowsStayInItsGroup) {
    ProbeSheet sheet;
    ASSERT_TRUE(sheet.Create());
    const WindowHandle top = sheet.GetSafeHwnd();
    PumpUntil([] { return true; });
    auto focusIs = [&](WindowHandle h) { return PumpUntil([&] { return headless::FocusedControl(top) == h; }); };
    auto item = [&](int id) { return Item(sheet.connection, id); };
    const WindowHandle close = Item(sheet, IDCANCEL);

    // Into the page: its first tab stop, then each enabled one in order; an
    // address is one stop.
    m_person->PressKey(top, Key::Tab);
    ASSERT_TRUE(focusIs(item(IDC_DEVICE_COMBO)));
    for (int id : {IDC_PRIMARY_DNS_CHECK, IDC_PRIMARY_DNS, IDC_SECONDARY_DNS_CHECK}) {
        m_person->PressKey(top, Key::Tab);
        ASSERT_TRUE(focusIs(item(id))) << id;
    }
    // Back from the tab row round to the sheet's Close, then Auto Connect, Connect.
    m_person->PressKey(top, Key::Tab, KEY_SHIFT);
    m_person->PressKey(top, Key::Tab, KEY_SHIFT);
    m_person->PressKey(top, Key::Tab, KEY_SHIFT);
    m_person->PressKey(top, Key::Tab, KEY_SHIFT);
    ASSERT_TRUE(focusIs(sheet.TabRow()));
    m_person->PressKey(top, Key::Tab, KEY_SHIFT);
    ASSERT_TRUE(focusIs(close));
    m_person->PressKey(top, Key::Tab, KEY_SHIFT);
    ASSERT_TRUE(focusIs(item(IDC_AUTO_CONNECT)));
    m_person->PressKey(top, Key::Tab, KEY_SHIFT);
    ASSERT_TRUE(focusIs(item(IDC_CONNECT)));

    // Return and Space press the focused push button.
    const Notice connect{IDC_CONNECT, BN_CLICKED};
    m_person->PressKey(top, Key::Return);
    ASSERT_TRUE(PumpUntil([&] { return sheet.connection.notices.size() == 1; }));
    m_person->PressKey(top, Key::Space);
    ASSERT_TRUE(PumpUntil([&] { return sheet.connection.notices.size() == 2; }));
    EXPECT_EQ(sheet.connection.notices, (std::vector<Notice>{connect, connect}));

    // The arrows go round Connect and Auto Connect, never onto Close.
    for (int id : {IDC_AUTO_CONNECT, IDC_CONNECT, IDC_AUTO_CONNECT}) {
        m_person->PressKey(top, Key::Down);
        ASSERT_TRUE(focusIs(item(id))) << id;
    }
    m_person->PressKey(top, Key::Right);
    ASSERT_TRUE(focusIs(item(IDC_CONNECT)));
    m_person->PressKey(top, Key::Up);
    ASSERT_TRUE(focusIs(item(IDC_AUTO_CONNECT)));
    // Space ticks the focused check box; Return there presses no button (the
    // default one, OK, is hidden).
    m_person->PressKey(top, Key::Space);
    ASSERT_TRUE(PumpUntil([&] { return sheet.connection.notices.size() == 3; }));
    EXPECT_EQ(static_cast<CButton*>(sheet.connection.GetDlgItem(IDC_AUTO_CONNECT))->GetCheck(), BST_CHECKED);
    m_person->PressKey(top, Key::Return);
    // Esc takes the Close path.
    m_person->PressKey(top, Key::Escape);
    ASSERT_TRUE(PumpUntil([&] { return !sheet.notices.empty(); }));
    EXPECT_EQ(sheet.notices, (std::vector<Notice>{{IDCANCEL, BN_CLICKED}}));
    EXPECT_EQ(sheet.connection.notices.size(), 3u);
}

// With no default button shown (the sheet's OK is hidden), Return anywhere but
// on a push button presses nothing and leaves the focus where it is: the Tab
// after it goes on to the very next stop.
TEST_P(UiContract, ReturnOutsideAPushButtonPressesNothingAndLeavesTheFocus) {
    ProbeSheet sheet;
    ASSERT_TRUE(sheet.Create());
    const WindowHandle top = sheet.GetSafeHwnd();
    PumpUntil([] { return true; });
    auto focusIs = [&](WindowHandle h) { return PumpUntil([&] { return headless::FocusedControl(top) == h; }); };
    auto item = [&](int id) { return Item(sheet.connection, id); };
    CWnd& apn = *sheet.connection.GetDlgItem(IDC_APN_NAME_EDIT);
    apn.EnableWindow(true);
    // The tab row, the device list, a check box, an address; then an edit.
    const WindowHandle stops[] = {sheet.TabRow(), item(IDC_DEVICE_COMBO), item(IDC_PRIMARY_DNS_CHECK),
                                  item(IDC_PRIMARY_DNS), item(IDC_SECONDARY_DNS_CHECK)};
    ASSERT_TRUE(focusIs(stops[0]));
    for (size_t i = 0; i + 1 < std::size(stops); ++i) {
        m_person->PressKey(top, Key::Return);
        m_person->PressKey(top, Key::Return);
        m_person->PressKey(top, Key::Tab);
        ASSERT_TRUE(focusIs(stops[i + 1])) << "after stop " << i;
    }
    m_person->Type(apn.GetSafeHwnd(), "apn");
    ASSERT_TRUE(focusIs(apn.GetSafeHwnd()));
    m_person->PressKey(top, Key::Return);
    m_person->PressKey(top, Key::Return);
    m_person->PressKey(top, Key::Tab);
    ASSERT_TRUE(focusIs(item(IDC_IP_ADDRESS_CHECK)));
    EXPECT_EQ(apn.GetWindowText(), "apn");
    EXPECT_TRUE(sheet.notices.empty()) << "the sheet was sent a command";
    for (const Notice& n : sheet.connection.notices) EXPECT_NE(n.code, BN_CLICKED) << n;
    EXPECT_TRUE(sheet.HasWindow());
}

TEST_P(UiContract, ADialogOpensOverItsOwnerWithTheKeyboardOnItsDefaultButton) {
    ProbeDialog dlg;
    Open(dlg);
    struct Case {
        Key key;
        int result;
    };
    for (const Case c : {Case{Key::Return, IDOK}, Case{Key::Escape, IDCANCEL}}) {
        CDialog about(IDD_ABOUTBOX, &dlg);
        zelvtest::SeenBox seen;
        WindowHandle focus = NO_WINDOW, ok = NO_WINDOW;
        dlg.act = [&] {
            focus = headless::FocusedControl(about.GetSafeHwnd());
            ok = Item(about, IDOK);
            seen = m_person->Look(about.GetSafeHwnd(), dlg.GetSafeHwnd());
            m_person->PressKey(about.GetSafeHwnd(), c.key);
        };
        dlg.PostMessage(WM_PROBE_ACT);
        EXPECT_EQ(about.DoModal(), c.result);
        EXPECT_EQ(focus, ok);
        EXPECT_EQ(seen.caption, "About Zelvane");
        EXPECT_EQ(seen.owner, dlg.GetSafeHwnd());
        EXPECT_TRUE(seen.centredOverOwner);
    }
    EXPECT_TRUE(dlg.IsWindowEnabled());
}

TEST_P(UiContract, AnAddressTypesOnIntoTheNextPartBackWithBackspaceAndTakesAPastedAddress) {
    ProbeDialog dlg;
    Open(dlg);
    auto& dns = *static_cast<CIPAddressCtrl*>(dlg.GetDlgItem(IDC_PRIMARY_DNS));
    struct Case {
        const char* keys;
        const char* text;
        const char* shown;
    };
    // On after three digits or a '.'; Backspace in an empty part goes back
    // into the one before (the caret at its end).
    const Case cases[] = {{"1921681", "192.168.1.0", "192.168.1."},
                          {"26.34", "26.34.0.0", "26.34.."},
                          {"192168172", "192.167.2.0", "192.167.2."},
                          {"10.0.0.1", "10.0.0.1", "10.0.0.1"}};
    for (const Case& c : cases) {
        dns.ClearAddress();
        m_person->Type(dns.GetSafeHwnd(), c.keys);
        ASSERT_TRUE(PumpUntil([&] { return dns.GetWindowText() == c.text; })) << c.keys << ": " << dns.GetWindowText();
        EXPECT_EQ(Joined(headless::DrawnTexts(dns.GetSafeHwnd())), c.shown) << c.keys;
    }
    dns.ClearAddress();
    m_person->Paste(dns.GetSafeHwnd(), "172.16.5.9");
    ASSERT_TRUE(PumpUntil([&] { return dns.GetWindowText() == "172.16.5.9"; })) << dns.GetWindowText();
    EXPECT_EQ(Joined(headless::DrawnTexts(dns.GetSafeHwnd())), "172.16.5.9");
    // The whole address is one tab stop.
    m_person->PressKey(dlg.GetSafeHwnd(), Key::Tab);
    ASSERT_TRUE(
        PumpUntil([&] { return headless::FocusedControl(dlg.GetSafeHwnd()) == Item(dlg, IDC_SECONDARY_DNS_CHECK); }));
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

// '&' and '@' (which the toolkit would read as a mnemonic and as the start of
// a symbol) are shown as written in labels, group boxes and message boxes; '@'
// in buttons and check boxes too (which read '&' as a mnemonic).
TEST_P(UiContract, TextsShowAmpersandAndAtAsWritten) {
    ProbeDialog dlg;
    Open(dlg);
    CDialog about(IDD_ABOUTBOX, &dlg);
    ASSERT_TRUE(about.Create());
    about.ShowWindow(SW_SHOW);
    struct Case {
        CWnd* control;
        const char* text;
    };
    // A label drawn literally (SS_NOPREFIX) and one that is not so marked.
    const Case cases[] = {{about.GetDlgItem(IDC_COPYRIGHT), "Copyright R&D @Home Labs"},
                          {about.GetDlgItem(IDC_PRODUCT_NAME), "@Home R&D"},
                          {dlg.GetDlgItem(IDC_SELECT_DEVICE_LABEL), "R&D @Lab"},
                          {dlg.GetDlgItem(IDC_OVERRIDE_GROUP), "R&D @Home"},
                          {dlg.GetDlgItem(IDC_PRIMARY_DNS_CHECK), "DNS @Home"},
                          {dlg.GetDlgItem(IDC_CONNECT), "@Home"}};
    for (const Case& c : cases) c.control->SetWindowText(c.text);
    PumpUntil([] { return true; });
    for (const Case& c : cases) EXPECT_EQ(Joined(headless::DrawnTexts(c.control->GetSafeHwnd())), c.text);

    m_app.m_pMainWnd = &dlg;
    m_person->AnswerMessageBoxes({dlg.GetSafeHwnd(), about.GetSafeHwnd()});
    const std::string text = "R&D Modem @Home 5G was removed.";
    std::string shown = "(not up)";
    dlg.act = [&] { shown = Joined(headless::MessageBoxTexts()); };
    dlg.PostMessage(WM_PROBE_ACT);
    EXPECT_EQ(AppMessageBox(text, MB_OK), IDOK);
    m_app.m_pMainWnd = nullptr;
    EXPECT_EQ(shown, text);
}

// ---- The desktop session's end (SIGTERM while a SessionEndWatch lives) ----

// A box up when the session ends is ended as its OK button ends it, and no box
// shown after that waits: its text goes to standard error and the debugger
// output. The window it was over ends as a close ends it.
TEST_P(UiContract, TheSessionsEndEndsTheBoxThatIsUpAndNoLaterBoxWaits) {
    ProbeDialog dlg;
    Open(dlg);
    m_app.m_pMainWnd = &dlg;
    // Nobody answers: the box stays up until something ends it.
    headless::SetMessageBoxHandler([](const headless::MessageBoxRecord&) { return headless::NOT_ANSWERED; });
    detail::SessionEndWatch watch;
    std::string upWhenEnded = "(no box up)";
    dlg.act = [&] {
        upWhenEnded = Joined(headless::MessageBoxTexts());
        ::kill(::getpid(), SIGTERM);
    };
    dlg.PostMessage(WM_PROBE_ACT);
    platform::DebugCapture debug;
    ::testing::internal::CaptureStderr();
    const int first = AppMessageBox("The device was removed.", MB_OK);
    const int second = AppMessageBox("The settings could not be saved.\n\nNo room.", MB_OK);
    const std::string told = ::testing::internal::GetCapturedStderr();
    m_app.m_pMainWnd = nullptr;
    EXPECT_EQ(upWhenEnded, "The device was removed.");
    EXPECT_EQ(first, IDOK);
    EXPECT_EQ(second, IDOK);
    EXPECT_TRUE(SessionEnding());
    ASSERT_EQ(headless::MessageBoxes().size(), 1u) << "a box was shown during the session's end";
    EXPECT_EQ(told, "Zelvane: The settings could not be saved.\n\nNo room.\n");
    const std::vector<std::string> lines = debug.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "MessageBox: not shown, the session ends: Zelvane: The settings could not be saved.\n\nNo "
                        "room.\n"),
              lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(PumpUntil([&] { return !dlg.HasWindow(); })) << "the window did not end";
}

// A dialog whose own code opens a box nobody answers; the box's loop runs the
// message that ends the session. Counts its WM_DESTROY and whether its control
// was still there once the box had returned.
class BoxInItsOwnCode : public CDialog {
public:
    enum class Where { InitDialog, Destroy };
    explicit BoxInItsOwnCode(Where where) : CDialog(IDD_CONNECTION), m_where(where) {}
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        if (m_where == Where::InitDialog)
            BoxThenControl();
        else
            PostMessage(WM_PROBE_END);
        return true;
    }
    LResult WindowProc(uint32_t message, WParam wParam, LParam lParam) override {
        switch (message) {
            case WM_DESTROY:
                ++destroys;
                if (m_where == Where::Destroy) BoxThenControl();
                break;
            case WM_PROBE_ACT:
                // The session's end reaches the window inside the box's loop.
                ::kill(::getpid(), SIGTERM);
                SendMessage(WM_ENDSESSION, 1, 0);
                return 0;
            case WM_PROBE_END:
                EndDialog(IDOK);
                return 0;
            default:
                break;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    static constexpr uint32_t WM_PROBE_END = WM_USER + 8;
    int destroys = 0;
    bool controlAfterBox = false;

private:
    void BoxThenControl() {
        PostMessage(WM_PROBE_ACT);
        MessageBox("The stored password could not be read.", "Zelvane");
        CWnd* apn = GetDlgItem(IDC_APN_NAME_EDIT);
        controlAfterBox = apn != nullptr;
        if (apn != nullptr) apn->SetWindowText("still here");
    }
    Where m_where;
};

// No window is destroyed under its own code: a session's end during a box that
// the dialog's initialisation or its WM_DESTROY opened lets that code finish
// with its controls, and the dialog ends once.
TEST_P(UiContract, TheSessionsEndDuringABoxOfAWindowsOwnCodeLetsItFinishAndEndsTheWindowOnce) {
    headless::SetMessageBoxHandler([](const headless::MessageBoxRecord&) { return headless::NOT_ANSWERED; });
    using Where = BoxInItsOwnCode::Where;
    for (const Where where : {Where::InitDialog, Where::Destroy}) {
        SCOPED_TRACE(where == Where::InitDialog ? "in OnInitDialog" : "in WM_DESTROY");
        detail::SessionEndWatch watch;
        BoxInItsOwnCode dlg(where);
        dlg.DoModal();
        EXPECT_TRUE(dlg.controlAfterBox) << "the dialog was destroyed under its own code";
        EXPECT_EQ(dlg.destroys, 1);
        EXPECT_FALSE(dlg.HasWindow());
        EXPECT_EQ(headless::MessageBoxes().size(), 1u);
        headless::ClearMessageBoxes();
    }
}

// Every label of the resource script's dialogs, and the texts the program puts
// into them, drawn by the FLTK backend: each on one line within its control.
TEST(FltkDialogs, EveryLabelFitsItsControl) {
    const std::string why = UseFltk();
    if (!why.empty()) GTEST_SKIP() << why;
    CWinApp app("Zelvane");
    size_t checked = 0;
    auto check = [&](CWnd& control, const std::string& where) {
        const headless::PixelBox box = headless::PlaceInTopLevel(control.GetSafeHwnd());
        const std::vector<headless::DrawnText> runs = headless::DrawnTexts(control.GetSafeHwnd());
        for (const headless::DrawnText& r : runs) {
            ++checked;
            EXPECT_TRUE(r.left >= 0 && r.right <= box.width && r.top >= 0 && r.bottom <= box.height)
                << where << ": \"" << r.text << "\" drawn at " << r.left << ".." << r.right << " x " << r.top << ".."
                << r.bottom << " in " << box.width << " x " << box.height;
            EXPECT_EQ(r.top, runs.front().top) << where << ": \"" << r.text << "\" wraps";
        }
    };
    auto checkAll = [&](CWnd& dialog, int templateId) {
        const DialogTemplate* t = FindDialogTemplate(templateId);
        ASSERT_NE(t, nullptr);
        for (const ControlTemplate& c : t->Controls()) {
            CWnd* control = nullptr;
            if (c.id != IDC_STATIC) control = dialog.GetDlgItem(c.id);
            if (control == nullptr) continue;
            check(*control, "dialog " + std::to_string(templateId) + " control " + std::to_string(c.id));
        }
    };
    for (int id : DialogTemplateIds()) {
        CDialog dialog(id);
        ASSERT_TRUE(dialog.Create());
        dialog.ShowWindow(SW_SHOW);
        PumpUntil([] { return true; });
        checkAll(dialog, id);
    }

    // The texts the pages show at run time, in the sheet the program makes.
    CPropertyPage connection(IDD_CONNECTION), sim(IDD_SIM);
    CPropertySheet sheet("Zelvane");
    sheet.AddPage(&connection);
    sheet.AddPage(&sim);
    ASSERT_TRUE(sheet.Create());
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    PumpUntil([] { return true; });
    for (int id : {IDOK, IDCANCEL}) check(*sheet.GetDlgItem(id), "sheet button " + std::to_string(id));
    CWnd& registration = *connection.GetDlgItem(IDC_REGISTRATION_STATE);
    for (const char* text : RegistrationStateNames) {
        registration.SetWindowText(text);
        check(registration, text);
    }
    CWnd& radio = *connection.GetDlgItem(IDC_RADIO_INTERFACE);
    for (const char* text : RadioInterfaceNames) {
        radio.SetWindowText(text);
        check(radio, text);
    }
    auto& devices = *static_cast<CComboBox*>(connection.GetDlgItem(IDC_DEVICE_COMBO));
    devices.SetCurSel(devices.AddString(NO_DEVICE_DETECTED));
    check(devices, NO_DEVICE_DETECTED);
    CWnd& status = *sim.GetDlgItem(IDC_PIN1_STATUS);
    for (const char* text : PinStatusNames) {
        status.SetWindowText(std::string("Status: ") + text);
        check(status, text);
    }
    sim.GetDlgItem(IDC_FIELD1_LABEL)->SetWindowText("Protection:");
    check(*sim.GetDlgItem(IDC_FIELD1_LABEL), "Protection:");
    EXPECT_GT(checked, 60u);
}

INSTANTIATE_TEST_SUITE_P(Headless, UiContract, ::testing::Values(BackendKind::Headless));
INSTANTIATE_TEST_SUITE_P(Fltk, UiContract, ::testing::Values(BackendKind::Fltk));

}  // namespace
