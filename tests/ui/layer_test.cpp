// SPDX-License-Identifier: MIT
// The window layer's semantics, through the headless backend and the program's
// own dialog templates.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "desktop/resource.h"
#include "platform/debug/debugoutput.h"
#include "platform/module/modulepath.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/headless.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/winapp.h"
#include "platform/version/versioninfo.h"

using namespace platform::ui;

namespace {

constexpr uint32_t WM_TEST_POST = 0x3FF;

// Fixture shared by every test: each test runs against the headless backend with an empty record
// of message boxes and its own application object.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Selection must succeed before any window is made; ASSERT stops the test here otherwise.
        ASSERT_TRUE(SelectBackend(BackendKind::Headless));
        headless::ClearMessageBoxes();
    }
    void TearDown() override {
        // Handlers are reset before pumping because test lambdas capture locals that no longer
        // live once the test body has ended; posts still queued are then drained so they cannot
        // reach the next test.
        headless::SetIdleHandler({});
        headless::SetMessageBoxHandler({});
        PumpMessages();
    }
    // The name "test_ui" is what later checks see as the default message box caption and inside
    // the profile key path.
    CWinApp m_app{"test_ui"};
};

// A page whose map records what it is sent.
class RecordingPage : public CPropertyPage {
public:
    // Clearing the page flags keeps PSP_HASHELP off, so a sheet holding this page shows no Help
    // button. Each handler appends a fixed string to log, so a test can compare exactly which
    // handlers ran and how often.
    explicit RecordingPage(int id = IDD_CONNECTION) : CPropertyPage(id) { m_psp.flags = 0; }
    std::vector<std::string> log;

    void OnConnect() { log.push_back("connect clicked"); }
    void OnDeviceClicked() { log.push_back("device clicked"); }
    void OnDeviceSelEndOk() { log.push_back("device selendok"); }
    void OnApnCheck() { log.push_back("apn clicked"); }
    // Returns 7 so the test can tell that a mapped handler's result becomes the SendMessage
    // result.
    LResult OnPost(WParam w, LParam l) {
        log.push_back("post " + std::to_string(w) + " " + std::to_string(l));
        return 7;
    }
    // The map chains to CPropertyPage's map, and entries match on both control id and notification
    // code, so IDC_DEVICE_COMBO has distinct handlers for BN_CLICKED and CBN_SELENDOK. The map is
    // a function-local static, so every call returns the same object.
    const MessageMap* GetMessageMap() const override {
        static const MessageMap messages{CPropertyPage::GetMessageMap(),
                                         {
                                             map::BnClicked(IDC_CONNECT, &RecordingPage::OnConnect),
                                             map::BnClicked(IDC_DEVICE_COMBO, &RecordingPage::OnDeviceClicked),
                                             map::CbnSelEndOk(IDC_DEVICE_COMBO, &RecordingPage::OnDeviceSelEndOk),
                                             map::BnClicked(IDC_APN_NAME_CHECK, &RecordingPage::OnApnCheck),
                                             map::Message(WM_TEST_POST, &RecordingPage::OnPost),
                                         }};
        return &messages;
    }
};

// Overrides one entry of its base's map; the others still reach the base.
class DerivedPage : public RecordingPage {
public:
    void OnConnectDerived() { log.push_back("derived connect"); }
    // This map's IDC_CONNECT entry is found before the base's, so a Connect click logs only
    // "derived connect"; every other message falls through to RecordingPage's map.
    const MessageMap* GetMessageMap() const override {
        static const MessageMap messages{RecordingPage::GetMessageMap(),
                                         {map::BnClicked(IDC_CONNECT, &DerivedPage::OnConnectDerived)}};
        return &messages;
    }
};

// Sheet with two pages built from the program's templates; it logs system commands, close, destroy
// and power events into events so tests can check their order.
class TestSheet : public CPropertySheet {
public:
    TestSheet() : CPropertySheet("Test Sheet") {
        // No Apply button, so the sheet shows only OK and Cancel.
        m_psh.flags = PSH_NOAPPLYNOW;
        // Pages are added in order, so connection is tab 0 and sim is tab 1.
        AddPage(&connection);
        AddPage(&sim);
    }
    DerivedPage connection;
    RecordingPage sim{IDD_SIM};
    std::vector<std::string> events;

    void OnSysCommand(uint32_t id, LParam l) {
        events.push_back("syscommand " + std::to_string(id));
        // The low four bits are masked off before comparing, so the 0x10 item appended in
        // OnInitDialog opens the About box modally, nested inside whatever modal run holds the
        // sheet. "about ended" is logged only once that inner run returns. Every command, About
        // included, then goes to the base, so minimise and close keep working.
        if ((id & 0xFFF0) == 0x10) {
            CDialog about(IDD_ABOUTBOX);
            about.DoModal();
            events.push_back("about ended");
        }
        CPropertySheet::OnSysCommand(id, l);
    }
    void OnClose() {
        events.push_back("close");
        // The event is logged before the base handler ends the sheet, so the order "close",
        // "destroy" is visible.
        CPropertySheet::OnClose();
    }
    void OnDestroy() {
        events.push_back("destroy");
        CPropertySheet::OnDestroy();
    }
    // Returns 0 for each event; the test checks that this value comes back from SendMessage.
    uint32_t OnPowerBroadcast(uint32_t event, LParam) {
        events.push_back("power " + std::to_string(event));
        return 0;
    }
    bool OnInitDialog() override {
        // Base initialisation runs first, because it builds the system menu that is appended to
        // below.
        CPropertySheet::OnInitDialog();
        CMenu* menu = GetSystemMenu(false);
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, 0x10, "&About Test...");
        return true;
    }
    const MessageMap* GetMessageMap() const override {
        static const MessageMap messages{CPropertySheet::GetMessageMap(),
                                         {
                                             map::SysCommand(&TestSheet::OnSysCommand),
                                             map::Close(&TestSheet::OnClose),
                                             map::Destroy(&TestSheet::OnDestroy),
                                             map::PowerBroadcast(&TestSheet::OnPowerBroadcast),
                                         }};
        return &messages;
    }
};

// Returns NO_WINDOW when the dialog has no control with that id, so a headless call on a missing
// control fails instead of dereferencing null.
WindowHandle Item(CWnd& parent, int id) {
    CWnd* w = parent.GetDlgItem(id);
    return w != nullptr ? w->GetSafeHwnd() : NO_WINDOW;
}

}  // namespace

