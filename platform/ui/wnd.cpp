// SPDX-License-Identifier: MIT
#include "platform/ui/wnd.h"

#include "platform/ui/winapp.h"
#include "platform/ui/windowstate.h"

namespace platform::ui {

using detail::WindowKind;
using detail::WindowState;

// Only the object registered as the window's handler destroys it. An attached object only gives up
// its claim, so the control stays alive. A wrapper or any other object leaves the window alone.
// Destroy can leave the window in the table when its destruction has to wait, so the handler is
// looked up again afterwards.
CWnd::~CWnd() {
    WindowState* s = detail::Find(m_hWnd);
    if (s == nullptr) return;
    if (s->handler == this) {
        detail::Destroy(m_hWnd);
        // A window that could not be destroyed here (another thread) no longer
        // has a handler.
        if (WindowState* left = detail::Find(m_hWnd)) left->handler = nullptr;
    } else if (s->attached == this) {
        s->attached = nullptr;
    }
}

// Each call looks the handle up again in the table, so every method sees null once the window is
// gone and checks for it before touching the state.
WindowState* CWnd::State() const { return detail::Find(m_hWnd); }

bool CWnd::HasWindow() const { return State() != nullptr; }

// Binds to any live window, but claims the attached slot only when no handler and no other
// attached object hold it; ObjectOf then hands out the first of these. An unknown handle returns
// false and leaves m_hWnd as it was.
bool CWnd::Attach(WindowHandle handle) {
    WindowState* s = detail::Find(handle);
    if (s == nullptr) return false;
    m_hWnd = handle;
    if (s->handler == nullptr && s->attached == nullptr) s->attached = this;
    return true;
}

// Clears the attached slot only when this object holds it, and returns the previous handle even
// when that window is already gone.
WindowHandle CWnd::Detach() {
    WindowHandle h = m_hWnd;
    if (WindowState* s = State(); s != nullptr && s->attached == this) s->attached = nullptr;
    m_hWnd = NO_WINDOW;
    return h;
}

// The parent's queue is copied in before registration, so the window is never in the table without
// its thread's queue. The child can be listed only after Register has given it a handle. The
// backend hears of the window last, when parent, queue and handle are all set. With no live parent
// the state keeps whatever queue it came with.
WindowHandle CWnd::CreateOwnWindow(std::unique_ptr<WindowState> state, WindowHandle parent) {
    state->handler = this;
    state->parent = parent;
    if (WindowState* p = detail::Find(parent)) state->queue = p->queue;
    WindowHandle h = detail::Register(std::move(state));
    m_hWnd = h;
    if (WindowState* p = detail::Find(parent)) p->children.push_back(h);
    detail::CurrentBackend().Created(*detail::Find(h));
    return h;
}

int CWnd::GetDlgCtrlID() const {
    WindowState* s = State();
    return s != nullptr ? s->id : 0;
}

// Searches direct children only, in the order they were added, and returns the first with the id;
// ObjectOf may make a wrapper the first time a control is asked for.
CWnd* CWnd::GetDlgItem(int id) const {
    WindowState* s = State();
    if (s == nullptr) return nullptr;
    for (WindowHandle c : s->children) {
        WindowState* cs = detail::Find(c);
        if (cs != nullptr && cs->id == id) return detail::ObjectOf(*cs);
    }
    return nullptr;
}

CWnd* CWnd::GetParent() const {
    WindowState* s = State();
    if (s == nullptr) return nullptr;
    WindowState* p = detail::Find(s->parent);
    return p != nullptr ? detail::ObjectOf(*p) : nullptr;
}

namespace {

std::string IpText(const WindowState& s) {
    std::string out;
    for (size_t i = 0; i < 4; ++i) {
        if (i != 0) out += '.';
        out += std::to_string(s.ip[i].value_or(0));
    }
    return out;
}

// Fills the four fields from dotted text: each part of digits gives a field
// (values above 255 become 255); a missing or non-numeric part leaves it blank.
void SetIpText(WindowState& s, std::string_view text) {
    // Every field is cleared first, so empty text leaves all four blank. Worked example: "1.300.x"
    // gives 1, then 255, then blank, then blank (no fourth part). Parts after the fourth are
    // ignored. A trailing dot gives an empty part, which stays blank.
    s.ip = {};
    if (text.empty()) return;
    size_t field = 0;
    size_t start = 0;
    while (field < 4 && start <= text.size()) {
        size_t dot = text.find('.', start);
        std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        bool digits =
            !part.empty() && part.size() <= 10 && part.find_first_not_of("0123456789") == std::string_view::npos;
        if (digits) {
            unsigned long v = std::stoul(std::string(part));
            s.ip[field] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
        ++field;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
}

}  // namespace

// A combo box returns before Changed, so setting its text neither alters nor redraws it.
void CWnd::SetWindowText(std::string_view text) {
    WindowState* s = State();
    if (s == nullptr) return;
    switch (s->kind) {
        case WindowKind::IpAddress:
            SetIpText(*s, text);
            break;
        case WindowKind::ComboBox:
            return;  // a drop-down list has no text of its own
        default:
            s->text = std::string(text);
            break;
    }
    detail::Changed(*s);
}

std::string CWnd::GetWindowText() const {
    WindowState* s = State();
    if (s == nullptr) return {};
    switch (s->kind) {
        case WindowKind::IpAddress:
            return IpText(*s);
        case WindowKind::ComboBox:
            // The selected item, or empty when the selection is -1 or past the end of the list.
            return s->selection >= 0 && s->selection < static_cast<int>(s->items.size())
                       ? s->items[static_cast<size_t>(s->selection)]
                       : std::string();
        default:
            return s->text;
    }
}

// Returns whether the window was disabled before, not success: enabling a disabled window returns
// true. The backend is told only when the state actually flips.
bool CWnd::EnableWindow(bool enable) {
    WindowState* s = State();
    if (s == nullptr) return false;
    bool wasDisabled = !s->enabled;
    if (s->enabled != enable) {
        s->enabled = enable;
        detail::Changed(*s);
    }
    return wasDisabled;
}

bool CWnd::IsWindowEnabled() const {
    WindowState* s = State();
    return s != nullptr && s->enabled;
}

// Returns the previous visibility. Only a top-level window (no parent) is marked minimised; a
// child asked to minimise is just shown. Other show commands show the window without touching its
// minimised flag.
bool CWnd::ShowWindow(int showCommand) {
    WindowState* s = State();
    if (s == nullptr) return false;
    bool wasVisible = s->visible;
    switch (showCommand) {
        case SW_HIDE:
            s->visible = false;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            s->visible = true;
            s->minimised = s->parent == NO_WINDOW;
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            s->visible = true;
            s->minimised = false;
            break;
        default:
            s->visible = true;
            break;
    }
    detail::Changed(*s);
    return wasVisible;
}

bool CWnd::IsWindowVisible() const {
    WindowState* s = State();
    return s != nullptr && s->visible;
}

bool CWnd::IsIconic() const {
    WindowState* s = State();
    return s != nullptr && s->minimised;
}

void CWnd::UpdateWindow() {
    if (WindowState* s = State()) detail::Changed(*s);
}

bool CWnd::GetClientRect(Rect& rect) const {
    WindowState* s = State();
    if (s == nullptr) return false;
    // Dialog units to pixels with the current base units: cx 100 at x 6 gives 150; cy 50 at y 13
    // gives 650/8, truncated to 81.
    rect = {0, 0, detail::PixelsX(s->cx), detail::PixelsY(s->cy)};
    return true;
}

// Returns the icon that slot held before, null when there was none.
IconHandle CWnd::SetIcon(IconHandle icon, bool big) {
    WindowState* s = State();
    if (s == nullptr) return nullptr;
    IconHandle& slot = big ? s->bigIcon : s->smallIcon;
    IconHandle old = slot;
    slot = icon;
    detail::Changed(*s);
    return old;
}

IconHandle CWnd::GetIcon(bool big) const {
    WindowState* s = State();
    if (s == nullptr) return nullptr;
    return big ? s->bigIcon : s->smallIcon;
}

// Only top-level dialogs and sheets have one. It is built on first use; revert builds a new one in
// place of any edited menu.
CMenu* CWnd::GetSystemMenu(bool revert) {
    WindowState* s = State();
    if (s == nullptr || s->parent != NO_WINDOW) return nullptr;
    if (s->kind != WindowKind::Dialog && s->kind != WindowKind::Sheet) return nullptr;
    if (revert || !s->systemMenu) {
        s->systemMenu = std::make_unique<CMenu>();
        s->systemMenu->AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
        s->systemMenu->AppendMenu(MF_SEPARATOR);
        s->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    }
    return s->systemMenu.get();
}

LResult CWnd::SendMessage(uint32_t message, WParam wParam, LParam lParam) {
    return ui::SendMessage(m_hWnd, message, wParam, lParam);
}

bool CWnd::PostMessage(uint32_t message, WParam wParam, LParam lParam) const {
    return ui::PostMessage(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(const std::string& text, const std::string& caption, uint32_t type) {
    std::string title = caption;
    // With no caption, the box takes the application's name, or "Error" when no application is
    // current.
    if (title.empty()) {
        CWinApp* app = CurrentApp();
        title = app != nullptr ? app->m_appName : std::string("Error");
    }
    return detail::ShowMessageBox(m_hWnd, text, title, type);
}

// False only when there is no window; true even when Destroy defers the destruction.
bool CWnd::DestroyWindow() {
    if (State() == nullptr) return false;
    detail::Destroy(m_hWnd);
    return true;
}

// Saves and restores m_current around the call, so a message sent from inside a handler leaves
// Default working on the outer message afterwards.
LResult CWnd::WindowProc(uint32_t message, WParam wParam, LParam lParam) {
    // What a message's handling writes to the profile is saved once, after it.
    const profile::WriteBurst burst(CWinApp::GetProfileStore());
    Current saved = m_current;
    m_current = {message, wParam, lParam};
    LResult result;
    if (const MessageMapEntry* e = GetMessageMap()->Find(message, wParam))
        result = e->call(*this, wParam, lParam);
    else
        result = OnUnmapped(message, wParam, lParam);
    m_current = saved;
    return result;
}

LResult CWnd::OnUnmapped(uint32_t message, WParam wParam, LParam lParam) {
    // Only WM_COMMAND gets a second chance in the application's map before the system's default
    // handling.
    if (message == WM_COMMAND) {
        if (CWinApp* app = CurrentApp()) {
            if (const MessageMapEntry* e = app->GetMessageMap()->Find(message, wParam))
                return e->call(*app, wParam, lParam);
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

LResult CWnd::DefWindowProc(uint32_t message, WParam wParam, LParam lParam) {
    return detail::DefaultProc(m_hWnd, message, wParam, lParam);
}

// Replays whatever message WindowProc last set as current; outside any handling that is the
// restored outer value.
LResult CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

void CWnd::OnSysCommand(uint32_t, LParam) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
bool CWnd::OnSetCursor(CWnd*, uint32_t, uint32_t) { return Default() != 0; }

// Clears the recorded icons so the record holds only what this paint draws.
PaintContext::PaintContext(CWnd& window) : m_window(window) {
    if (WindowState* s = detail::Find(window.m_hWnd)) s->drawnIcons.clear();
}

PaintContext::~PaintContext() = default;

void PaintContext::DrawIcon(int x, int y, IconHandle icon) {
    WindowState* s = detail::Find(m_window.m_hWnd);
    // A missing window or a null icon draws nothing. Otherwise the icon is recorded before the
    // backend draws it.
    if (s == nullptr || icon == nullptr) return;
    s->drawnIcons.push_back({x, y, icon->resourceId});
    detail::CurrentBackend().DrawIcon(*s, x, y, icon);
}

}  // namespace platform::ui
