// SPDX-License-Identifier: MIT
// The program's records, its main window and its start-up.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "desktop/aboutdlg.h"
#include "desktop/productinfo.h"
#include "platform/debug/debugoutput.h"
#include "platform/fault/faultinjection.h"
#include "platform/profile/configfolder.h"
#include "platform/profile/userregistryfile.h"
#include "platform/ui/backend.h"
#include "tests/zelvane/zelvanefixture.h"

using namespace platform::ui;

namespace {

// Builds a device-category record whose name block and text point at the caller's strings without
// owning them. The const_cast is needed only because the record's fields are non-const char*. The
// strings must stay alive until FromRecord has made its copy.
CmdApiEvent DeviceRecord(uint32_t code, const char* names, const char* text) {
    CmdApiEvent e{};
    e.category = CATEGORY_DEVICE;
    e.eventCode = code;
    e.u.Device.DeviceNames = const_cast<char*>(names);
    e.u.Device.Text = const_cast<char*>(text);
    return e;
}

// Builds a message-category event report that carries only a signal strength in dBm and radio
// interface 4. Value-initialisation leaves every other field zero.
CmdApiEvent SignalRecord(int8_t dBm) {
    CmdApiEvent e{};
    e.category = CATEGORY_MESSAGE;
    e.eventCode = MT_EVENT_REPORT_IND;
    e.u.EventReportInd.SignalStrength = dBm;
    e.u.EventReportInd.RadioIf = 4;
    return e;
}

}  // namespace

// The three name blocks trace how a block is split into names. "\0" is an empty name at once, so
// the list is empty. "A\0B\0" gives "A", then "B", then the literal's own terminator ends the
// list. A single name followed by two NULs gives one name.
TEST(RecordTest, DeviceRecordsCopyTheirNameBlockAndText) {
    const struct {
        const char* block;
        std::vector<std::string> names;
    } cases[] = {{"\0", {}}, {"A\0B\0", {"A", "B"}}, {"Zelv QMI Modem\0\0", {"Zelv QMI Modem"}}};
    for (const auto& c : cases) {
        // Each record is turned into a CMsgDevice at once, while the case's string literals are
        // still alive. The expectations then read only the copy.
        auto copy = CMsgDevice::FromRecord(DeviceRecord(DT_DETACH, c.block, "Device detached."));
        EXPECT_EQ(copy->m_category, CATEGORY_DEVICE);
        EXPECT_EQ(copy->m_eventCode, DT_DETACH);
        EXPECT_EQ(copy->m_deviceNames, c.names);
        EXPECT_EQ(copy->m_text, "Device detached.");
    }
}

// The category is left at zero here, so only the event code decides. 0, 4, 17 and the largest
// uint32_t are expected to give nullptr.
TEST(RecordTest, MessageRecordsOutsideTheKnownCodesAreNotCopied) {
    for (uint32_t code : {0u, 4u, 17u, 0xFFFFFFFFu}) {
        CmdApiEvent e{};
        e.eventCode = code;
        EXPECT_EQ(CMessage::FromRecord(e), nullptr) << code;
    }
    // The range is inclusive at both ends. Every code from MT_START_CONNECTION_RSP through
    // MT_SERVING_SYSTEM_IND must give a copy that keeps the same event code.
    for (uint32_t code = MT_START_CONNECTION_RSP; code <= MT_SERVING_SYSTEM_IND; ++code) {
        CmdApiEvent e{};
        e.eventCode = code;
        auto copy = CMessage::FromRecord(e);
        ASSERT_NE(copy, nullptr) << code;
        EXPECT_EQ(copy->m_eventCode, static_cast<int>(code));
    }
}

// The response is filled positionally, and its last member points at radioIfs. The expected {4, 5}
// shows that the copy reads the bytes behind that pointer into its own vector rather than keeping
// the pointer.
TEST(RecordTest, ServingSystemRecordsCopyTheirRadioInterfaces) {
    uint8_t radioIfs[] = {4, 5};
    CmdApiEvent e{};
    e.category = CATEGORY_MESSAGE;
    e.eventCode = MT_SERVING_SYSTEM_RSP;
    e.u.ServingSystemRsp = {0, 0, 1, 1, 2, 2, 2, radioIfs};
    auto rsp = CMessage::FromRecord(e);
    // The static_cast relies on FromRecord returning a CServingSystemRsp for this code. There is
    // no null check before the dereference.
    const auto& s = static_cast<const CServingSystemRsp&>(*rsp);
    EXPECT_EQ(s.m_registrationState, 1);
    EXPECT_EQ(s.m_psAttachState, 2);
    EXPECT_EQ(s.m_radioIfs, (std::vector<uint8_t>{4, 5}));
    e.eventCode = MT_SERVING_SYSTEM_IND;
    // The indication has a null interface pointer and a zero before it. The copy is expected to
    // hold an empty vector rather than read through null.
    e.u.ServingSystemInd = {1, 1, 1, 2, 0, nullptr};
    auto ind = CMessage::FromRecord(e);
    EXPECT_TRUE(static_cast<const CServingSystemInd&>(*ind).m_radioIfs.empty());
}

class MainWindowTest : public ZelvaneTest {};

// The dialog object exists but has no window yet. A second thread stands in for the library's
// callback thread and hands three signal records to CmdApiEventProc.
TEST_F(MainWindowTest, RecordsBeforeTheWindowWaitForItAndAreHandledInOrder) {
    m_dlg = std::make_unique<ZelvaneDlg>("Zelvane");
    // This is set only after all three callbacks have returned. While it stays false, the library
    // thread is still blocked inside the first callback.
    std::atomic<bool> delivered{false};
    std::thread library([&] {
        for (int8_t dBm : {-106, -93, -80}) {
            auto e = SignalRecord(dBm);
            CmdApiEventProc(&e);
        }
        delivered = true;
    });
    // The first record waits for the window; nothing is posted to a window that is not there.
    ASSERT_TRUE(WaitUntil([&] { return m_dlg->QueuedRecords() >= 1; }));
    // At least one record is queued and the callback has not returned, so the callback is waiting
    // for the window rather than dropping or posting the record.
    EXPECT_FALSE(delivered);
    // Creating the window is what lets the blocked callback go on. Joining before Create would
    // deadlock, because the library thread would never return.
    ASSERT_TRUE(m_dlg->Create());
    library.join();
    auto* bar = static_cast<CProgressCtrl*>(Connection().GetDlgItem(IDC_SIGNAL_PROGRESS));
    // The queue must drain and the bar must reach 100. The bar's final position comes from the
    // last record, -80, so it is reached only if that record is handled last.
    ASSERT_TRUE(WaitUntil([&] { return m_dlg->QueuedRecords() == 0 && bar->GetPos() == 100; }));
}

