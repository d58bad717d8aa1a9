// SPDX-License-Identifier: MIT
#include "platform/ui/dialog.h"

#include <stdexcept>

#include "platform/debug/debugoutput.h"
#include "platform/ui/windowstate.h"

namespace platform::ui {

using detail::WindowKind;
using detail::WindowState;

namespace {

// Thrown only by CDataExchange::Fail and caught only in UpdateData, so an exchange stops at the
// first control that fails.
struct DataExchangeFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Gives the state of control id when its kind is one of the two given; otherwise Fail throws.
// Passing the same kind twice accepts that one kind. Control itself fails first when the id names
// no control.
WindowState& ControlState(CDataExchange* pDX, int id, WindowKind kind, WindowKind kind2, const char* what) {
    WindowState* s = detail::Find(pDX->Control(id));
    if (s->kind != kind && s->kind != kind2)
        pDX->Fail("control " + std::to_string(id) + " is a " + detail::KindName(s->kind) + ", not " + what);
    return *s;
}

}  // namespace

// Looks the id up among the dialog's items through GetDlgItem. Fail throws when there is none, so
// a handle is always returned.
WindowHandle CDataExchange::Control(int id) {
    CWnd* c = m_pDlgWnd->GetDlgItem(id);
    if (c == nullptr) Fail("the dialog has no control " + std::to_string(id));
    return c->GetSafeHwnd();
}

void CDataExchange::Fail(const std::string& reason) { throw DataExchangeFailure(reason); }

// A second call for the same window does nothing. An object that already names a different window
// fails rather than being reattached.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    WindowHandle h = pDX->Control(id);
    if (control.GetSafeHwnd() == h) return;
    if (control.HasWindow())
        pDX->Fail("the object for control " + std::to_string(id) + " already names another window");
    control.Attach(h);
}

// Edits, labels and IP address controls are accepted. The text goes through the CWnd's window
// text, so an IP address control converts between its fields and the dotted form.
void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    WindowState* s = detail::Find(pDX->Control(id));
    if (s->kind != WindowKind::Edit && s->kind != WindowKind::Label && s->kind != WindowKind::IpAddress)
        pDX->Fail("control " + std::to_string(id) + " is a " + detail::KindName(s->kind) + ", not a text control");
    CWnd* c = WindowFromHandle(s->handle);
    if (pDX->m_bSaveAndValidate)
        value = c->GetWindowText();
    else
        c->SetWindowText(value);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    WindowState& s = ControlState(pDX, id, WindowKind::CheckBox, WindowKind::CheckBox, "a check box");
    if (pDX->m_bSaveAndValidate) {
        value = s.check;
    } else {
        // Any value but BST_CHECKED is stored as unchecked, as CButton::SetCheck does.
        s.check = value == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
        detail::Changed(s);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    WindowState& s = ControlState(pDX, id, WindowKind::ComboBox, WindowKind::ComboBox, "a drop-down list");
    if (pDX->m_bSaveAndValidate) {
        // With no selection, saving gives CB_ERR instead of -1.
        index = s.selection >= 0 ? s.selection : CB_ERR;
    } else {
        // An index outside the items clears the selection: 5 with 3 items stores -1.
        s.selection = index >= 0 && index < static_cast<int>(s.items.size()) ? index : -1;
        detail::Changed(s);
    }
}

CDialog::CDialog(int templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

// Fails, with a line to the debugger output, when the template is missing or the object already
// has a window. A child page sits at 0,0 in its parent and is always enabled. A dialog takes the
// template's position and its WS_DISABLED bit. The window is made hidden and its controls are made
// in template order before WM_INITDIALOG, so OnInitDialog finds them. The result is read after
// that message because its handler may destroy the window.
bool CDialog::CreateFromTemplate(WindowHandle parent, bool child) {
    const DialogTemplate* t = FindDialogTemplate(m_templateId);
    if (t == nullptr) {
        OutputDebugLine("CDialog: no dialog template " + std::to_string(m_templateId) + "\n");
        return false;
    }
    if (HasWindow()) {
        OutputDebugLine("CDialog: dialog " + std::to_string(m_templateId) + " already has a window\n");
        return false;
    }
    auto s = std::make_unique<WindowState>();
    s->kind = child ? WindowKind::Page : WindowKind::Dialog;
    s->id = m_templateId;
    s->text = t->caption != nullptr ? t->caption : "";
    s->style = t->style;
    s->x = child ? 0 : t->x;
    s->y = child ? 0 : t->y;
    s->cx = t->cx;
    s->cy = t->cy;
    s->visible = false;
    s->enabled = child || (t->style & WS_DISABLED) == 0;
    CreateOwnWindow(std::move(s), parent);
    for (const ControlTemplate& c : t->Controls()) detail::CreateControl(m_hWnd, c);
    SendMessage(WM_INITDIALOG, 0, 0);
    return HasWindow();
}

intptr_t CDialog::DoModal() {
    // The owner is taken before this dialog's window exists, so an ownerless dialog goes over the
    // modal window running now, never over itself.
    WindowHandle owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : detail::ActiveModal();
    if (!CreateFromTemplate(NO_WINDOW, false)) return -1;
    // Shown over its owner and kept above it.
    if (WindowState* s = State()) s->owner = owner;
    detail::SetInitialFocus(m_hWnd);
    ShowWindow(SW_SHOW);
    // Runs until EndDialog; its result is returned after the window is destroyed.
    int result = detail::RunModal(m_hWnd, owner);
    DestroyWindow();
    return result;
}

bool CDialog::Create(CWnd* parent) {
    // A null parent keeps the one given to the constructor.
    if (parent != nullptr) m_pParentWnd = parent;
    if (!CreateFromTemplate(NO_WINDOW, false)) return false;
    detail::SetInitialFocus(m_hWnd);
    // Shown only when the template has WS_VISIBLE; no modal run follows, so EndDialog is left to
    // the caller.
    if (const DialogTemplate* t = FindDialogTemplate(m_templateId); t != nullptr && (t->style & WS_VISIBLE) != 0)
        ShowWindow(SW_SHOW);
    return true;
}

void CDialog::EndDialog(int result) { detail::EndModal(m_hWnd, result); }

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    // A failed save keeps the dialog open with nothing ended.
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

// False without a window, or when an exchange step failed; in that case the reason is logged with
// the template id.
bool CDialog::UpdateData(bool saveAndValidate) {
    if (!HasWindow()) return false;
    CDataExchange dx(*this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure& e) {
        OutputDebugLine("UpdateData: dialog " + std::to_string(m_templateId) + ": " + e.what() + "\n");
        return false;
    }
    return true;
}

LResult CDialog::OnUnmapped(uint32_t message, WParam wParam, LParam lParam) {
    // WM_INITDIALOG is answered 1 or 0 from OnInitDialog. Clicks of IDOK and IDCANCEL go to OnOK
    // and OnCancel; every other message goes to CWnd.
    if (message == WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
    if (message == WM_COMMAND && HiWord(wParam) == BN_CLICKED) {
        if (LoWord(wParam) == IDOK) {
            OnOK();
            return 0;
        }
        if (LoWord(wParam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    return CWnd::OnUnmapped(message, wParam, lParam);
}

}  // namespace platform::ui