// Sends commands straight to the page, then drives the same controls through the headless input
// calls, and checks in each case which handler ran.
TEST_F(UiTest, MessageMapsRouteByMessageIdAndNotificationCode) {
    TestSheet sheet;
    ASSERT_TRUE(sheet.Create());
    DerivedPage& page = sheet.connection;
    ASSERT_TRUE(page.HasWindow());
    // The cast relies on the template making IDC_DEVICE_COMBO a combo box, as the resource-script
    // test shows.
    auto* devices = static_cast<CComboBox*>(page.GetDlgItem(IDC_DEVICE_COMBO));
    // Gives SelectItem at index 0 something to select further down.
    devices->AddString("modem");
    page.GetDlgItem(IDC_CONNECT)->EnableWindow(true);

    // Each row sends one message and names the single log line expected, or none, plus the result.
    // The third row sends BN_CLICKED with the combo's id and must reach OnDeviceClicked, not
    // OnDeviceSelEndOk, which shows that routing uses the code as well as the id.
    const struct {
        uint32_t message;
        WParam wParam;
        LParam lParam;
        const char* logged;  // nullptr: nothing handles it
        LResult result;
    } cases[] = {
        {WM_COMMAND, MakeWParam(IDC_CONNECT, BN_CLICKED), 0, "derived connect", 0},
        {WM_COMMAND, MakeWParam(IDC_DEVICE_COMBO, CBN_SELENDOK), 0, "device selendok", 0},
        {WM_COMMAND, MakeWParam(IDC_DEVICE_COMBO, BN_CLICKED), 0, "device clicked", 0},
        {WM_COMMAND, MakeWParam(IDC_APN_NAME_CHECK, BN_CLICKED), 0, "apn clicked", 0},
        {WM_COMMAND, MakeWParam(IDC_APN_NAME_CHECK, CBN_SELENDOK), 0, nullptr, 0},
        {WM_COMMAND, MakeWParam(IDC_AUTO_CONNECT, BN_CLICKED), 0, nullptr, 0},
        {WM_TEST_POST, 3, -4, "post 3 -4", 7},
        {WM_TEST_POST + 1, 3, -4, nullptr, 0},
    };
    // log is cleared for each row so each expectation covers only that message; the message and
    // wParam are streamed out to identify a failing row.
    for (const auto& c : cases) {
        page.log.clear();
        LResult r = page.SendMessage(c.message, c.wParam, c.lParam);
        std::vector<std::string> expected;
        if (c.logged != nullptr) expected.push_back(c.logged);
        EXPECT_EQ(page.log, expected) << c.message << " " << c.wParam;
        EXPECT_EQ(r, c.result) << c.message << " " << c.wParam;
    }

    // What a person does becomes the same messages.
    page.log.clear();
    // Selecting an item sends CBN_SELENDOK and a click sends BN_CLICKED, so both reach the
    // handlers the sent messages reached, in the order performed. The selection also sets the
    // combo's text.
    EXPECT_TRUE(headless::SelectItem(devices->GetSafeHwnd(), 0));
    EXPECT_TRUE(headless::Click(Item(page, IDC_CONNECT)));
    EXPECT_EQ(page.log, (std::vector<std::string>{"device selendok", "derived connect"}));
    EXPECT_EQ(devices->GetWindowText(), "modem");

    // A disabled control cannot be clicked by a person.
    page.log.clear();
    page.GetDlgItem(IDC_CONNECT)->EnableWindow(false);
    // While the button is disabled, Click returns false and nothing is sent.
    EXPECT_FALSE(headless::Click(Item(page, IDC_CONNECT)));
    EXPECT_TRUE(page.log.empty());
    // DestroyWindow does not pass through close, so only "destroy" is recorded.
    sheet.DestroyWindow();
    EXPECT_EQ(sheet.events, (std::vector<std::string>{"destroy"}));
}

// Four threads each post 300 messages, carrying the thread index in wParam and a sequence number
// in lParam. The receiver checks that each thread's order holds and that every handler runs on the
// thread that created the dialog.
TEST_F(UiTest, PostsFromOtherThreadsArriveInOrderOnTheWindowThread) {
    constexpr int THREADS = 4;
    constexpr int EACH = 300;
    struct Receiver : CDialog {
        Receiver() : CDialog(IDD_ABOUTBOX) {}
        // Captured at construction on the test thread, which also runs DoModal, so it names the
        // window's thread.
        std::thread::id owner = std::this_thread::get_id();
        // next[t] is the sequence number expected from thread t; with four threads it starts as
        // {0,0,0,0}.
        std::vector<int> next = std::vector<int>(THREADS, 0);
        int received = 0;
        bool inOrder = true, onOwner = true;
        std::vector<std::thread> posters;
        LResult OnPost(WParam thread, LParam seq) {
            onOwner &= std::this_thread::get_id() == owner;
            // A post that arrives out of turn clears inOrder. For example, if thread 2's seq 5
            // arrives while next[2] is 4, the check fails and next[2] moves on to 6.
            inOrder &= next[thread] == seq;
            next[thread] = static_cast<int>(seq) + 1;
            // The 1200th message ends the modal run with IDOK, so DoModal cannot return before
            // every post has been handled.
            if (++received == THREADS * EACH) EndDialog(IDOK);
            return 0;
        }
        bool OnInitDialog() override {
            CDialog::OnInitDialog();
            // Threads start here, after the window exists, so their first post already has a
            // target; the lambdas capture only the handle and the index, not this.
            WindowHandle self = GetSafeHwnd();
            for (int t = 0; t < THREADS; ++t)
                posters.emplace_back([self, t] {
                    // Posts go out back to back without waiting for handling; a failed ASSERT_TRUE
                    // inside the lambda leaves only that thread's loop.
                    for (int i = 0; i < EACH; ++i)
                        ASSERT_TRUE(platform::ui::PostMessage(self, WM_TEST_POST, static_cast<WParam>(t), i));
                });
            return true;
        }
        const MessageMap* GetMessageMap() const override {
            static const MessageMap messages{CDialog::GetMessageMap(), {map::Message(WM_TEST_POST, &Receiver::OnPost)}};
            return &messages;
        }
    } receiver;
    EXPECT_EQ(receiver.DoModal(), IDOK);
    // The threads are joined after DoModal, since they may still be returning from their last post
    // when the final message is handled; destroying a joinable std::thread would terminate the
    // program.
    for (auto& t : receiver.posters) t.join();
    EXPECT_EQ(receiver.received, THREADS * EACH);
    EXPECT_TRUE(receiver.inOrder);
    EXPECT_TRUE(receiver.onOwner);
    EXPECT_FALSE(receiver.HasWindow());
    // The window is gone: posts to it fail, from any thread.
    WindowHandle gone = receiver.GetSafeHwnd();
    // Posting to the destroyed window fails on the owning thread, and posting from another thread
    // to a handle the backend never made fails too.
    EXPECT_FALSE(PostMessage(gone, WM_TEST_POST, 0, 0));
    bool posted = true;
    // The thread is joined before posted is read, so its write is complete.
    std::thread([&] { posted = PostMessage(HandleFromLParam(0x12345), WM_TEST_POST, 0, 0); }).join();
    EXPECT_FALSE(posted);
}

