// SPDX-License-Identifier: MIT
#include "tests/zelvane/zelvanefixture.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/ui/backend.h"
#include "platform/ui/controls.h"

using namespace platform::ui;

// Prepares each test on the headless backend with its own temporary folder as XDG_CONFIG_HOME, an
// in-memory profile store and a registry key. It also builds a simulated world of two default
// adapters, the first carrying a QMI modem with PIN1/PUK1 and 3 and 10 attempts. TearDown clears
// the handlers, destroys the dialog, pumps messages and empties the world, then drops the modem,
// the store, the variable and the folder. WaitUntil is the polling loop behind every wait. Item,
// Text, Usable and Shown resolve a control by id and query the headless backend.
void ZelvaneTest::SetUp() {
    ASSERT_TRUE(SelectBackend(BackendKind::Headless));
    headless::ClearMessageBoxes();
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char folder[] = "/tmp/zelvane-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    m_configFolder = folder;
    ::setenv("XDG_CONFIG_HOME", m_configFolder.c_str(), 1);
    CWinApp::SetProfileStore(std::make_shared<MemoryProfileStore>());
    m_app.SetRegistryKey("Manufacturer");

    AddAdapters();
}

void ZelvaneTest::AddAdapters() {
    auto& world = platform::sim::World::Instance();
    // Reset first so that no adapters from an earlier test remain in the shared world.
    world.Reset();
    platform::sim::QmiModemConfig config;
    config.pin1 = {PIN1, PUK1, true, 3, 10};
    // A derived fixture can override this hook to alter the configuration before the modem is
    // built from it.
    ConfigureModem(config);
    m_modem = std::make_shared<platform::sim::QmiModem>(config);
    auto adapters = platform::sim::World::DefaultAdapters();
    // Only the first default adapter gets the simulated modem, and its id is kept in m_modemId;
    // the second is added as it is.
    adapters[0].modem = m_modem;
    m_modemId = world.Add(adapters[0]);
    world.Add(adapters[1]);
}

void ZelvaneTest::TearDown() {
    // Empty handlers replace any a test installed, so none carries into teardown or the next test.
    headless::SetIdleHandler({});
    headless::SetMessageBoxHandler({});
    if (m_dlg) {
        // DestroyWindow only runs if a window exists, which covers a failed Create.
        if (m_dlg->HasWindow()) m_dlg->DestroyWindow();
        m_dlg.reset();
    }
    // Handles messages posted during destruction before the world is emptied.
    PumpMessages();
    EmptyTheLibrarysList();
    m_modem.reset();
    CWinApp::SetProfileStore(nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::filesystem::remove_all(m_configFolder, ec);
}

void ZelvaneTest::EmptyTheLibrarysList() {
    // The dialog unregistered when it closed, which stopped the library's
    // device monitor and emptied its list: with the world emptied too, the next
    // registration lists the adapters again (Open asserts that it does).
    platform::sim::World::Instance().Reset();
}

// Each check comes right after a pump, and the condition is checked at least once even when the
// timeout has passed. Polling sleeps 2 ms between rounds.
bool ZelvaneTest::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        PumpMessages();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

ZelvaneDlg& ZelvaneTest::Open() {
    m_dlg = std::make_unique<ZelvaneDlg>("Zelvane");
    EXPECT_TRUE(m_dlg->IsRegistered());
    EXPECT_TRUE(m_dlg->Create());
    EXPECT_TRUE(WaitUntil([&] {
        // Both adapters must be listed, modem first.
        return DeviceEntries() == std::vector<std::string>{MODEM, ETHERNET};
    })) << headless::Describe(m_dlg->GetSafeHwnd());
    return *m_dlg;
}

void ZelvaneTest::Establish(const std::string& name) {
    ASSERT_TRUE(Pick(name));
    ASSERT_TRUE(WaitUntil([&] { return Connection().IsEstablished() && Usable(Connection(), IDC_CONNECT); }));
}

WindowHandle ZelvaneTest::Item(const CWnd& page, int id) {
    CWnd* w = page.GetDlgItem(id);
    // A missing control yields NO_WINDOW rather than a null dereference.
    return w != nullptr ? w->GetSafeHwnd() : NO_WINDOW;
}

std::string ZelvaneTest::Text(const CWnd& page, int id) { return headless::VisibleText(Item(page, id)); }
bool ZelvaneTest::Usable(const CWnd& page, int id) { return headless::IsUsable(Item(page, id)); }
bool ZelvaneTest::Shown(const CWnd& page, int id) { return headless::IsShown(Item(page, id)); }

std::vector<std::string> ZelvaneTest::DeviceEntries() const {
    auto* combo = static_cast<CComboBox*>(m_dlg->Connection().GetDlgItem(IDC_DEVICE_COMBO));
    std::vector<std::string> out;
    if (combo == nullptr) return out;
    for (int i = 0; i < combo->GetCount(); ++i) out.push_back(combo->GetLBText(i));
    return out;
}

int ZelvaneTest::DeviceSelection() const {
    return static_cast<CComboBox*>(m_dlg->Connection().GetDlgItem(IDC_DEVICE_COMBO))->GetCurSel();
}

bool ZelvaneTest::Pick(const std::string& name) {
    const auto entries = DeviceEntries();
    // Selects the first entry that matches; false when no entry has the name.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == name) return headless::SelectItem(Item(Connection(), IDC_DEVICE_COMBO), static_cast<int>(i));
    return false;
}

std::vector<std::string> ZelvaneTest::BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& box : headless::MessageBoxes()) out.push_back(box.text);
    return out;
}
