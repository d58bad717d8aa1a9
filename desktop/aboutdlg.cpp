// SPDX-License-Identifier: MIT
#include "desktop/aboutdlg.h"

#include <vector>

#include "desktop/productinfo.h"
#include "desktop/resource.h"
#include "platform/version/versioninfo.h"

using namespace platform::ui;

AboutDlg::AboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}

AboutDlg::~AboutDlg() = default;

const MessageMap* AboutDlg::GetMessageMap() const {
    // Adds no handlers of its own: the map only chains to the dialog's, and is built once on the
    // first call.
    static const MessageMap messages{CDialog::GetMessageMap(), {}};
    return &messages;
}

void AboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Binds the four static controls of IDD_ABOUTBOX to the members whose texts OnInitDialog sets.
    DDX_Control(pDX, IDC_PRODUCT_NAME, m_productName);
    DDX_Control(pDX, IDC_VERSION, m_version);
    DDX_Control(pDX, IDC_COPYRIGHT, m_copyright);
    DDX_Control(pDX, IDC_DLL_VERSION, m_dllVersion);
}

bool AboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const ProductInfo& info = ProductInfo::Instance();
    SetWindowText("About " + info.GetProductName());
    m_version.SetWindowText("Version " + info.GetProductVersion());
    m_copyright.SetWindowText(info.GetLegalCopyright() + " " + info.GetCompanyName());
    m_productName.SetWindowText(info.GetProductDescription());

    std::string dllLine;
    std::vector<uint8_t> block;
    platform::VersionValue value;
    // The library's version comes from the root block ("\\") of its version resource; when the
    // file, the block or the fixed info is missing, the line stays empty.
    if (ReadVersionBlock(LIBRARY_FILE_NAME, block) && platform::QueryVersionValue(block, "\\", value) &&
        std::holds_alternative<platform::FixedVersionInfo>(value)) {
        const auto& fixed = std::get<platform::FixedVersionInfo>(value);
        dllLine = std::string("ZelvDll.dll Version ") + std::to_string(fixed.fileVersionMS >> 16) + "." +
                  std::to_string(fixed.fileVersionMS & 0xFFFF) + "." + std::to_string(fixed.fileVersionLS >> 16) + "." +
                  std::to_string(fixed.fileVersionLS & 0xFFFF);
    }
    // Set even when empty, so a version that could not be read clears the control's text.
    m_dllVersion.SetWindowText(dllLine);
    return true;
}