TEST_F(UiTest, PostsForAWindowDestroyedBeforeTheyRunAreDropped) {
    RecordingPage page;
    TestSheet sheet;
    ASSERT_TRUE(sheet.Create());
    // The handle of the connection page, a child of the sheet.
    WindowHandle h = sheet.connection.GetSafeHwnd();
    ASSERT_TRUE(PostMessage(h, WM_TEST_POST, 1, 1));
    // Destroying the sheet destroys its pages while the post is still queued.
    sheet.DestroyWindow();
    // The pump still takes the one queued message and counts it, but does not dispatch it, so the
    // page's log stays empty.
    EXPECT_EQ(PumpMessages(), 1u);
    EXPECT_TRUE(sheet.connection.log.empty());
}

// The idle handler is a small state machine driven by step: each call does one action. It is
// re-entered from the nested About run, which is why step is advanced before acting.
TEST_F(UiTest, ModalRunsNestAndMessageBoxesRunInsideThem) {
    TestSheet sheet;
    int step = 0;
    std::vector<std::string> seen;
    // The record's depth is the modal depth at which the box was asked for, while ModalDepth
    // inside the handler also counts the box's own run, giving "box depth 2 inside 3".
    headless::SetMessageBoxHandler([&](const headless::MessageBoxRecord& box) {
        seen.push_back("box depth " + std::to_string(box.depth) + " inside " + std::to_string(headless::ModalDepth()));
        return IDOK;
    });
    headless::SetIdleHandler([&] {
        // Read on every call; in step 1 it is the About box, the innermost modal run at that
        // point.
        WindowHandle active = headless::ActiveModalWindow();
        switch (step) {
            case 0:
                ++step;
                seen.push_back("sheet depth " + std::to_string(headless::ModalDepth()));
                // Runs the About box modally inside this call.
                EXPECT_TRUE(headless::ChooseSystemMenuItem(sheet.GetSafeHwnd(), 0x10));
                seen.push_back("back in sheet, usable " + std::to_string(headless::IsUsable(sheet.GetSafeHwnd())));
                return true;
            case 1: {
                ++step;
                // While the About box runs, the sheet is not usable, reported as 0.
                seen.push_back("about depth " + std::to_string(headless::ModalDepth()) + ", sheet usable " +
                               std::to_string(headless::IsUsable(sheet.GetSafeHwnd())));
                // The box runs one level deeper and is answered IDOK by the handler above; its
                // caption comes from the application name.
                EXPECT_EQ(AppMessageBox("inner"), IDOK);
                CWnd* ok = WindowFromHandle(active)->GetDlgItem(IDOK);
                // Clicking OK ends the About box and unwinds back into step 0's
                // ChooseSystemMenuItem call.
                EXPECT_TRUE(headless::Click(ok->GetSafeHwnd()));
                return true;
            }
            case 2:
                ++step;
                // The close box produces system command 61536 and then close, which ends the sheet
                // with IDCANCEL; a further idle call would reach default and fail.
                EXPECT_TRUE(headless::ClickCloseBox(sheet.GetSafeHwnd()));
                return true;
            default:
                ADD_FAILURE() << "the sheet did not end";
                return false;
        }
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<std::string>{"sheet depth 1", "about depth 2, sheet usable 0", "box depth 2 inside 3",
                                              "back in sheet, usable 1"}));
    // The About command logs 16 first, then "about ended" once the nested run has returned.
    EXPECT_EQ(sheet.events,
              (std::vector<std::string>{"syscommand 16", "about ended", "syscommand 61536", "close", "destroy"}));
    auto boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "test_ui");
    EXPECT_EQ(boxes[0].text, "inner");
    EXPECT_EQ(boxes[0].type, MB_OK);
    // Once DoModal returns, both the sheet and its pages are gone.
    EXPECT_FALSE(sheet.HasWindow());
    EXPECT_FALSE(sheet.connection.HasWindow());
}

