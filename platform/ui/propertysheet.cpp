// SPDX-License-Identifier: MIT
#include "platform/ui/propertysheet.h"

#include <algorithm>

#include "platform/debug/debugoutput.h"
#include "platform/ui/windowstate.h"

namespace platform::ui {

using detail::WindowKind;
using detail::WindowState;

namespace {
// Layout of the sheet, in dialog units.
constexpr int MARGIN = 7;
// Height of the tab row above the page area; it enters both the sheet height and the vertical
// offset of each page.
constexpr int TAB_ROW = 14;
constexpr int BUTTON_W = 50;
constexpr int BUTTON_H = 14;
constexpr int BUTTON_GAP = 4;
// Control id given to the tab row child window.
constexpr int TAB_ROW_ID = 0x3020;
}  // namespace

// The template id goes to CDialog; Caption and the sheet's Build both look the template up by that
// id.
CPropertyPage::CPropertyPage(int templateId) : CDialog(templateId) {}

// Empty text when the template is not found or has no caption, so the tab is still added, just
// blank.
std::string CPropertyPage::Caption() const {
    const DialogTemplate* t = FindDialogTemplate(m_templateId);
    return t != nullptr && t->caption != nullptr ? t->caption : "";
}

// WM_INITDIALOG runs the page's OnInitDialog and returns 1 or 0; every other message goes straight
// to CWnd, bypassing any CDialog handling.
LResult CPropertyPage::OnUnmapped(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
    // A page has no OK or Cancel of its own; the sheet's buttons are the sheet's.
    return CWnd::OnUnmapped(message, wParam, lParam);
}

// The requested page is only recorded here; OnInitDialog clamps it into range once the sheet
// window exists.
CPropertySheet::CPropertySheet(std::string caption, CWnd* parent, int selectPage)
    : m_caption(std::move(caption)), m_pParentWnd(parent) {
    m_psh.startPage = selectPage;
}

CPropertySheet::~CPropertySheet() = default;

// A null page is ignored. Once the sheet is built the tab row exists, so a page added later gets
// its tab at once; before that Build fills the row from m_pages.
void CPropertySheet::AddPage(CPropertyPage* page) {
    if (page == nullptr) return;
    page->m_sheet = this;
    m_pages.push_back(page);
    if (WindowState* t = detail::Find(m_tabs)) {
        t->items.push_back(page->Caption());
        detail::Changed(*t);
    }
}

// Any index outside 0..count-1, including the -1 of an inactive sheet, gives null.
CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_active); }

// -1 for a page that was never added, which makes SetActivePage(page) fail through GetPage(-1).
int CPropertySheet::IndexOf(const CPropertyPage* page) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

bool CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(IndexOf(page)); }

// Before the sheet has a window, a valid index only replaces the start page. Afterwards the page's
// window is made as a child of the sheet at its first activation, the previous page is hidden but
// kept, and the tab row's selection follows.
bool CPropertySheet::SetActivePage(int index) {
    CPropertyPage* page = GetPage(index);
    if (page == nullptr) return false;
    if (!HasWindow()) {
        m_psh.startPage = index;
        return true;
    }
    if (!page->HasWindow()) {
        if (!page->CreateFromTemplate(m_hWnd, true)) return false;
        if (WindowState* ps = detail::Find(page->GetSafeHwnd())) {
            // Places the page just inside the tab row frame: x = 7 + 2 = 9, y = 7 + 14 + 2 = 23
            // dialog units.
            ps->x = MARGIN + 2;
            ps->y = MARGIN + TAB_ROW + 2;
            detail::Changed(*ps);
        }
    }
    if (CPropertyPage* old = GetActivePage(); old != nullptr && old != page) old->ShowWindow(SW_HIDE);
    m_active = index;
    page->ShowWindow(SW_SHOW);
    if (WindowState* t = detail::Find(m_tabs)) {
        t->selection = index;
        detail::Changed(*t);
    }
    detail::KeepFocusShown(m_hWnd);
    return true;
}

