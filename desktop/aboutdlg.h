/* SPDX-License-Identifier: MIT */
// The About box: product name, the program's version, the legal notice and the
// library's version.
#pragma once

#include "platform/ui/dialog.h"

inline constexpr const char* LIBRARY_FILE_NAME = "ZelvDll.dll";

class AboutDlg : public platform::ui::CDialog {
public:
    explicit AboutDlg(platform::ui::CWnd* parent = nullptr);
    ~AboutDlg() override;

    const platform::ui::MessageMap* GetMessageMap() const override;
    void DoDataExchange(platform::ui::CDataExchange* pDX) override;
    bool OnInitDialog() override;

    platform::ui::CStatic m_productName;
    platform::ui::CStatic m_version;
    platform::ui::CStatic m_copyright;
    platform::ui::CStatic m_dllVersion;
};