// The Cancel button (way 0), Escape (way 1) and Alt+F4 (way 2) all end the sheet with IDCANCEL.
// Only Alt+F4 passes through system command 61536 and close; the other two only destroy.
TEST_F(UiTest, TheCloseButtonAndEscapeEndTheSheetWithoutWmClose) {
    for (int way = 0; way < 3; ++way) {
        TestSheet sheet;
        // Each iteration replaces the handler with one that captures this iteration's sheet;
        // TearDown resets the last one.
        headless::SetIdleHandler([&] {
            WindowHandle h = sheet.GetSafeHwnd();
            // The handle and the Cancel item are looked up on each call, since the sheet's window
            // exists only while DoModal runs.
            bool done = way == 0   ? headless::Click(Item(sheet, IDCANCEL))
                        : way == 1 ? headless::PressEscape(h)
                                   : headless::PressAltF4(h);
            EXPECT_TRUE(done);
            return true;
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        std::vector<std::string> expected{"destroy"};
        if (way == 2) expected = {"syscommand 61536", "close", "destroy"};
        EXPECT_EQ(sheet.events, expected) << way;
    }
}

TEST_F(UiTest, MessageBoxesAreAnsweredByTheTestAndRefuseTypesNotOffered) {
    // Every box offered is answered IDCANCEL, and MessageBox returns that answer as is.
    headless::SetMessageBoxHandler([](const headless::MessageBoxRecord&) { return IDCANCEL; });
    CDialog about(IDD_ABOUTBOX);
    ASSERT_TRUE(about.Create());
    EXPECT_EQ(about.MessageBox("Error: Unknown device message received.", "Zelvane"), IDCANCEL);
    // With no caption given, the application's name is used, as boxes[1] confirms.
    EXPECT_EQ(about.MessageBox("no title"), IDCANCEL);
    // Debug output is captured from here on, so only the refusal below is seen.
    platform::DebugCapture debug;
    // Type 1 is refused: MessageBox returns 0, writes one debug line and records no box, which is
    // why only two boxes are listed.
    EXPECT_EQ(about.MessageBox("two buttons", "x", 0x1), 0);
    EXPECT_EQ(debug.Lines(), (std::vector<std::string>{"MessageBox: unsupported type 1; only MB_OK is offered\n"}));
    auto boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Zelvane");
    EXPECT_EQ(boxes[0].text, "Error: Unknown device message received.");
    // The owner is the window whose MessageBox was called.
    EXPECT_EQ(boxes[0].owner, about.GetSafeHwnd());
    EXPECT_EQ(boxes[1].caption, "test_ui");  // the application's name
}

TEST_F(UiTest, TheSheetShowsItsPagesAsTabsAndCreatesEachAtItsFirstActivation) {
    TestSheet sheet;
    ASSERT_TRUE(sheet.Create());
    // Only the first page is created with the sheet; the SIM page gets its window when it is first
    // made active.
    EXPECT_TRUE(sheet.connection.HasWindow());
    EXPECT_FALSE(sheet.sim.HasWindow());
    EXPECT_TRUE(sheet.SetActivePage(&sheet.sim));
    EXPECT_TRUE(sheet.sim.HasWindow());
    // Clicking tab 0 makes the connection page active again and shows it; the SIM page is hidden
    // but keeps its window.
    EXPECT_TRUE(headless::ClickTab(sheet.GetSafeHwnd(), 0));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE(headless::IsShown(sheet.connection.GetSafeHwnd()));
    EXPECT_FALSE(headless::IsShown(sheet.sim.GetSafeHwnd()));
    sheet.GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
    sheet.GetDlgItem(IDCANCEL)->SetWindowText("Close");
    std::string tree = headless::Describe(sheet.GetSafeHwnd());
    // Only the text up to the first line indented four spaces is compared. That covers the sheet,
    // its tab control, its buttons and the active page's own line, without the page's controls.
    // ">" marks the selected tab.
    EXPECT_EQ(tree.substr(0, tree.find("\n    ")),
              "sheet 0 \"Test Sheet\"\n"
              "  tabs 12320 \"\" [>Connection|SIM]\n"
              "  button 1 \"OK\" hidden\n"
              "  button 2 \"Close\"\n"
              "  page 129 \"Connection\"");

    // Help and Apply appear when the flags ask for them; a page's help flag
    // brings the Help button too.
    const struct {
        uint32_t sheetFlags, pageFlags;
        bool apply, help;
    } cases[] = {{PSH_NOAPPLYNOW, 0, false, false},
                 {0, 0, true, false},
                 {PSH_NOAPPLYNOW | PSH_HASHELP, 0, false, true},
                 {PSH_NOAPPLYNOW, PSP_HASHELP, false, true}};
    // Each row builds a fresh one-page sheet. PSH_NOAPPLYNOW removes Apply, and PSH_HASHELP on the
    // sheet or PSP_HASHELP on the page adds Help.
    for (const auto& c : cases) {
        CPropertyPage page(IDD_SIM);
        page.m_psp.flags = c.pageFlags;
        CPropertySheet s("flags");
        s.m_psh.flags = c.sheetFlags;
        s.AddPage(&page);
        ASSERT_TRUE(s.Create());
        // A button's presence is tested by GetDlgItem returning non-null.
        EXPECT_EQ(s.GetDlgItem(ID_APPLY_NOW) != nullptr, c.apply) << c.sheetFlags << " " << c.pageFlags;
        EXPECT_EQ(s.GetDlgItem(IDHELP) != nullptr, c.help) << c.sheetFlags << " " << c.pageFlags;
    }
}

TEST_F(UiTest, SystemMenuPowerEventsAndShowCommandsReachTheWindow) {
    TestSheet sheet;
    ASSERT_TRUE(sheet.Create());
    WindowHandle h = sheet.GetSafeHwnd();
    std::vector<std::string> items;
    // Separators show as "-". The first three entries come from the sheet itself; the last two
    // were appended in TestSheet::OnInitDialog.
    for (const MenuItem& i : sheet.GetSystemMenu(false)->Items()) items.push_back(i.separator ? "-" : i.text);
    EXPECT_EQ(items, (std::vector<std::string>{"Mi&nimize", "-", "&Close\tAlt+F4", "-", "&About Test..."}));

    // Both events return 0 from OnPowerBroadcast and are logged as "power 4" and "power 18".
    EXPECT_EQ(sheet.SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0), 0);
    EXPECT_EQ(sheet.SendMessage(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0), 0);
    // The posted minimise waits in the queue, so the sheet is not minimised until PumpMessages
    // dispatches it.
    ASSERT_TRUE(sheet.PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0));
    EXPECT_FALSE(sheet.IsIconic());
    PumpMessages();
    EXPECT_TRUE(sheet.IsIconic());
    // Minimising also hides the active page.
    EXPECT_FALSE(headless::IsShown(sheet.connection.GetSafeHwnd()));
    // Choosing Minimize again while minimised still succeeds and logs a second 61472, the value
    // logged for SC_MINIMIZE.
    EXPECT_TRUE(headless::ChooseSystemMenuItem(h, SC_MINIMIZE));
    sheet.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(sheet.IsIconic());
    // An id not in the menu is refused and logs nothing.
    EXPECT_FALSE(headless::ChooseSystemMenuItem(h, 0x20));  // no such item
    EXPECT_EQ(sheet.events, (std::vector<std::string>{"power 4", "power 18", "syscommand 61472", "syscommand 61472"}));

    IconHandle icon = m_app.LoadIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    // Both the large and the small icon are set. IconShown reports the resource id the icon was
    // loaded from, and WM_QUERYDRAGICON returns the same handle.
    sheet.SetIcon(icon, true);
    sheet.SetIcon(icon, false);
    EXPECT_EQ(headless::IconShown(h), IDR_MAINFRAME);
    EXPECT_EQ(reinterpret_cast<IconHandle>(sheet.SendMessage(WM_QUERYDRAGICON)), icon);
}

