// SPDX-License-Identifier: MIT
#include "platform/ui/winapp.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/threadsafety.h"
#include "platform/files/pipewrite.h"
#include "platform/module/modulepath.h"
#include "platform/sync/lock.h"
#include "platform/ui/backend.h"
#include "platform/ui/sessionend.h"
#include "platform/ui/windowstate.h"

namespace platform::ui {
namespace {

// The application object last constructed; its destructor clears this only while it still names
// that object, so destroying an older one leaves a newer one current.
CWinApp* g_app = nullptr;

Lock g_storeLock;
// The profile store is shared by every application object and thread. It is made on first use as
// an in-memory store and is reached only under g_storeLock.
std::shared_ptr<ProfileStore>& Store() REQUIRES(g_storeLock) {
    static std::shared_ptr<ProfileStore> store = std::make_shared<MemoryProfileStore>();
    return store;
}

}  // namespace

CWinApp::CWinApp(const char* appName) {
    // A null name takes the base name of the program file's path.
    m_appName = appName != nullptr ? appName : BaseNameOf(ProgramPath());
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

CWinApp* CurrentApp() { return g_app; }

bool CWinApp::InitInstance() { return true; }
int CWinApp::ExitInstance() { return 0; }

const MessageMap* CWinApp::GetMessageMap() const {
    static const MessageMap map{CCmdTarget::GetMessageMap(), {}};
    return &map;
}

void CWinApp::OnHelp() {}

void CWinApp::SetRegistryKey(const std::string& company) { m_registryKey = company; }

std::string CWinApp::SectionKeyPath(const std::string& section) const {
    // Without a key, each profile reader returns its default and each writer returns false without
    // touching the store. After SetRegistryKey("Co"), an application named "app" with section
    // "Settings" gives Software\Co\app\Settings.
    if (m_registryKey.empty()) return {};
    return "Software\\" + m_registryKey + "\\" + m_appName + "\\" + section;
}

void CWinApp::SetProfileStore(std::shared_ptr<ProfileStore> store) {
    LockGuard guard(g_storeLock);
    // A null store puts a fresh in-memory one back, so Store() never holds null.
    Store() = store ? std::move(store) : std::make_shared<MemoryProfileStore>();
}

std::shared_ptr<ProfileStore> CWinApp::GetProfileStore() {
    LockGuard guard(g_storeLock);
    // The caller gets its own shared pointer, so a store replaced meanwhile still lives until the
    // caller's read or write is done.
    return Store();
}

std::string CWinApp::GetProfileString(const std::string& section, const std::string& entry,
                                      const std::string& defaultValue) const {
    std::string key = SectionKeyPath(section);
    if (key.empty()) return defaultValue;
    auto v = GetProfileStore()->Read(key, entry);
    // A value stored under another type, such as one written by WriteProfileInt, is not converted:
    // the default comes back.
    if (v)
        if (const auto* s = std::get_if<std::string>(&*v)) return *s;
    return defaultValue;
}

int CWinApp::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) const {
    std::string key = SectionKeyPath(section);
    if (key.empty()) return defaultValue;
    auto v = GetProfileStore()->Read(key, entry);
    if (v)
        if (const auto* d = std::get_if<uint32_t>(&*v)) return static_cast<int>(*d);
    return defaultValue;
}

bool CWinApp::GetProfileBinary(const std::string& section, const std::string& entry,
                               std::vector<uint8_t>& value) const {
    std::string key = SectionKeyPath(section);
    if (key.empty()) return false;
    auto v = GetProfileStore()->Read(key, entry);
    if (v) {
        if (const auto* b = std::get_if<std::vector<uint8_t>>(&*v)) {
            // value is left as it was when the entry is missing, has another type, or no key is
            // set.
            value = *b;
            return true;
        }
    }
    return false;
}

bool CWinApp::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
    std::string key = SectionKeyPath(section);
    return !key.empty() && GetProfileStore()->Write(key, entry, value);
}

bool CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    std::string key = SectionKeyPath(section);
    return !key.empty() && GetProfileStore()->Write(key, entry, static_cast<uint32_t>(value));
}

bool CWinApp::WriteProfileBinary(const std::string& section, const std::string& entry, std::span<const uint8_t> value) {
    std::string key = SectionKeyPath(section);
    return !key.empty() && GetProfileStore()->Write(key, entry, std::vector<uint8_t>(value.begin(), value.end()));
}

int AppMessageBox(const std::string& text, uint32_t type) {
    CWinApp* app = CurrentApp();
    // The owner is the innermost live modal run of this thread, else the main window. Without an
    // application object the caption is empty.
    WindowHandle owner = detail::ActiveModal();
    if (owner == NO_WINDOW && app != nullptr && app->m_pMainWnd != nullptr) owner = app->m_pMainWnd->GetSafeHwnd();
    return detail::ShowMessageBox(owner, text, app != nullptr ? app->m_appName : std::string(), type);
}

int AppMain(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "";
    BackendKind kind = BackendKind::Fltk;
    // An unset or empty variable keeps FLTK. Any other value but "headless" or "fltk" ends with
    // code 2 before a backend is opened.
    if (const char* env = std::getenv(UI_BACKEND_ENV); env != nullptr && *env != '\0') {
        if (std::strcmp(env, "headless") == 0) {
            kind = BackendKind::Headless;
        } else if (std::strcmp(env, "fltk") != 0) {
            files::WriteErrorLine(program + ": unknown value of " + UI_BACKEND_ENV + ": \"" + env +
                                  "\" (headless or fltk)");
            return 2;
        }
    }
    if (!SelectBackend(kind)) {
        files::WriteErrorLine(program + ": cannot open the display");
        return 1;
    }
    CWinApp* app = CurrentApp();
    if (app == nullptr) {
        files::WriteErrorLine(program + ": no application object");
        return 1;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-iconic") == 0) app->m_nCmdShow = SW_SHOWMINIMIZED;
    // The watch is made on this thread, so the message loops below are the ones that deliver
    // WM_ENDSESSION. It lives through InitInstance, the loop and ExitInstance.
    detail::SessionEndWatch sessionEnd;
    if (app->InitInstance()) {
        // Windows made by InitInstance and left open run until they are closed.
        detail::RunMessageLoop([] { return detail::WindowCount() == 0; }, detail::OnSessionEnd::GoOn);
    }
    // ExitInstance runs whether or not InitInstance succeeded, and its result is the exit code.
    return app->ExitInstance();
}

}  // namespace platform::ui
