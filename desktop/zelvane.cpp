#include "desktop/zelvane.h"

#include <memory>

#include "desktop/productinfo.h"
#include "desktop/zelvanedlg.h"
#include "platform/profile/registryprofilestore.h"
#include "platform/profile/userregistryfile.h"

using namespace platform::ui;

Zelvane::Zelvane() : CWinApp(nullptr) {}

Zelvane::~Zelvane() = default;

const MessageMap* Zelvane::GetMessageMap() const {
    static const MessageMap messages{CWinApp::GetMessageMap(), {map::Command(ID_HELP, &Zelvane::OnHelp)}};
    return &messages;
}

bool Zelvane::InitInstance() {
    CWinApp::InitInstance();
    // The current user's profile, kept in its file between runs.
    const std::string path = platform::profile::UserRegistryFile::DefaultPath();
    std::shared_ptr<platform::profile::UserRegistryFile> file;
    if (!path.empty()) {
        file = std::make_shared<platform::profile::UserRegistryFile>(path);
        file->Load();
    }
    SetProfileStore(std::make_shared<platform::profile::RegistryProfileStore>(file));

    SetRegistryKey(ProductInfo::Instance().GetCompanyName());
    ZelvaneDlg dlg(ProductInfo::Instance().GetProductName());
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}