TEST_F(UiTest, PaintingWhileMinimisedDrawsTheIconWhereTheHandlerSays) {
    struct Painter : CPropertySheet {
        CPropertyPage page{IDD_SIM};
        Painter() : CPropertySheet("paint") { AddPage(&page); }
        void OnPaint() {
            // When not minimised, the base paints and no icon is recorded.
            if (!IsIconic()) return CPropertySheet::OnPaint();
            PaintContext dc(*this);
            // The background is erased before the icon is drawn, while the paint context is open.
            SendMessage(WM_ICONERASEBKGND, 0, 0);
            Rect r;
            GetClientRect(r);
            IconHandle icon = LoadIconResource(IDR_MAINFRAME);
            // Centres the icon, rounding up. For example, a 300-pixel client width with a 32-pixel
            // icon gives (300 - 32 + 1) / 2 = 134.
            dc.DrawIcon((r.Width() - SystemMetric(SM_CXICON) + 1) / 2, (r.Height() - SystemMetric(SM_CYICON) + 1) / 2,
                        icon);
        }
        const MessageMap* GetMessageMap() const override {
            static const MessageMap messages{CPropertySheet::GetMessageMap(), {map::Paint(&Painter::OnPaint)}};
            return &messages;
        }
    } sheet;
    ASSERT_TRUE(sheet.Create());
    sheet.SendMessage(WM_PAINT);
    EXPECT_TRUE(headless::DrawnIcons(sheet.GetSafeHwnd()).empty());
    // Sent, not posted, so the sheet is minimised before the next paint without pumping.
    sheet.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    sheet.SendMessage(WM_PAINT);
    Rect r;
    sheet.GetClientRect(r);
    auto drawn = headless::DrawnIcons(sheet.GetSafeHwnd());
    ASSERT_EQ(drawn.size(), 1u);
    // The expectation uses 32 in place of the icon metrics, so it also requires SystemMetric to
    // give 32 for SM_CXICON and SM_CYICON.
    EXPECT_EQ(drawn[0].x, (r.Width() - 32 + 1) / 2);
    EXPECT_EQ(drawn[0].y, (r.Height() - 32 + 1) / 2);
    EXPECT_EQ(drawn[0].resourceId, IDR_MAINFRAME);
}

TEST_F(UiTest, TheWaitCursorShowsUntilEndedAndPagesMayChooseItPerControl) {
    struct CursorPage : CPropertyPage {
        CursorPage() : CPropertyPage(IDD_CONNECTION) {}
        bool busy = false;
        // While busy, every control except Connect, and the page itself, shows the wait cursor;
        // returning true marks the cursor as chosen, and otherwise the base picks it.
        bool OnSetCursor(CWnd* over, uint32_t hit, uint32_t message) {
            if (busy && (over == nullptr || over->GetDlgCtrlID() != IDC_CONNECT)) {
                SetCursor(Cursor::Wait);
                return true;
            }
            return CPropertyPage::OnSetCursor(over, hit, message);
        }
        const MessageMap* GetMessageMap() const override {
            static const MessageMap messages{CPropertyPage::GetMessageMap(),
                                             {map::SetCursor(&CursorPage::OnSetCursor)}};
            return &messages;
        }
    } page;
    CPropertySheet sheet("cursor");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create());
    WindowHandle button = Item(page, IDC_CONNECT), label = Item(page, IDC_SELECT_DEVICE_LABEL);
    EXPECT_EQ(headless::PointerOver(label), Cursor::Arrow);
    // While the wait cursor is on, the pointer shows it over any control, even the Connect button,
    // with the page's busy flag still false.
    sheet.BeginWaitCursor();
    EXPECT_EQ(CurrentCursor(), Cursor::Wait);
    EXPECT_EQ(headless::PointerOver(button), Cursor::Wait);
    sheet.EndWaitCursor();
    EXPECT_EQ(CurrentCursor(), Cursor::Arrow);
    // Begin and End keep a depth; an End at depth 0 leaves it at 0 and the cursor unchanged.
    sheet.EndWaitCursor();  // one End too many changes nothing
    EXPECT_EQ(WaitCursorDepth(), 0);
    page.busy = true;
    EXPECT_EQ(headless::PointerOver(label), Cursor::Wait);
    EXPECT_EQ(headless::PointerOver(page.GetSafeHwnd()), Cursor::Wait);
    // Only the Connect button falls through to the base handler and gets the arrow.
    EXPECT_EQ(headless::PointerOver(button), Cursor::Arrow);
}

TEST_F(UiTest, DataExchangeMovesValuesBothWays) {
    struct Page : CPropertyPage {
        Page() : CPropertyPage(IDD_CONNECTION) {}
        // Initial values that the first exchange writes into the controls when the page is
        // created.
        std::string apn = "internet", dns = "10.1.2.3", password = "pw";
        int apnCheck = BST_CHECKED, auth = 1;
        CButton connect;
        CEdit passwordEdit;
        bool OnInitDialog() override {
            auto* auths = static_cast<CComboBox*>(GetDlgItem(IDC_AUTH_PREF_COMBO));
            // The items are added before the base OnInitDialog, after which the combo already
            // selects index 1; that selection needs the list filled first.
            for (const char* a : {"PAP", "CHAP", "PAP and CHAP"}) auths->AddString(a);
            return CPropertyPage::OnInitDialog();
        }
        void DoDataExchange(CDataExchange* pDX) override {
            // DDX_Control binds the member object to the template's control, so GetDlgItem then
            // returns the member itself, as checked below.
            DDX_Control(pDX, IDC_CONNECT, connect);
            DDX_Control(pDX, IDC_PASSWORD_EDIT, passwordEdit);
            DDX_Text(pDX, IDC_APN_NAME_EDIT, apn);
            DDX_Check(pDX, IDC_APN_NAME_CHECK, apnCheck);
            DDX_CBIndex(pDX, IDC_AUTH_PREF_COMBO, auth);
            DDX_Text(pDX, IDC_PRIMARY_DNS, dns);
            // One function serves both directions; the direction comes from pDX, which is set by
            // UpdateData's argument.
            DDX_Text(pDX, IDC_PASSWORD_EDIT, password);
        }
    } page;
    CPropertySheet sheet("dx");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create());
    // Members to controls, at initialisation.
    EXPECT_EQ(page.GetDlgItem(IDC_APN_NAME_EDIT)->GetWindowText(), "internet");
    EXPECT_EQ(static_cast<CButton*>(page.GetDlgItem(IDC_APN_NAME_CHECK))->GetCheck(), BST_CHECKED);
    EXPECT_EQ(static_cast<CComboBox*>(page.GetDlgItem(IDC_AUTH_PREF_COMBO))->GetCurSel(), 1);
    EXPECT_EQ(page.GetDlgItem(IDC_PRIMARY_DNS)->GetWindowText(), "10.1.2.3");
    EXPECT_EQ(page.connect.GetSafeHwnd(), Item(page, IDC_CONNECT));
    EXPECT_EQ(page.GetDlgItem(IDC_CONNECT), &page.connect);
    // The password edit masks its contents with one asterisk per character, so "pw" shows as "**".
    EXPECT_TRUE(page.passwordEdit.IsPassword());
    EXPECT_EQ(headless::VisibleText(page.passwordEdit.GetSafeHwnd()), "**");

    // A person's input, then controls to members.
    for (int id : {IDC_APN_NAME_EDIT, IDC_PASSWORD_EDIT}) page.GetDlgItem(id)->EnableWindow(true);
    EXPECT_TRUE(headless::TypeText(Item(page, IDC_APN_NAME_EDIT), "apn.example"));
    EXPECT_TRUE(headless::TypeText(Item(page, IDC_PRIMARY_DNS), "192.168.1"));
    EXPECT_TRUE(headless::TypeText(Item(page, IDC_PASSWORD_EDIT), "s3cret!"));
    // The box started checked from apnCheck, so one click unchecks it.
    EXPECT_TRUE(headless::Click(Item(page, IDC_APN_NAME_CHECK)));
    EXPECT_TRUE(headless::SelectItem(Item(page, IDC_AUTH_PREF_COMBO), 2));
    // true moves values from the controls into the members.
    EXPECT_TRUE(page.UpdateData(true));
    EXPECT_EQ(page.apn, "apn.example");
    EXPECT_EQ(page.dns, "192.168.1.0");
    EXPECT_EQ(page.password, "s3cret!");
    EXPECT_EQ(headless::VisibleText(Item(page, IDC_PASSWORD_EDIT)), "*******");
    EXPECT_EQ(page.apnCheck, BST_UNCHECKED);
    EXPECT_EQ(page.auth, 2);
}

