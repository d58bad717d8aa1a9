/* SPDX-License-Identifier: MIT */
// Property sheets: a top-level window with a row of tabs, one page per tab, and
// the buttons OK and Cancel (Apply and Help when the flags ask for them).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace platform::ui {

class CPropertySheet;

struct PageSettings {
    uint32_t flags = PSP_HASHELP;
};

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(int templateId);
    // The tab's text: the template's caption.
    std::string Caption() const;
    CPropertySheet* Sheet() const { return m_sheet; }

    PageSettings m_psp;

protected:
    LResult OnUnmapped(uint32_t message, WParam wParam, LParam lParam) override;

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
};

struct SheetSettings {
    uint32_t flags = PSH_HASHELP;
    int startPage = 0;
};

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(std::string caption, CWnd* parent = nullptr, int selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // Shows the page, creating its window (and running its OnInitDialog) at its
    // first activation.
    bool SetActivePage(int index);
    bool SetActivePage(CPropertyPage* page);

    // As CDialog::DoModal; IDOK or IDCANCEL by the button that ended it.
    virtual intptr_t DoModal();
    bool Create(CWnd* parent = nullptr);
    void EndDialog(int result);

    // Base initialisation: creates and shows the start page. True.
    virtual bool OnInitDialog();

    const std::string& Caption() const { return m_caption; }
    WindowHandle TabRow() const { return m_tabs; }

    SheetSettings m_psh;

protected:
    LResult OnUnmapped(uint32_t message, WParam wParam, LParam lParam) override;

private:
    bool Build();
    int IndexOf(const CPropertyPage* page) const;

    std::string m_caption;
    CWnd* m_pParentWnd;
    std::vector<CPropertyPage*> m_pages;
    int m_active = -1;
    WindowHandle m_tabs = NO_WINDOW;
};

}  // namespace platform::ui