// The window is never created, so the only way out for the blocked callback is the destruction of
// the ZelvaneDlg object.
TEST_F(MainWindowTest, ACallbackWaitingForAWindowThatNeverComesEndsWhenTheWindowObjectGoes) {
    m_dlg = std::make_unique<ZelvaneDlg>("Zelvane");
    std::atomic<bool> returned{false};
    std::thread library([&] {
        auto e = SignalRecord(-93);
        CmdApiEventProc(&e);
        returned = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return m_dlg->QueuedRecords() >= 1; }));
    m_dlg.reset();  // unregisters; the waiting callback gives up and the record is destroyed
    library.join();
    // The callback returned even though no window ever appeared to take the record.
    EXPECT_TRUE(returned);
}

// Checks the sheet's layout. The OK button is hidden, Cancel reads "Close", Apply and Help are
// absent, and the Connection page is active. The Sim page already has its window.
TEST_F(MainWindowTest, TheSheetHasTwoPagesACloseButtonAndAnAboutItem) {
    Open();
    WindowHandle h = m_dlg->GetSafeHwnd();
    EXPECT_FALSE(headless::IsShown(Item(*m_dlg, IDOK)));
    EXPECT_EQ(Text(*m_dlg, IDCANCEL), "Close");
    EXPECT_EQ(m_dlg->GetDlgItem(ID_APPLY_NOW), nullptr);
    EXPECT_EQ(m_dlg->GetDlgItem(IDHELP), nullptr);
    EXPECT_EQ(m_dlg->GetActivePage(), &Connection());
    EXPECT_TRUE(Sim().HasWindow());
    EXPECT_EQ(headless::IconShown(h), IDR_MAINFRAME);
    // WM_QUERYDRAGICON answers with the icon handle packed in its result. It must be the same
    // handle LoadIconResource gives for IDR_MAINFRAME.
    EXPECT_EQ(reinterpret_cast<IconHandle>(m_dlg->SendMessage(WM_QUERYDRAGICON)), LoadIconResource(IDR_MAINFRAME));
    // This is an ASSERT rather than an EXPECT because the menu text and every About line below
    // embed the product name.
    const std::string product = ProductInfo::Instance().GetProductName();
    ASSERT_EQ(product, "Zelvane");
    std::vector<std::string> items;
    // Separators are recorded as "-", so the last two entries can be checked as a separator
    // followed by the About item.
    for (const MenuItem& i : m_dlg->GetSystemMenu(false)->Items()) items.push_back(i.separator ? "-" : i.text);
    EXPECT_EQ(items.back(), "&About Zelvane...");
    EXPECT_EQ(items[items.size() - 2], "-");

    // The About box, opened from the system menu.
    std::vector<std::string> lines;
    // Runs during the About box's modal loop. While the active modal window is still the main
    // window or none, it returns false and waits. Once another window is modal, it reads that
    // box's title and four fields, then clicks OK to end the box.
    headless::SetIdleHandler([&] {
        WindowHandle about = headless::ActiveModalWindow();
        if (about == h || about == NO_WINDOW) return false;
        CWnd* box = WindowFromHandle(about);
        lines = {box->GetWindowText()};
        for (int id : {IDC_PRODUCT_NAME, IDC_VERSION, IDC_COPYRIGHT, IDC_DLL_VERSION})
            lines.push_back(box->GetDlgItem(id)->GetWindowText());
        EXPECT_TRUE(headless::Click(box->GetDlgItem(IDOK)->GetSafeHwnd()));
        return true;
    });
    // Choosing the item runs the About box to its end, so the lines are filled by the time this
    // returns. The handler is cleared next so that later modal loops do not see it.
    ASSERT_TRUE(headless::ChooseSystemMenuItem(h, IDM_ABOUTBOX));
    headless::SetIdleHandler({});
    EXPECT_EQ(lines, (std::vector<std::string>{"About Zelvane", "Zelvane", "Version 1.5.0.0",
                                               "Copyright (C) 2024 Manufacturer", "ZelvDll.dll Version 1.5.0.0"}));
}

// When the window is minimised, painting draws one 32-pixel icon centred in the client area. For a
// 200 by 100 client area, x = (200 - 32 + 1) / 2 = 84 and y = (100 - 32 + 1) / 2 = 34. The +1
// rounds an odd remainder upward.
TEST_F(MainWindowTest, PaintingWhileMinimisedDrawsTheIconInTheMiddle) {
    Open();
    m_dlg->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    m_dlg->SendMessage(WM_PAINT);
    Rect r;
    m_dlg->GetClientRect(r);
    auto drawn = headless::DrawnIcons(m_dlg->GetSafeHwnd());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].x, (r.Width() - 32 + 1) / 2);
    EXPECT_EQ(drawn[0].y, (r.Height() - 32 + 1) / 2);
    EXPECT_EQ(drawn[0].resourceId, IDR_MAINFRAME);
}

// The window is restored through the window manager rather than SC_RESTORE. The dialog's iconic
// state must follow that change. Painting must then draw no icon, the page controls must be shown
// again, and a second minimise must still take effect.
TEST_F(MainWindowTest, ARestoreByTheWindowManagerEndsTheIconAndMinimizeWorksAgain) {
    Open();
    const WindowHandle top = m_dlg->GetSafeHwnd();
    ASSERT_TRUE(headless::ChooseSystemMenuItem(top, SC_MINIMIZE));
    ASSERT_TRUE(m_dlg->IsIconic());
    ASSERT_TRUE(headless::WindowManagerMinimise(top, false));
    EXPECT_FALSE(m_dlg->IsIconic());
    m_dlg->SendMessage(WM_PAINT);
    EXPECT_TRUE(headless::DrawnIcons(top).empty());
    EXPECT_TRUE(headless::IsShown(Item(Connection(), IDC_IP_ADDRESS)));
    ASSERT_TRUE(headless::ChooseSystemMenuItem(top, SC_MINIMIZE));
    EXPECT_TRUE(m_dlg->IsIconic());
}

// Only SW_SHOWNORMAL starts the window normally. SW_SHOWMINIMIZED, SW_MAXIMIZE and SW_SHOW are all
// expected to start it iconic.
TEST_F(MainWindowTest, TheShowCommandDecidesAMinimisedStart) {
    const struct {
        int show;
        bool iconic;
    } cases[] = {{SW_SHOWNORMAL, false}, {SW_SHOWMINIMIZED, true}, {SW_MAXIMIZE, true}, {SW_SHOW, true}};
    for (const auto& c : cases) {
        m_app.m_nCmdShow = c.show;
        m_dlg = std::make_unique<ZelvaneDlg>("Zelvane");
        ASSERT_TRUE(m_dlg->Create());
        // Messages are pumped so that any show or minimise queued during Create has been handled
        // before IsIconic is read.
        PumpMessages();
        EXPECT_EQ(m_dlg->IsIconic(), c.iconic) << c.show;
        m_dlg->DestroyWindow();
        m_dlg.reset();
    }
    // The show command is put back so that later tests, which share m_app, start normally.
    m_app.m_nCmdShow = SW_SHOWNORMAL;
}