TEST_F(UiTest, DataExchangeWithAControlOfTheWrongKindFailsWithItsReason) {
    struct Page : CPropertyPage {
        Page() : CPropertyPage(IDD_SIM) {}
        int check = 0;
        int missing = 0;
        bool wrongKind = true;
        void DoDataExchange(CDataExchange* pDX) override {
            // During Create the first branch runs. IDC_PIN1_STATUS is a label, so the exchange
            // fails and logs why, yet Create still returns true. After the flag flips, the second
            // branch names an id the template lacks, and UpdateData returns false.
            if (wrongKind)
                DDX_Check(pDX, IDC_PIN1_STATUS, check);
            else
                DDX_CBIndex(pDX, 4711, missing);
        }
    } page;
    CPropertySheet sheet("dx");
    sheet.AddPage(&page);
    // Capture starts before Create so that the failure logged during the initial exchange is seen.
    platform::DebugCapture debug;
    ASSERT_TRUE(sheet.Create());
    page.wrongKind = false;
    EXPECT_FALSE(page.UpdateData(true));
    EXPECT_EQ(debug.Lines(), (std::vector<std::string>{
                                 "UpdateData: dialog 166: control 1218 is a label, not a check box\n",
                                 "UpdateData: dialog 166: the dialog has no control 4711\n",
                             }));
}

TEST_F(UiTest, ControlsKeepWhatAPersonSees) {
    TestSheet sheet;
    ASSERT_TRUE(sheet.Create());
    CPropertyPage& page = sheet.connection;
    CWnd* ip = page.GetDlgItem(IDC_IP_ADDRESS);
    // Each row is text set into the IP control and what it then shows. Fields above 255 clamp to
    // 255 and missing or empty fields become 0. A fifth field is dropped. Text with no number
    // counts as blank and shows 0.0.0.0.
    const struct {
        const char* set;
        const char* text;
        bool blank;
    } addresses[] = {
        {"", "0.0.0.0", true},      {"10.0.0.1", "10.0.0.1", false}, {"300.1.2.3", "255.1.2.3", false},
        {"1.2", "1.2.0.0", false},  {"a.b.c.d", "0.0.0.0", true},    {"1.2.3.4.5", "1.2.3.4", false},
        {"..7.", "0.0.7.0", false},
    };
    for (const auto& a : addresses) {
        ip->SetWindowText(a.set);
        EXPECT_EQ(ip->GetWindowText(), a.text) << a.set;
        EXPECT_EQ(static_cast<CIPAddressCtrl*>(ip)->IsBlank(), a.blank) << a.set;
    }

    auto* bar = static_cast<CProgressCtrl*>(page.GetDlgItem(IDC_SIGNAL_PROGRESS));
    bar->SetRange(0, 100);
    // Positions outside the range clamp to its ends: 153 reads back as 100 and -23 as 0.
    const int positions[][2] = {{0, 0}, {50, 50}, {100, 100}, {153, 100}, {-23, 0}};
    for (const auto& p : positions) {
        bar->SetPos(p[0]);
        EXPECT_EQ(bar->GetPos(), p[1]) << p[0];
    }

    auto* list = static_cast<CComboBox*>(page.GetDlgItem(IDC_DEVICE_COMBO));
    EXPECT_EQ(list->GetCurSel(), CB_ERR);
    list->AddString("A");
    list->AddString("B");
    // The search starts from the first item when given -1, and it is case-sensitive, so "b" is not
    // found.
    EXPECT_EQ(list->FindStringExact(-1, "B"), 1);
    EXPECT_EQ(list->FindStringExact(-1, "b"), CB_ERR);
    // An index past the end is refused, leaving no selection and empty text.
    EXPECT_EQ(list->SetCurSel(5), CB_ERR);
    EXPECT_EQ(list->GetWindowText(), "");
    list->SetCurSel(1);
    EXPECT_EQ(list->GetWindowText(), "B");
    // Clearing the items also clears the selection.
    list->ResetContent();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetCurSel(), CB_ERR);

    auto* box = static_cast<CButton*>(page.GetDlgItem(IDC_AUTO_CONNECT));
    // Each click toggles the check box.
    EXPECT_TRUE(headless::Click(box->GetSafeHwnd()));
    EXPECT_EQ(box->GetCheck(), BST_CHECKED);
    EXPECT_TRUE(headless::Click(box->GetSafeHwnd()));
    EXPECT_EQ(box->GetCheck(), BST_UNCHECKED);

    auto* state = static_cast<CStatic*>(page.GetDlgItem(IDC_DEVICE_STATE_ICON));
    // The state icon starts as the icon named in the template, and SetIcon replaces it.
    EXPECT_EQ(headless::IconShown(state->GetSafeHwnd()), IDI_NO_DEVICE);
    state->SetIcon(m_app.LoadIcon(IDI_DEVICE_ESTABLISHED));
    EXPECT_EQ(headless::IconShown(state->GetSafeHwnd()), IDI_DEVICE_ESTABLISHED);
    // The template hides the CS attached icon.
    EXPECT_FALSE(headless::IsShown(Item(page, IDC_CS_ATTACHED_ICON)));
    EXPECT_FALSE(headless::TypeText(Item(page, IDC_APN_NAME_EDIT), "x"));  // disabled in the template
}

