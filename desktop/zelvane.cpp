// SPDX-License-Identifier: MIT
#include "desktop/zelvane.h"

#include <memory>

#include "desktop/productinfo.h"
#include "desktop/zelvanedlg.h"
#include "platform/profile/registryprofilestore.h"
#include "platform/profile/userregistryfile.h"

using namespace platform::ui;

namespace {

// The text is chosen by cause: an empty path means there is no folder, SetAside means the
// unreadable file was moved away and the settings start empty, and any other case means saving is
// refused. The loader's own message follows after a blank line.
std::string SettingsLoadText(const platform::profile::UserRegistryFile& file,
                             const platform::profile::UserRegistryFile::LoadResult& loaded) {
    using Status = platform::profile::UserRegistryFile::LoadStatus;
    if (file.Path().empty()) return "The settings have no folder to be kept in.\n\n" + loaded.message;
    if (loaded.status == Status::SetAside)
        return "The settings file could not be read and was set aside; the settings start anew.\n\n" + loaded.message;
    return "The settings file could not be read; settings will not be saved.\n\n" + loaded.message;
}

std::string SettingsSaveText(const std::string& error) { return "The settings could not be saved.\n\n" + error; }

}  // namespace

Zelvane::Zelvane() : CWinApp(nullptr) {}

Zelvane::~Zelvane() = default;

const MessageMap* Zelvane::GetMessageMap() const {
    static const MessageMap messages{CWinApp::GetMessageMap(), {map::Command(ID_HELP, &Zelvane::OnHelp)}};
    return &messages;
}

// insert returns false in its second member for a text already in the set, so a repeated problem
// shows nothing. The set is cleared by each InitInstance.
void Zelvane::ReportSettingsProblem(const std::string& text) {
    if (!m_settingsProblemsTold.insert(text).second) return;
    const std::string title = ProductInfo::Instance().GetProductName();
    // The box sits over the main window only when it has a handle; otherwise a temporary window
    // without a handle shows it.
    if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != NO_WINDOW) {
        m_pMainWnd->MessageBox(text, title, MB_OK);
    } else {
        CWnd().MessageBox(text, title, MB_OK);
    }
}

void ReportSettingsProblem(const std::string& text) {
    // dynamic_cast gives null when there is no application object or it is of another type. That
    // path has no memory of earlier texts.
    if (auto* app = dynamic_cast<Zelvane*>(CurrentApp())) {
        app->ReportSettingsProblem(text);
    } else {
        CWnd().MessageBox(text, ProductInfo::Instance().GetProductName(), MB_OK);
    }
}

bool Zelvane::InitInstance() {
    CWinApp::InitInstance();
    m_settingsProblemsTold.clear();
    // The current user's profile, kept in its file between runs.
    const std::string path = platform::profile::UserRegistryFile::DefaultPath();
    // With no folder known (an empty path) the file tells so as it loads, as
    // any other file that cannot be read, and refuses every save.
    auto file = std::make_shared<platform::profile::UserRegistryFile>(path);
    std::string blocked;  // why saving is refused, as the person was told at the start
    const auto loaded = file->Load();
    // Every load that returns a message is reported. Only a Failed load also records its message
    // as the reason every later save will be refused.
    if (!loaded.message.empty()) ReportSettingsProblem(SettingsLoadText(*file, loaded));
    if (loaded.status == platform::profile::UserRegistryFile::LoadStatus::Failed) blocked = loaded.message;
    auto store = std::make_shared<platform::profile::RegistryProfileStore>(file);
    // blocked is captured by value. A save that fails with exactly the reason already reported at
    // the start stays silent, while any other save error is reported (still once per text).
    store->SetSaveErrorHandler([this, blocked](const std::string& error) {
        if (error != blocked) ReportSettingsProblem(SettingsSaveText(error));
    });
    SetProfileStore(store);

    std::string companyProblem;
    // GetSettingsCompanyName may put DEFAULT_COMPANY_NAME in place of the product's company name.
    // The reason it gives goes through the same once-per-run report as the other problems.
    SetRegistryKey(ProductInfo::Instance().GetSettingsCompanyName(m_appName, companyProblem));
    if (!companyProblem.empty()) ReportSettingsProblem(companyProblem);
    ZelvaneDlg dlg(ProductInfo::Instance().GetProductName());
    // m_pMainWnd points at the dialog only while DoModal runs. Problems reported during the run
    // appear over it, and those before or after use a temporary window.
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}