// Device code 9 is outside the known codes and must give the generic error box. A connect failure
// shows the record's own text unchanged, trailing newline included.
TEST_F(MainWindowTest, UnknownDeviceCodesAndConnectFailuresAreShown) {
    Open();
    m_dlg->DispatchDeviceEvent(*CMsgDevice::FromRecord(DeviceRecord(9, "\0", "")));
    m_dlg->DispatchDeviceEvent(*CMsgDevice::FromRecord(DeviceRecord(DT_CONNECT_FAIL, "\0", "No control file.\n")));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Error: Unknown device message received.", "No control file.\n"}));
    // After the failure, neither Connect nor Submit may be usable.
    EXPECT_FALSE(Usable(Connection(), IDC_CONNECT));
    EXPECT_FALSE(Usable(Sim(), IDC_SUBMIT));
}

// Counts the writes of each value.
class CountingStore : public MemoryProfileStore {
public:
    // Counts every write by value name alone, whatever its key path, before delegating to the
    // memory store. A write that the base store refuses is still counted.
    bool Write(const std::string& keyPath, const std::string& name, const ProfileValue& value) override {
        ++m_writes[name];
        return MemoryProfileStore::Write(keyPath, name, value);
    }
    // A name that was never written counts as zero rather than being added to the map.
    int Writes(const std::string& name) const {
        auto it = m_writes.find(name);
        return it == m_writes.end() ? 0 : it->second;
    }

private:
    std::map<std::string, int> m_writes;  // written on the window thread only
};

// Each way of ending runs a full modal session. The device list fills, the modem is picked, and
// settings are entered once the connection is established. Then the session is ended that way, and
// each saved value must have been written exactly once.
TEST_F(MainWindowTest, EveryWayTheWindowEndsSavesTheSettingsOnce) {
    const struct {
        const char* way;
        std::function<bool(ZelvaneDlg&)> end;
    } ways[] = {
        {"the Close button", [](ZelvaneDlg& d) { return headless::Click(Item(d, IDCANCEL)); }},
        {"Esc", [](ZelvaneDlg& d) { return headless::PressEscape(d.GetSafeHwnd()); }},
        {"the title bar", [](ZelvaneDlg& d) { return headless::ClickCloseBox(d.GetSafeHwnd()); }},
        {"Alt+F4", [](ZelvaneDlg& d) { return headless::PressAltF4(d.GetSafeHwnd()); }},
        {"the session ending", [](ZelvaneDlg& d) { return d.PostMessage(WM_ENDSESSION, 1, 0); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // A fresh counting store for each way, so the counts of one way never carry into the next.
        auto store = std::make_shared<CountingStore>();
        CWinApp::SetProfileStore(store);
        m_dlg = std::make_unique<ZelvaneDlg>("Zelvane");
        enum { Listing, Establishing, Ending, Ended } stage = Listing;
        // A 20-second deadline per way. If a stage never completes, the handler fails the test and
        // ends the dialog itself, so DoModal still returns.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        headless::SetIdleHandler([&] {
            // Idle time before the window exists, or while a box rather than the dialog is modal,
            // is passed over without acting.
            if (!m_dlg->HasWindow() || headless::ActiveModalWindow() != m_dlg->GetSafeHwnd()) return false;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "stuck at stage " << stage;
                m_dlg->EndDialog(IDCANCEL);
                return true;
            }
            ConnectionPage& p = Connection();
            // Two entries means the library's list has arrived. Only then can the modem be picked.
            if (stage == Listing && DeviceEntries().size() == 2) {
                EXPECT_TRUE(Pick(MODEM));
                stage = Establishing;
            } else if (stage == Establishing && p.IsEstablished()) {
                EXPECT_TRUE(headless::Click(Item(p, IDC_APN_NAME_CHECK)));
                EXPECT_TRUE(headless::TypeText(Item(p, IDC_APN_NAME_EDIT), "internet.zelv"));
                EXPECT_TRUE(headless::Click(Item(p, IDC_AUTO_CONNECT)));
                stage = Ending;
            } else if (stage == Ending) {
                EXPECT_TRUE(w.end(*m_dlg));
                stage = Ended;
            }
            // The short sleep keeps the idle loop from spinning while library events arrive on
            // other threads.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
        m_dlg->DoModal();
        headless::SetIdleHandler({});
        EXPECT_EQ(stage, Ended);
        // The APN text and its check box live under "Override", and auto connect under "Settings".
        // Both are read back through m_app from the store just set.
        EXPECT_EQ(m_app.GetProfileString("Override", "apnNameEdit"), "internet.zelv");
        EXPECT_EQ(m_app.GetProfileInt("Override", "apnNameCheck", 0), BST_CHECKED);
        EXPECT_EQ(m_app.GetProfileInt("Settings", "autoconnectCheck", 0), BST_CHECKED);
        // passwordEdit is counted too, although no password was typed: ending must save it once as
        // well.
        for (const char* value : {"apnNameEdit", "passwordEdit", "autoconnectCheck"})
            EXPECT_EQ(store->Writes(value), 1) << value;
        // The library's list is emptied and the adapters added again, so the next way again sees
        // exactly two entries.
        m_dlg.reset();
        EmptyTheLibrarysList();
        AddAdapters();
    }
}

// "zelv.ico" in the working folder replaces the built-in icon only when it is a
// regular file of an icon's size; anything else in its place is passed over
// with one debugger line, and never read without end.
TEST_F(MainWindowTest, AnIconFileThatIsNoBoundedRegularFileGivesTheBuiltInIcon) {
    // The working folder moves into the test's config folder, so the relative ICON_FILE_NAME
    // lookup finds the prepared entry. It is restored after the loop.
    const std::string folder = m_configFolder + "/work";
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::string icon = folder + "/" + ICON_FILE_NAME;
    // The built-in icon's bytes are used to build the oversized case. That file starts as a real
    // icon and differs only in size.
    const IconResource* builtIn = FindIconResource(IDR_MAINFRAME);
    ASSERT_NE(builtIn, nullptr);
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(icon.c_str(), 0600), 0); }},
        {"an icon of 4 MiB",
         [&] {
             std::ofstream out(icon, std::ios::binary);
             out.write(reinterpret_cast<const char*>(builtIn->data), static_cast<std::streamsize>(builtIn->size));
             out << std::string(4u << 20, '\0');
         }},
        {"a folder", [&] { std::filesystem::create_directory(icon); }},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", icon); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Captures the debug lines written while the dialog is built, so they can be counted
        // afterwards.
        platform::DebugCapture debug;
        std::atomic<bool> made{false};
        // The constructor runs on its own thread because it may block on the FIFO. The main thread
        // can then notice the hang and release it.
        std::thread maker([&] {
            m_dlg = std::make_unique<ZelvaneDlg>("Zelvane");
            made = true;
        });
        // A reader stuck in the FIFO is let go by a writer that comes and goes.
        const bool madeInTime = WaitUntil([&] { return made.load(); }, std::chrono::seconds(10));
        // A non-blocking open for writing succeeds only while a reader has the FIFO open. Opening
        // and closing at once ends that reader's wait with end-of-file.
        if (!madeInTime) ::close(::open(icon.c_str(), O_WRONLY | O_NONBLOCK));
        maker.join();
        ASSERT_TRUE(madeInTime) << "the icon file was read without end";
        ASSERT_TRUE(m_dlg->Create());
        EXPECT_EQ(headless::IconShown(m_dlg->GetSafeHwnd()), IDR_MAINFRAME);
        std::vector<std::string> told;
        for (const std::string& line : debug.Lines())
            if (line.find(ICON_FILE_NAME) != std::string::npos) told.push_back(line);
        // Exactly one debug line may mention the icon file for each case, whatever kind of entry
        // was found.
        EXPECT_EQ(told.size(), 1u) << ::testing::PrintToString(debug.Lines());
        m_dlg->DestroyWindow();
        m_dlg.reset();
        // Each case leaves nothing behind, so the next case can create its own entry under the
        // same name.
        std::filesystem::remove(icon);
    }
    std::filesystem::current_path(before);
}