TEST_F(UiTest, TheProfileKeepsValuesUnderTheRegistryKeyOfTheApplication) {
    auto store = std::make_shared<MemoryProfileStore>();
    // A memory store replaces the profile backing, so writes land where Entries() can read them;
    // it is reset to nullptr at the end of the test.
    CWinApp::SetProfileStore(store);
    EXPECT_EQ(m_app.GetProfileInt("Override", "apnNameCheck", 5), 5);
    // Until a registry key is set, writes fail and reads return the default.
    EXPECT_FALSE(m_app.WriteProfileInt("Override", "apnNameCheck", 1));  // no registry key yet
    m_app.SetRegistryKey("Manufacturer");
    // A section's key is Software\<registry key>\<application name>\<section>.
    EXPECT_EQ(m_app.SectionKeyPath("Override"), "Software\\Manufacturer\\test_ui\\Override");
    EXPECT_TRUE(m_app.WriteProfileInt("Override", "apnNameCheck", 1));
    EXPECT_TRUE(m_app.WriteProfileString("Override", "apnNameEdit", "internet"));
    const uint8_t secret[] = {0x5A, 0x00, 0xFF};
    EXPECT_TRUE(m_app.WriteProfileBinary("Override", "passwordEdit", secret));
    EXPECT_TRUE(m_app.WriteProfileInt("Settings", "autoconnectCheck", -1));
    // Section and value names match regardless of case, so this overwrites apnNameEdit rather than
    // adding a value. That is why the store ends with four entries.
    EXPECT_TRUE(m_app.WriteProfileString("override", "APNNAMEEDIT", "other"));  // same value, other case

    EXPECT_EQ(m_app.GetProfileInt("Override", "apnNameCheck", 0), 1);
    EXPECT_EQ(m_app.GetProfileString("Override", "apnNameEdit"), "other");
    EXPECT_EQ(m_app.GetProfileInt("Settings", "autoconnectCheck", 0), -1);
    std::vector<uint8_t> back;
    EXPECT_TRUE(m_app.GetProfileBinary("Override", "passwordEdit", back));
    EXPECT_EQ(back, (std::vector<uint8_t>{0x5A, 0x00, 0xFF}));
    // A value of another kind reads as the default.
    EXPECT_EQ(m_app.GetProfileInt("Override", "apnNameEdit", 9), 9);
    EXPECT_EQ(m_app.GetProfileString("Override", "apnNameCheck", "d"), "d");
    EXPECT_FALSE(m_app.GetProfileBinary("Override", "apnNameEdit", back));

    auto entries = store->Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].keyPath, "Software\\Manufacturer\\test_ui\\Override");
    EXPECT_EQ(entries[3].keyPath, "Software\\Manufacturer\\test_ui\\Settings");
    // The int -1 is stored as an unsigned 32-bit value, 0xFFFFFFFF.
    EXPECT_EQ(std::get<uint32_t>(entries[3].value), 0xFFFFFFFFu);
    CWinApp::SetProfileStore(nullptr);
}

