/* SPDX-License-Identifier: MIT */
// Dialogs made from dialog templates, and the exchange of data between a
// dialog's controls and its members.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/wnd.h"

namespace platform::ui {

class CDialog;

class CDataExchange {
public:
    CDataExchange(CWnd& dialog, bool saveAndValidate) : m_pDlgWnd(&dialog), m_bSaveAndValidate(saveAndValidate) {}
    // The control with this id; ends the exchange with an error when there is none.
    WindowHandle Control(int id);
    [[noreturn]] void Fail(const std::string& reason);

    CWnd* m_pDlgWnd;
    bool m_bSaveAndValidate;  // true: controls to members; false: members to controls
};

// Makes the object name the dialog's control (once; later calls keep it).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Window text of a label, edit or IP address field.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// Check state of a check box.
void DDX_Check(CDataExchange* pDX, int id, int& value);
// Selection index of a drop-down list (CB_ERR for none).
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);

class CDialog : public CWnd {
public:
    explicit CDialog(int templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window, initialises it, shows it and runs it until EndDialog;
    // the window is destroyed before the call returns. -1 when the template is
    // missing or the window cannot be made.
    virtual intptr_t DoModal();
    // Creates the window without a modal run (shown when the template says so).
    bool Create(CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual bool OnInitDialog();  // exchanges data to the controls; true
    virtual void OnOK();          // exchanges data from the controls, then EndDialog(IDOK)
    virtual void OnCancel();      // EndDialog(IDCANCEL)
    virtual void DoDataExchange(CDataExchange* pDX);
    // False when an exchange failed (the reason goes to the debugger output).
    bool UpdateData(bool saveAndValidate = true);

    int TemplateId() const { return m_templateId; }

protected:
    LResult OnUnmapped(uint32_t message, WParam wParam, LParam lParam) override;
    // Builds the window of the template as a top-level dialog or a child page.
    bool CreateFromTemplate(WindowHandle parent, bool child);

    int m_templateId;
    CWnd* m_pParentWnd;
};

}  // namespace platform::ui