// The program's whole start-up (Zelvane::InitInstance), driven from the modal
// run's idle time, step by step.
class StartUpTest : public ZelvaneTest {
protected:
    using Step = std::function<bool(ZelvaneDlg&)>;  // true when done

    // Runs InitInstance directly. It must return false once its modal run is over, as a
    // dialog-based start does.
    void Run(std::vector<Step> steps) {
        RunWith(std::move(steps), [&] { EXPECT_FALSE(m_app.InitInstance()); });
    }

    // The same through the program's start (AppMain), which returns 0.
    void RunProgram(std::vector<Step> steps) {
        ::setenv(UI_BACKEND_ENV, "headless", 1);
        // A writable argv with a null terminator, as a program's main would receive it.
        char name[] = "Zelvane";
        char* argv[] = {name, nullptr};
        RunWith(std::move(steps), [&] { EXPECT_EQ(AppMain(1, argv), 0); });
        ::unsetenv(UI_BACKEND_ENV);
    }

    // Drives a run from its idle time. On each idle call the current step is tried, and the step
    // advances only when it returns true, so a condition step is retried until it holds.
    void RunWith(std::vector<Step> steps, const std::function<void()>& run) {
        size_t next = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        headless::SetIdleHandler([&] {
            // The dialog is found through m_app's main window pointer. That pointer is null before
            // the window exists and again after the run.
            auto* dlg = dynamic_cast<ZelvaneDlg*>(m_app.m_pMainWnd);
            if (dlg == nullptr || !dlg->HasWindow()) return false;
            // While a box is modal, the steps wait, so a step never acts on a page behind a box.
            if (headless::ActiveModalWindow() != dlg->GetSafeHwnd()) return false;
            // On the deadline the step's number is reported, and Escape ends the dialog so that
            // run() can return.
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "step " << next << " did not finish";
                headless::PressEscape(dlg->GetSafeHwnd());
                return true;
            }
            // Once every step is done, further idle calls only sleep, until some step or the
            // program itself has ended the dialog.
            if (next < steps.size() && steps[next](*dlg)) ++next;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
        run();
        headless::SetIdleHandler({});
        EXPECT_EQ(next, steps.size());
        // After the run, the application must no longer point at a main window.
        EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    }

    // Done when the device combo holds two entries, that is, once the library's list has been
    // shown.
    static Step Listed() {
        return [](ZelvaneDlg& d) {
            auto* combo = static_cast<CComboBox*>(d.Connection().GetDlgItem(IDC_DEVICE_COMBO));
            return combo->GetCount() == 2;
        };
    }
    // Wraps a one-shot action as a step that is always done after one call.
    static Step Do(std::function<void(ZelvaneDlg&)> action) {
        return [action](ZelvaneDlg& d) {
            action(d);
            return true;
        };
    }

    std::string ProfileFile() const { return m_configFolder + "/zelv/user.reg"; }
    // Reads the whole settings file as bytes. If the file is missing, the stream reads nothing and
    // the result is an empty string.
    std::string ProfileText() const {
        std::ifstream in(ProfileFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The first run sets every override and closes with the title-bar box. The second run starts from
// the file alone and must show the same values, connect on its own, and save again when closed
// with "Close".
TEST_F(StartUpTest, SettingsAreSavedOnWmCloseAndRestoredAtTheNextStart) {
    auto pickModem =
        Do([](ZelvaneDlg& d) { ASSERT_TRUE(headless::SelectItem(Item(d.Connection(), IDC_DEVICE_COMBO), 0)); });
    Run({Listed(), pickModem, [](ZelvaneDlg& d) { return d.Connection().IsEstablished(); }, Do([](ZelvaneDlg& d) {
             ConnectionPage& p = d.Connection();
             ASSERT_TRUE(headless::Click(Item(p, IDC_APN_NAME_CHECK)));
             ASSERT_TRUE(headless::TypeText(Item(p, IDC_APN_NAME_EDIT), "internet.zelv"));
             ASSERT_TRUE(headless::Click(Item(p, IDC_PASSWORD_CHECK)));
             ASSERT_TRUE(headless::TypeText(Item(p, IDC_PASSWORD_EDIT), "Pw9xQz"));
             ASSERT_TRUE(headless::Click(Item(p, IDC_AUTH_PREF_CHECK)));
             ASSERT_TRUE(headless::SelectItem(Item(p, IDC_AUTH_PREF_COMBO), 2));
             ASSERT_TRUE(headless::Click(Item(p, IDC_AUTO_CONNECT)));
             EXPECT_TRUE(headless::ClickCloseBox(d.GetSafeHwnd()));
         })});
    const std::string saved = ProfileText();
    // The saved file must hold the APN and the picked modem's name, but never the password as
    // plain text.
    EXPECT_NE(saved.find("internet.zelv"), std::string::npos);
    EXPECT_NE(saved.find(MODEM), std::string::npos);
    EXPECT_EQ(saved.find("Pw9xQz"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[HKEY_CURRENT_USER\\Software\\Manufacturer\\test_zelvane\\Override]"), std::string::npos)
        << saved;

    // A fresh profile in memory, then the file again: what a new run sees.
    CWinApp::SetProfileStore(nullptr);
    EmptyTheLibrarysList();
    AddAdapters();
    Run({Listed(), Do([&](ZelvaneDlg& d) {
             ConnectionPage& p = d.Connection();
             auto* combo = static_cast<CComboBox*>(p.GetDlgItem(IDC_DEVICE_COMBO));
             EXPECT_EQ(combo->GetCurSel(), 0);  // the saved device, selected
             EXPECT_EQ(static_cast<CButton*>(p.GetDlgItem(IDC_APN_NAME_CHECK))->GetCheck(), BST_CHECKED);
             EXPECT_EQ(p.GetDlgItem(IDC_APN_NAME_EDIT)->GetWindowText(), "internet.zelv");
             EXPECT_EQ(p.GetDlgItem(IDC_PASSWORD_EDIT)->GetWindowText(), "Pw9xQz");
             // The authentication combo comes back at selection 2. Below, the same choice reaches
             // the start parameters as preference 3.
             EXPECT_EQ(static_cast<CComboBox*>(p.GetDlgItem(IDC_AUTH_PREF_COMBO))->GetCurSel(), 2);
             EXPECT_EQ(static_cast<CButton*>(p.GetDlgItem(IDC_AUTO_CONNECT))->GetCheck(), BST_CHECKED);
             StartConnectionParams params = p.GetStartConnectionParams();
             EXPECT_EQ(params.texts[START_APN_NAME], "internet.zelv");
             EXPECT_EQ(params.texts[START_PASSWORD], "Pw9xQz");
             EXPECT_EQ(params.authPreference, 3);
             // Picking the device again brings it up, and the saved auto connect setting then
             // starts the call without a click.
             ASSERT_TRUE(headless::SelectItem(Item(p, IDC_DEVICE_COMBO), 0));
         }),
         // "Auto Connect" starts the call once the device is up.
         [](ZelvaneDlg& d) { return d.Connection().IsConnected(); },
         Do([](ZelvaneDlg& d) { ASSERT_TRUE(headless::Click(Item(d.Connection(), IDC_CONNECT))); }),
         [](ZelvaneDlg& d) { return !d.Connection().IsConnected() && !d.Connection().IsConnecting(); },
         Do([](ZelvaneDlg& d) {
             // Changed, then ended with the "Close" button: saved as well.
             ASSERT_TRUE(headless::TypeText(Item(d.Connection(), IDC_APN_NAME_EDIT), "other.apn"));
             // The APN is changed, and the window is ended with the "Close" button instead of the
             // title bar.
             ASSERT_TRUE(headless::Click(Item(d, IDCANCEL)));
         })});
    const std::string after = ProfileText();
    // The new APN must replace the old one, so the first run's value no longer appears anywhere in
    // the file.
    EXPECT_NE(after.find("\"apnNameEdit\"=\"other.apn\""), std::string::npos) << after;
    EXPECT_EQ(after.find("internet.zelv"), std::string::npos) << after;
}

// Ended by the desktop session (asked to end with SIGTERM or SIGHUP, as a
// session that ends asks its programs): the settings are saved and the program
// ends as after a close.
TEST_F(StartUpTest, TheSessionEndingSavesTheSettingsAndEndsTheProgram) {
    // Each signal gets an APN that contains its number. A value left from the other signal's run
    // can then never satisfy the check.
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string apn = "apn" + std::to_string(signal) + ".zelv";
        RunProgram({Listed(), Do([](ZelvaneDlg& d) {
                        ASSERT_TRUE(headless::SelectItem(Item(d.Connection(), IDC_DEVICE_COMBO), 0));
                    }),
                    [](ZelvaneDlg& d) { return d.Connection().IsEstablished(); }, Do([&](ZelvaneDlg& d) {
                        ConnectionPage& p = d.Connection();
                        // The check box may already be ticked from the previous signal's saved
                        // settings. Clicking it blindly would untick it.
                        if (static_cast<CButton*>(p.GetDlgItem(IDC_APN_NAME_CHECK))->GetCheck() != BST_CHECKED) {
                            ASSERT_TRUE(headless::Click(Item(p, IDC_APN_NAME_CHECK)));
                        }
                        ASSERT_TRUE(headless::TypeText(Item(p, IDC_APN_NAME_EDIT), apn));
                        // The process signals itself while the dialog is running. The program must
                        // save and end as if it had been closed.
                        ASSERT_EQ(::kill(::getpid(), signal), 0);
                    })});
        const std::string saved = ProfileText();
        EXPECT_NE(saved.find("\"apnNameEdit\"=\"" + apn + "\""), std::string::npos) << saved;
        // The check box is saved as dword 1 next to the typed APN.
        EXPECT_NE(saved.find("\"apnNameCheck\"=dword:00000001"), std::string::npos) << saved;
        CWinApp::SetProfileStore(nullptr);
        EmptyTheLibrarysList();
        AddAdapters();
    }
}

// The signals of one end come more than once (timeout's two SIGTERMs, a
// terminal's two hang-ups, Ctrl-C pressed again): with the save of the end
// held under way, more of them come; they are taken as part of the same end,
// the save finishes and the program ends as after a close.
TEST_F(StartUpTest, SignalsRepeatedDuringTheSaveOfTheEndAreTheSameEnd) {
    // A FIFO whose opening by a writer releases the held profile write. It is created in the
    // config folder, so it is removed with that folder.
    const std::string release = m_configFolder + "/release";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    platform::DebugCapture debug;
    // Looks for an exact line, including its newline, among everything debug output has written so
    // far.
    auto logged = [&](const std::string& line) {
        const std::vector<std::string> lines = debug.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The waits of the thread that sends them (the window thread is held).
    auto poll = [](const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    // Declared outside the steps, because the thread must outlive the step lambda that starts it.
    // It is joined after the program ends.
    std::thread again;
    RunProgram({Listed(),
                Do([](ZelvaneDlg& d) { ASSERT_TRUE(headless::SelectItem(Item(d.Connection(), IDC_DEVICE_COMBO), 0)); }),
                [](ZelvaneDlg& d) { return d.Connection().IsEstablished(); }, Do([&](ZelvaneDlg& d) {
                    ConnectionPage& p = d.Connection();
                    if (static_cast<CButton*>(p.GetDlgItem(IDC_APN_NAME_CHECK))->GetCheck() != BST_CHECKED) {
                        ASSERT_TRUE(headless::Click(Item(p, IDC_APN_NAME_CHECK)));
                    }
                    ASSERT_TRUE(headless::TypeText(Item(p, IDC_APN_NAME_EDIT), "again.zelv"));
                    // The next save is the end's.
                    platform::fault::HoldOnce(platform::profile::FAULT_PROFILE_WRITE, release);
                    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
                    // The extra signals are sent from a separate thread once the hold is logged.
                    // The window thread is stuck in the save and cannot send them.
                    again = std::thread([&] {
                        EXPECT_TRUE(poll([&] { return logged("fault: held at profile.Write\n"); }));
                        // Three more end signals arrive while the save is held. Each one must be
                        // logged as part of the same end rather than starting a new one.
                        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) EXPECT_EQ(::kill(::getpid(), signal), 0);
                        EXPECT_TRUE(poll([&] {
                            return logged("Session end: SIGTERM again; the end goes on\n") &&
                                   logged("Session end: SIGHUP again; the end goes on\n") &&
                                   logged("Session end: SIGINT again; the end goes on\n");
                        }));
                        // Released by a writer that comes and goes, once the held save reads.
                        EXPECT_TRUE(poll([&] {
                            // The non-blocking open fails until the held write has opened the FIFO
                            // for reading. The poll therefore retries until it succeeds, and the
                            // open and close release the write.
                            const int fd = ::open(release.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                            if (fd >= 0) ::close(fd);
                            return fd >= 0;
                        }));
                    });
                })});
    // The thread is joinable only if the last step ran. If an earlier step failed, there is
    // nothing to join.
    if (again.joinable()) again.join();
    EXPECT_TRUE(logged("fault: released at profile.Write\n"));
    const std::string saved = ProfileText();
    // The save that was held must still have finished with the typed APN.
    EXPECT_NE(saved.find("\"apnNameEdit\"=\"again.zelv\""), std::string::npos) << saved;
}

// Settings problems reach the person: one box each, titled with the product
// name, naming the file.
class SettingsReportTest : public StartUpTest {
protected:
    // Ends the run through the title-bar close box.
    static Step Close() {
        return Do([](ZelvaneDlg& d) { EXPECT_TRUE(headless::ClickCloseBox(d.GetSafeHwnd())); });
    }
    // Keeps only the shown boxes whose text contains the given piece.
    std::vector<headless::MessageBoxRecord> Boxes(const std::string& containing) const {
        std::vector<headless::MessageBoxRecord> out;
        for (const auto& box : headless::MessageBoxes())
            if (box.text.find(containing) != std::string::npos) out.push_back(box);
        return out;
    }
    // Listed, picked and established: the override fields are usable.
    static std::vector<Step> Ready() {
        return {Listed(),
                Do([](ZelvaneDlg& d) { ASSERT_TRUE(headless::SelectItem(Item(d.Connection(), IDC_DEVICE_COMBO), 0)); }),
                [](ZelvaneDlg& d) { return d.Connection().IsEstablished(); }};
    }
    // Joins two step lists in order.
    static std::vector<Step> Then(std::vector<Step> first, std::vector<Step> more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    }
    std::string KeyFile() const { return m_configFolder + "/zelv/protect.key"; }
    // Starts a run as a new process would: no in-memory settings, no boxes recorded yet, and the
    // same two devices listed.
    void NewRun() {
        CWinApp::SetProfileStore(nullptr);
        headless::ClearMessageBoxes();
        EmptyTheLibrarysList();
        AddAdapters();
    }
};

TEST_F(SettingsReportTest, AStoredPasswordThatCannotBeReadIsToldOnceAndKeptUntilANewOneIsEntered) {
    // The first run seals a password. A 32-byte key file must then exist beside the settings.
    const std::string told = "The stored password could not be read and must be entered again";
    Run(Then(Ready(), {Do([](ZelvaneDlg& d) {
                           ASSERT_TRUE(headless::Click(Item(d.Connection(), IDC_PASSWORD_CHECK)));
                           ASSERT_TRUE(headless::TypeText(Item(d.Connection(), IDC_PASSWORD_EDIT), "Pw9xQz"));
                       }),
                       Close()}));
    const std::string key = [&] {
        std::ifstream in(KeyFile(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    ASSERT_EQ(key.size(), 32u);

    const struct {
        const char* what;
        std::function<void()> lose;
    } cases[] = {
        {"key deleted", [&] { ASSERT_EQ(::unlink(KeyFile().c_str()), 0); }},
        {"key replaced",
         [&] {
             // A replacement key of the same size and mode, so only its content differs from the
             // real one.
             std::ofstream(KeyFile(), std::ios::binary | std::ios::trunc) << std::string(32, 'z');
             ::chmod(KeyFile().c_str(), 0600);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file as sealed before the key is lost. It must come through a run without the key
        // unchanged.
        const std::string sealed = ProfileText();
        c.lose();
        NewRun();
        // Shown empty, told once, closed with the title-bar button: the
        // sealed value stays as it was and no new key takes the old one's place.
        Run({Listed(), Do([](ZelvaneDlg& d) { EXPECT_EQ(Text(d.Connection(), IDC_PASSWORD_EDIT), ""); }), Close()});
        const auto boxes = Boxes(told);
        ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(boxes[0].caption, ProductInfo::Instance().GetProductName());
        EXPECT_EQ(ProfileText(), sealed);
        // A deleted key must not be created anew by a run that could not read the password.
        if (std::string(c.what) == "key deleted") {
            EXPECT_FALSE(std::ifstream(KeyFile()).good());
        }

        // With the key back, the password is there again.
        std::ofstream(KeyFile(), std::ios::binary | std::ios::trunc) << key;
        ::chmod(KeyFile().c_str(), 0600);
        NewRun();
        Run({Listed(), Do([](ZelvaneDlg& d) {
                 EXPECT_EQ(d.Connection().GetDlgItem(IDC_PASSWORD_EDIT)->GetWindowText(), "Pw9xQz");
             }),
             Close()});
        EXPECT_TRUE(Boxes(told).empty());
    }

    // A new password entered replaces the one that could not be read.
    ASSERT_EQ(::unlink(KeyFile().c_str()), 0);
    NewRun();
    Run(Then(Ready(), {Do([](ZelvaneDlg& d) {
                           ASSERT_TRUE(headless::TypeText(Item(d.Connection(), IDC_PASSWORD_EDIT), "n3wPw"));
                       }),
                       Close()}));
    NewRun();
    Run({Listed(),
         Do([](ZelvaneDlg& d) { EXPECT_EQ(d.Connection().GetDlgItem(IDC_PASSWORD_EDIT)->GetWindowText(), "n3wPw"); }),
         Close()});
    EXPECT_TRUE(Boxes(told).empty());
}

// Each case puts an unreadable settings file in place. The run must show exactly one box, titled
// with the product name, whose text starts with the expected sentence and names the file.
TEST_F(SettingsReportTest, ASettingsFileSetAsideOrRefusedIsToldOnceNamingIt) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> damage;
        const char* told;
    } cases[] = {
        {"damaged", [](const std::string& f) { std::ofstream(f, std::ios::binary) << "[Zelv]\n"; },
         "The settings file could not be read and was set aside; the settings start anew."},
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "The settings file could not be read; settings will not be saved."},
        // Others may write to it: refused for that, however large, and left
        // where it is.
        {"larger than a load reads, writable by all",
         [](const std::string& f) {
             std::ofstream(f, std::ios::binary) << "Windows Registry Editor Version 5.00\n";
             // truncate pads the file with zeros to one byte past MAX_PROFILE_FILE. Mode 0666
             // makes it writable by all.
             ASSERT_EQ(::truncate(f.c_str(), platform::profile::MAX_PROFILE_FILE + 1), 0);
             ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
         },
         "The settings file could not be read; settings will not be saved."},
    };
    std::filesystem::create_directories(m_configFolder + "/zelv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage(ProfileFile());
        NewRun();
        ::testing::internal::CaptureStderr();
        Run({Listed(), Close()});
        ::testing::internal::GetCapturedStderr();
        const auto boxes = Boxes(ProfileFile());
        ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(boxes[0].caption, ProductInfo::Instance().GetProductName());
        // rfind with position 0 returning 0 means the box text starts with the expected sentence.
        EXPECT_EQ(boxes[0].text.rfind(c.told, 0), 0u) << boxes[0].text;
        // Set aside (renamed) only when the box says so.
        bool setAside = false;
        // A renamed copy starts with "user.reg.corrupt-". Such a copy must exist exactly when the
        // box says the file was set aside.
        for (const auto& e : std::filesystem::directory_iterator(m_configFolder + "/zelv")) {
            setAside = setAside || e.path().filename().string().rfind("user.reg.corrupt-", 0) == 0;
        }
        EXPECT_EQ(setAside, std::string(c.told).find("set aside") != std::string::npos);
        // Each case starts from an empty settings folder.
        std::filesystem::remove_all(m_configFolder + "/zelv");
        std::filesystem::create_directories(m_configFolder + "/zelv");
    }
}

TEST_F(SettingsReportTest, SettingsThatCannotBeSavedAreToldOnce) {
    // Faults set in this scope are undone when it ends.
    platform::fault::Scope faults;
    ::testing::internal::CaptureStderr();
    // Profile writes fail from here on, so the save at the close fails. It must be told in exactly
    // one box.
    Run({Listed(), Do([](ZelvaneDlg&) { platform::fault::FailFrom(platform::profile::FAULT_PROFILE_WRITE); }),
         Close()});
    ::testing::internal::GetCapturedStderr();
    const auto boxes = Boxes("The settings could not be saved.");
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(boxes[0].caption, ProductInfo::Instance().GetProductName());
    // The box names the settings file and says its temporary file cannot be written.
    EXPECT_NE(boxes[0].text.find(ProfileFile() + ": its temporary file cannot be written"), std::string::npos)
        << boxes[0].text;
}

// No folder to keep the settings in: HOME and XDG_CONFIG_HOME unset, and the
// password database without an entry for the user. Told once, in the box and
// on standard error, as any settings file that cannot be read; the program
// runs on, and nothing is written anywhere.
TEST_F(SettingsReportTest, NoSettingsFolderKnownIsToldOnceAndNothingIsSaved) {
    // Faults set in this scope are undone when it ends, including the failed password database
    // lookup below.
    platform::fault::Scope faults;
    // HOME is saved so it can be put back before any assertion can end the test early.
    const char* home = std::getenv("HOME");
    const std::string oldHome = home != nullptr ? home : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    // With both variables unset and the password database lookup failing, DefaultPath has no way
    // to find a folder. It must return an empty path.
    platform::fault::FailFrom(platform::profile::FAULT_PASSWORD_ENTRY);
    ASSERT_EQ(platform::profile::UserRegistryFile::DefaultPath(), "");
    ::testing::internal::CaptureStderr();
    Run(Then(Ready(), {Do([](ZelvaneDlg& d) {
                           ASSERT_TRUE(headless::Click(Item(d.Connection(), IDC_APN_NAME_CHECK)));
                           ASSERT_TRUE(headless::TypeText(Item(d.Connection(), IDC_APN_NAME_EDIT), "internet.zelv"));
                       }),
                       Close()}));
    const std::string told = ::testing::internal::GetCapturedStderr();
    // HOME is restored only if it was set before.
    if (home != nullptr) ::setenv("HOME", oldHome.c_str(), 1);
    const auto boxes = Boxes("no settings folder is known");
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(boxes[0].caption, ProductInfo::Instance().GetProductName());
    EXPECT_EQ(boxes[0].text,
              "The settings have no folder to be kept in.\n\nno settings folder is known (HOME and XDG_CONFIG_HOME are "
              "unset and the password database gives no home folder for the user); settings will not be saved");
    EXPECT_NE(told.find("no settings folder is known"), std::string::npos) << told;
    // The missing folder is told once at the start. The failing save at the close must not add a
    // second box.
    EXPECT_TRUE(Boxes("The settings could not be saved.").empty()) << ::testing::PrintToString(BoxTexts());
    // Nothing may be written anywhere, so the test's config folder stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(m_configFolder));
}

TEST_F(SettingsReportTest, APasswordThatCannotBeSealedIsToldNamingTheKeyFileAndNeverWrittenInClear) {
    std::filesystem::create_directories(m_configFolder + "/zelv");
    // A 32-byte key whose mode 0644 lets others read it. The program must refuse to seal with it.
    std::ofstream(KeyFile(), std::ios::binary) << std::string(32, 'k');
    ASSERT_EQ(::chmod(KeyFile().c_str(), 0644), 0);
    Run(Then(Ready(), {Do([](ZelvaneDlg& d) {
                           ASSERT_TRUE(headless::Click(Item(d.Connection(), IDC_PASSWORD_CHECK)));
                           ASSERT_TRUE(headless::TypeText(Item(d.Connection(), IDC_PASSWORD_EDIT), "Pw9xQz"));
                       }),
                       Close()}));
    const auto boxes = Boxes("The password was not saved");
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(boxes[0].caption, ProductInfo::Instance().GetProductName());
    // The box names the key file and its mode, and gives the chmod command that makes it usable.
    EXPECT_NE(boxes[0].text.find("the key file " + KeyFile() + " has mode 0644"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("chmod 600 " + KeyFile()), std::string::npos) << boxes[0].text;
    const std::string saved = ProfileText();
    // The password check box is still saved, but neither the password nor a passwordEdit entry
    // appears.
    EXPECT_NE(saved.find("\"passwordCheck\"=dword:00000001"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Pw9xQz"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("passwordEdit"), std::string::npos) << saved;

    // An empty field has nothing to lose: nothing is told.
    NewRun();
    // An empty password needs no sealing, so the loose key gives no box.
    Run(Then(Ready(),
             {Do([](ZelvaneDlg& d) { ASSERT_TRUE(headless::TypeText(Item(d.Connection(), IDC_PASSWORD_EDIT), "")); }),
              Close()}));
    EXPECT_TRUE(Boxes("The password was not saved").empty()) << ::testing::PrintToString(BoxTexts());
}

// ---- The desktop session's end during a box, or with a save that fails ----

// The session ends (SIGTERM) while a box waits for an answer that never comes:
// at the start (a damaged settings file), inside the Connection page's
// initialisation (a stored password whose key file is loose), inside the save
// at the close (a new password while the key file cannot be used); or while
// the save at the end fails. The program ends by itself, keeps what was typed
// once, and no box shown after the end waits: its text goes to standard error.
std::string PasswordValue(const std::string& profile) {
    // Returns the text from the "passwordEdit" entry up to the start of the "primaryDns" entry. It
    // is empty if there is no password entry. If "primaryDns" is missing, the length is npos minus
    // the position, and substr takes the rest of the file.
    const size_t at = profile.find("\"passwordEdit\"=");
    return at == std::string::npos ? std::string() : profile.substr(at, profile.find("\"primaryDns", at) - at);
}

// Each case ends the session with SIGTERM, either during a chosen box or from a step. The check
// then looks at what the program saved on its way out.
TEST_F(SettingsReportTest, TheSessionEndingDuringABoxEndsTheProgramAndKeepsWhatWasTyped) {
    const std::string zelv = m_configFolder + "/zelv";
    auto typeApnAndPassword = Do([](ZelvaneDlg& d) {
        ConnectionPage& p = d.Connection();
        ASSERT_TRUE(headless::Click(Item(p, IDC_APN_NAME_CHECK)));
        ASSERT_TRUE(headless::TypeText(Item(p, IDC_APN_NAME_EDIT), "typed.apn"));
        ASSERT_TRUE(headless::Click(Item(p, IDC_PASSWORD_CHECK)));
        ASSERT_TRUE(headless::TypeText(Item(p, IDC_PASSWORD_EDIT), "Pw9xQz"));
    });
    // A password sealed with a good key, whose key file is then made loose.
    Run(Then(Ready(), {typeApnAndPassword, Close()}));
    const std::string sealed = ProfileText();
    ASSERT_NE(sealed.find("\"passwordEdit\"=hex:"), std::string::npos) << sealed;
    const struct {
        const char* what;
        std::function<void()> before;
        const char* endsAt;  // the box during which the session ends; none: a step ends it
        std::vector<Step> steps;
        std::function<void(const std::string& profile)> check;
    } cases[] = {
        {"a damaged settings file",
         [&] { std::ofstream(ProfileFile(), std::ios::trunc) << "REGEDIT4\n[HKEY_"; },
         "was set aside",
         {},
         [](const std::string& profile) {
             EXPECT_NE(profile.find("\"autoconnectCheck\"=dword:00000000"), std::string::npos) << profile;
         }},
        {"a stored password whose key file is loose",
         [&] {
             // The sealed profile is put back and the key file is made readable by others. The
             // program cannot read the password, so it must keep the stored value unchanged.
             std::ofstream(ProfileFile(), std::ios::trunc) << sealed;
             ASSERT_EQ(::chmod(KeyFile().c_str(), 0644), 0);
         },
         "The stored password could not be read",
         {},
         [&](const std::string& profile) {
             // The password that could not be read is kept as it was.
             EXPECT_EQ(PasswordValue(profile), PasswordValue(sealed)) << profile;
         }},
        {"a new password while the key file is loose", [&] { std::filesystem::remove(ProfileFile()); },
         "The password was not saved", Then(Ready(), {typeApnAndPassword, Close()}),
         [](const std::string& profile) {
             EXPECT_NE(profile.find("\"apnNameEdit\"=\"typed.apn\""), std::string::npos) << profile;
             EXPECT_NE(profile.find("\"passwordCheck\"=dword:00000001"), std::string::npos) << profile;
             EXPECT_EQ(profile.find("Pw9xQz"), std::string::npos) << profile;
         }},
        {"a save that fails at the end",
         [&] {
             // The key is made usable again, so in this case only the save at the end can fail.
             ASSERT_EQ(::chmod(KeyFile().c_str(), 0600), 0);
             std::filesystem::remove(ProfileFile());
         },
         nullptr, Then(Ready(), {typeApnAndPassword, Do([&](ZelvaneDlg&) {
                                     // The settings folder is made writable by all just before the
                                     // signal, so the save at the end fails.
                                     ASSERT_EQ(::chmod(zelv.c_str(), 0777), 0);
                                     ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
                                 })}),
         [&](const std::string& profile) {
             // The folder's mode is put back before the checks, so the profile can be read and
             // later cases can write to it.
             ASSERT_EQ(::chmod(zelv.c_str(), 0700), 0);
             // Saved at the pick of the modem, not at the end.
             EXPECT_EQ(profile.find("typed.apn"), std::string::npos) << profile;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewRun();
        c.before();
        // Boxes other than the chosen one are answered OK. The chosen box sends SIGTERM and is
        // left unanswered, so only the end can close it.
        headless::SetMessageBoxHandler([&](const headless::MessageBoxRecord& box) {
            if (c.endsAt == nullptr || box.text.find(c.endsAt) == std::string::npos) return IDOK;
            ::kill(::getpid(), SIGTERM);
            return headless::NOT_ANSWERED;
        });
        ::testing::internal::CaptureStderr();
        RunProgram(c.steps);
        const std::string told = ::testing::internal::GetCapturedStderr();
        headless::SetMessageBoxHandler({});
        // Only the box the end came in was shown.
        EXPECT_EQ(headless::MessageBoxes().size(), c.endsAt != nullptr ? 1u : 0u)
            << ::testing::PrintToString(BoxTexts());
        if (c.endsAt == nullptr) {
            // The failed save at the end is told on standard error, prefixed with the product
            // name.
            EXPECT_NE(told.find(ProductInfo::Instance().GetProductName() + ": The settings could not be saved."),
                      std::string::npos)
                << told;
        }
        c.check(ProfileText());
    }
}