TEST_F(UiTest, IconsDecodeFromResourcesAndFilesAndBadOnesAreRefused) {
    for (int id : {IDR_MAINFRAME, IDI_DEVICE_ESTABLISHED, IDI_NO_DEVICE, IDI_CS_ATTACHED, IDI_PS_ATTACHED}) {
        IconHandle icon = LoadIconResource(id);
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(icon->width, 32);
        EXPECT_EQ(icon->height, 32);
        // rgba holds 4 bytes per pixel, so index 3 is the alpha of the first pixel.
        EXPECT_EQ(icon->rgba[3], 0) << id;  // the corners are transparent
        int opaque = 0;
        // Counts fully opaque pixels by stepping over the alpha bytes; more than 100 of the 1024
        // pixels must be opaque.
        for (size_t i = 3; i < icon->rgba.size(); i += 4) opaque += icon->rgba[i] == 255;
        EXPECT_GT(opaque, 100) << id;
    }
    EXPECT_EQ(LoadIconResource(4711), nullptr);
    // ZELV_SOURCE_DIR locates the source tree, and the file must decode to the same pixels as the
    // embedded resource.
    IconHandle file = LoadIconFile(std::string(ZELV_SOURCE_DIR) + "/desktop/res/Zelvane.ico");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->rgba, LoadIconResource(IDR_MAINFRAME)->rgba);
    EXPECT_EQ(LoadIconFile("zelv.ico"), nullptr);

    const IconResource* res = FindIconResource(IDR_MAINFRAME);
    // Copies the embedded icon bytes so that each case below can change one byte in its own copy.
    std::vector<uint8_t> ico(res->data, res->data + res->size);
    auto with = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = ico;
        b[at] = v;
        return b;
    };
    std::vector<uint8_t> png = ico;
    // The first image starts at offset 22, after the 6-byte header and a 16-byte directory entry;
    // these four bytes make it begin like a PNG signature.
    png[22] = 0x89, png[23] = 'P', png[24] = 'N', png[25] = 'G';
    // Offsets follow the ICO header: type at 2, image count at 4, and the top byte of the first
    // image's offset at 21. After that comes the bitmap header at 22, with width at +4 and bit
    // count at +14. Dropping the last byte leaves the image running past the end of the file.
    const struct {
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {{0, 0, 1, 0}, "too short for an icon directory"},
        {with(2, 2), "not an icon file"},
        {with(4, 0), "the icon file holds no image"},
        {with(21, 0x40), "the first image lies outside the file"},
        {png, "PNG-compressed icon images are not supported"},
        {with(22 + 14, 8), "only uncompressed 24- and 32-bit icon images are supported (found 8 bits)"},
        {with(22 + 4, 0), "the first image has a bad size"},
        {std::vector<uint8_t>(ico.begin(), ico.end() - 1), "the first image lies outside the file"},
    };
    for (const auto& c : cases) {
        Icon icon;
        std::string error;
        // Each changed input must fail with exactly its own reason string.
        EXPECT_FALSE(DecodeIco(c.bytes, icon, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(UiTest, AppMainReadsTheCommandLineAndRunsInitInstance) {
    struct App : CWinApp {
        int shown = -1;
        bool InitInstance() override {
            // The command-show value is recorded and false returned; AppMain then returns
            // ExitInstance's value, 3.
            shown = m_nCmdShow;
            return false;
        }
        int ExitInstance() override { return 3; }
    };
    ::setenv(UI_BACKEND_ENV, "headless", 1);
    for (bool iconic : {false, true}) {
        App app;
        // The name is taken from the program file, which is test_ui here.
        EXPECT_EQ(app.m_appName, "test_ui");  // the program file's base name
        char name[] = "test_ui", flag[] = "-iconic";
        char* argv[] = {name, flag, nullptr};
        // With argc 1, "-iconic" lies past the counted arguments, so it is read only on the second
        // pass.
        EXPECT_EQ(AppMain(iconic ? 2 : 1, argv), 3);
        EXPECT_EQ(app.shown, iconic ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
        // The mask keeps only the bits 2 and 4, so the minimised value must carry 2 and the normal
        // value neither.
        EXPECT_EQ(app.shown & 6, iconic ? 2 : 0);
    }
    ::unsetenv(UI_BACKEND_ENV);
}

TEST_F(UiTest, TheResourceScriptHoldsEveryControlOfThePagesAndTheAboutBox) {
    CPropertyPage connection(IDD_CONNECTION), sim(IDD_SIM);
    CPropertySheet sheet("Zelvane");
    sheet.AddPage(&connection);
    sheet.AddPage(&sim);
    ASSERT_TRUE(sheet.Create());
    // Activating the SIM page creates its window so it can be described; the connection page is
    // then hidden, as the first expected line shows.
    sheet.SetActivePage(1);
    CDialog about(IDD_ABOUTBOX);
    ASSERT_TRUE(about.Create());
    std::string out = headless::Describe(connection.GetSafeHwnd()) + headless::Describe(sim.GetSafeHwnd()) +
                      headless::Describe(about.GetSafeHwnd());
    // Texts, ids, kinds and the template's disabled and hidden controls.
    EXPECT_EQ(out,
              "page 129 \"Connection\" hidden\n"
              "  label 1030 \"Select Device:\"\n"
              "  combobox 1031 \"\" []\n"
              "  groupbox 1009 \"Override\"\n"
              "  checkbox 1073 \"Primary DNS:\"\n"
              "  ipaddress 1101 \"0.0.0.0\"\n"
              "  checkbox 1074 \"Secondary DNS:\"\n"
              "  ipaddress 1102 \"0.0.0.0\"\n"
              "  checkbox 1076 \"Primary NBNS:\"\n"
              "  ipaddress 1103 \"0.0.0.0\"\n"
              "  checkbox 1077 \"Secondary NBNS:\"\n"
              "  ipaddress 1104 \"0.0.0.0\"\n"
              "  checkbox 1026 \"APN Name:\"\n"
              "  edit 1088 \"\" disabled\n"
              "  checkbox 1080 \"IP Address:\"\n"
              "  ipaddress 1085 \"0.0.0.0\"\n"
              "  checkbox 1063 \"Authentication Preference:\"\n"
              "  combobox 1064 \"\" []\n"
              "  checkbox 1065 \"Username:\"\n"
              "  edit 1095 \"\" disabled\n"
              "  checkbox 1066 \"Password:\"\n"
              "  edit 1096 \"\" disabled\n"
              "  icon 1035 \"\" icon 156\n"
              "  progress 1036 \"\" 0\n"
              "  label 1233 \"\"\n"
              "  label 1236 \"\"\n"
              "  icon 1234 \"\" hidden icon 171\n"
              "  icon 1235 \"\" hidden icon 172\n"
              "  button 1032 \"Connect\"\n"
              "  checkbox 1231 \"Auto Connect\"\n"
              "page 166 \"SIM\"\n"
              "  groupbox 1224 \"PIN1\"\n"
              "  label 1218 \"Status:\"\n"
              "  label 1220 \"Verify Retries Left:\"\n"
              "  label 1221 \"Unblock Retries Left:\"\n"
              "  groupbox 1225 \"PIN2\"\n"
              "  label 1219 \"Status:\"\n"
              "  label 1222 \"Verify Retries Left:\"\n"
              "  label 1223 \"Unblock Retries Left:\"\n"
              "  groupbox 1226 \"Sim Actions\"\n"
              "  label 1227 \"Action:\"\n"
              "  combobox 1212 \"\" []\n"
              "  label 1228 \"Pin ID:\"\n"
              "  combobox 1213 \"\" []\n"
              "  label 1229 \"Field1:\"\n"
              "  edit 1216 \"\" hidden\n"
              "  combobox 1234 \"\" []\n"
              "  label 1230 \"Field2:\"\n"
              "  edit 1217 \"\"\n"
              "  button 1215 \"Submit\"\n"
              "dialog 100 \"About Zelvane\" hidden\n"
              "  icon -1 \"\" icon 128\n"
              "  label 1058 \"Product Name\"\n"
              "  label 1059 \"Version\"\n"
              "  label 1060 \"Copyright\"\n"
              "  label 1061 \"DLL-Version\"\n"
              "  button 1 \"OK\"\n");
}

TEST_F(UiTest, TheProgramsVersionResourceIsReadFromItsFile) {
    std::string self = platform::ProgramPath();
    // The size is asked for first and the block sized to it; an empty block means no version
    // resource was found.
    std::vector<uint8_t> block(platform::FileVersionInfoSize(self));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(platform::ReadFileVersionInfo(self, block));
    platform::VersionValue v;
    // "\\" asks for the fixed-size record.
    ASSERT_TRUE(platform::QueryVersionValue(block, "\\", v));
    const auto& f = std::get<platform::FixedVersionInfo>(v);
    EXPECT_EQ(f.fileVersionMS, 0x00010005u);
    EXPECT_EQ(f.fileVersionLS, 0u);
    EXPECT_EQ(f.productVersionMS, 0x00010005u);
    EXPECT_EQ(f.productVersionLS, 0u);
    ASSERT_TRUE(platform::QueryVersionValue(block, "\\VarFileInfo\\Translation", v));
    // One translation: language 0 with code page 0x04B0, which written as hex forms the "000004b0"
    // string-table key used below.
    EXPECT_EQ(std::get<std::vector<platform::VersionTranslation>>(v),
              (std::vector<platform::VersionTranslation>{{0x0000, 0x04B0}}));
    const struct {
        const char* name;
        const char* value;
    } strings[] = {
        {"CompanyName", "Zelv Project"},
        {"FileDescription", "Zelvane"},
        {"FileVersion", "1.5.0.0"},
        {"InternalName", "Zelvane"},
        {"LegalCopyright", "Copyright (C) 2024"},
        {"OriginalFilename", "Zelvane.exe"},
        {"ProductName", "Zelvane"},
        {"ProductVersion", "1.5.0.0"},
    };
    for (const auto& s : strings) {
        ASSERT_TRUE(platform::QueryVersionValue(block, std::string("\\StringFileInfo\\000004b0\\") + s.name, v))
            << s.name;
        EXPECT_EQ(std::get<std::string>(v), s.value);
    }
    std::string text;
    // IDS_ABOUTBOX is looked up in the program's string table, not in the version block.
    EXPECT_TRUE(FindString(IDS_ABOUTBOX, text));
    EXPECT_EQ(text, "&About Zelvane...");
}