// Refuses an empty sheet or one that already has a window. The page area is the largest template
// width and the largest template height over all pages, so every page fits. Any missing template
// aborts before a window is made.
bool CPropertySheet::Build() {
    if (m_pages.empty()) {
        OutputDebugLine("CPropertySheet: no pages\n");
        return false;
    }
    if (HasWindow()) {
        OutputDebugLine("CPropertySheet: the sheet already has a window\n");
        return false;
    }
    int pw = 0, ph = 0;
    bool help = (m_psh.flags & PSH_HASHELP) != 0;
    for (CPropertyPage* p : m_pages) {
        const DialogTemplate* t = FindDialogTemplate(p->TemplateId());
        if (t == nullptr) {
            OutputDebugLine("CPropertySheet: no dialog template " + std::to_string(p->TemplateId()) + "\n");
            return false;
        }
        pw = std::max<int>(pw, t->cx);
        ph = std::max<int>(ph, t->cy);
        // A page that offers help gives the sheet its Help button.
        if ((p->m_psp.flags & PSP_HASHELP) != 0) help = true;
    }
    auto s = std::make_unique<WindowState>();
    s->kind = WindowKind::Sheet;
    s->text = m_caption;
    s->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Worked example: pages at most 200 by 100 give cx = 200 + 4 + 14 = 218 and cy = 7 + 14 + 100
    // + 4 + 7 + 14 + 7 = 153, so the buttons sit at y = 153 - 7 - 14 = 132.
    s->cx = pw + 4 + 2 * MARGIN;
    s->cy = MARGIN + TAB_ROW + ph + 4 + MARGIN + BUTTON_H + MARGIN;
    int sheetCx = s->cx;
    int buttonsY = s->cy - MARGIN - BUTTON_H;
    CreateOwnWindow(std::move(s), NO_WINDOW);

    // The tab row encloses the page area with 2 units to spare on each side, matching the +2
    // offset given to each page in SetActivePage.
    m_tabs = detail::CreateChild(m_hWnd, WindowKind::Tabs, TAB_ROW_ID, "", MARGIN, MARGIN, pw + 4, TAB_ROW + ph + 4,
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP);
    if (WindowState* t = detail::Find(m_tabs)) {
        for (CPropertyPage* p : m_pages) t->items.push_back(p->Caption());
        detail::Changed(*t);
    }
    struct Button {
        int id;
        const char* text;
        bool enabled;
    };
    // Apply is created disabled; OK is the default button and starts the buttons' group.
    std::vector<Button> buttons{{IDOK, "OK", true}, {IDCANCEL, "Cancel", true}};
    if ((m_psh.flags & PSH_NOAPPLYNOW) == 0) buttons.push_back({ID_APPLY_NOW, "&Apply", false});
    if (help) buttons.push_back({IDHELP, "Help", true});
    // Right-aligns the row. With three buttons and cx 218, x = 218 - 7 - 3 * 54 + 4 = 53, and the
    // last button ends at 53 + 2 * 54 + 50 = 211, one margin from the edge.
    int x = sheetCx - MARGIN - static_cast<int>(buttons.size()) * (BUTTON_W + BUTTON_GAP) + BUTTON_GAP;
    for (const Button& b : buttons) {
        // The buttons are a group of their own: the arrows of a page or of
        // the tab row never reach them.
        uint32_t style =
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
        if (!b.enabled) style |= WS_DISABLED;
        detail::CreateChild(m_hWnd, WindowKind::PushButton, b.id, b.text, x, buttonsY, BUTTON_W, BUTTON_H, style);
        x += BUTTON_W + BUTTON_GAP;
    }
    // WM_INITDIALOG reaches OnUnmapped, which calls the virtual OnInitDialog; the base version
    // activates the start page, creating its window.
    SendMessage(WM_INITDIALOG, 0, 0);
    detail::SetInitialFocus(m_hWnd);
    // The window can be gone by now if initialisation ended it, so the result is checked again
    // rather than assumed.
    return HasWindow();
}

bool CPropertySheet::OnInitDialog() {
    // Build guarantees at least one page, so the range is valid. With three pages a start page of
    // 5 becomes 2, and -1 becomes 0.
    int start = std::clamp(m_psh.startPage, 0, GetPageCount() - 1);
    SetActivePage(start);
    return true;
}

intptr_t CPropertySheet::DoModal() {
    // The owner is taken before Build: the parent's window if one was given, else the current
    // modal window.
    WindowHandle owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : detail::ActiveModal();
    if (!Build()) {
        // Ended in its initialisation (the session's end), or never made.
        m_active = -1;
        m_tabs = NO_WINDOW;
        return -1;
    }
    // Records the owner on the sheet's window state before it is shown and run.
    if (WindowState* s = State()) s->owner = owner;
    ShowWindow(SW_SHOW);
    int result = detail::RunModal(m_hWnd, owner);
    // After the modal loop the window is destroyed and the active page and tab row are cleared, so
    // GetActivePage and TabRow report nothing once the sheet is gone.
    DestroyWindow();
    m_active = -1;
    m_tabs = NO_WINDOW;
    return result;
}

// Modeless counterpart of DoModal. A null parent keeps the one given to the constructor. A failed
// Build leaves nothing shown.
bool CPropertySheet::Create(CWnd* parent) {
    if (parent != nullptr) m_pParentWnd = parent;
    if (!Build()) return false;
    ShowWindow(SW_SHOW);
    return true;
}

// Ends the modal loop of this window with the given result, which DoModal then returns.
void CPropertySheet::EndDialog(int result) { detail::EndModal(m_hWnd, result); }

LResult CPropertySheet::OnUnmapped(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
    // Only OK and Cancel clicks end the sheet, each with its own id; Apply, Help and every other
    // command fall through to CWnd.
    if (message == WM_COMMAND && HiWord(wParam) == BN_CLICKED) {
        switch (LoWord(wParam)) {
            case IDOK:
                EndDialog(IDOK);
                return 0;
            case IDCANCEL:
                EndDialog(IDCANCEL);
                return 0;
            default:
                break;
        }
    }
    return CWnd::OnUnmapped(message, wParam, lParam);
}

}  // namespace platform::ui
