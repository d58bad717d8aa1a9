// SPDX-License-Identifier: MIT
// The headless backend, and the person-level actions and readers of headless.h.
#include "platform/ui/headless.h"

#include <chrono>

#include "platform/base/threadsafety.h"
#include "platform/sync/lock.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/windowstate.h"
#include "platform/ui/wnd.h"

namespace platform::ui {

using detail::WindowKind;
using detail::WindowState;

namespace {

// Implements the headless backend and the test-facing actions and readers. Actions look up a
// window's state in the window model and check that a person could reach it: shown, enabled and of
// the right kind. They then move the focus where real input would and send the window messages
// that input causes, so the model's own handlers do the work. Readers walk the same model, often
// up the parent chain. Test handlers are shared across threads under g_handlerLock; the backend
// copies them out under the lock and calls them after releasing it, so a handler may itself call
// SetMessageBoxHandler or SetIdleHandler.
Lock g_handlerLock;
std::function<int(const headless::MessageBoxRecord&)> g_boxHandler GUARDED_BY(g_handlerLock);
std::function<bool()> g_idleHandler GUARDED_BY(g_handlerLock);

// Backend for runs with no toolkit: waiting blocks on the queue's condition variable, and message
// boxes are answered by the installed handler instead of being drawn.
class Headless : public detail::Backend {
public:
    void Wait(detail::MessageQueue& queue) override {
        std::function<bool()> idle;
        {
            LockGuard guard(g_handlerLock);
            idle = g_idleHandler;
        }
        // The idle handler gets the first turn; when it reports that it did work, Wait returns at
        // once so the caller's loop rechecks its queue and end condition before blocking.
        if (idle && idle()) return;
        UniqueLock lock(queue.lock);
        // Woken by posts; the time-out only lets a loop see an EndDialog made
        // outside a message (it never busy-waits on an empty queue).
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        // The loop absorbs spurious wake-ups: only a queued message or the fixed deadline ends it,
        // so one call blocks at most about 200 ms.
        while (queue.messages.empty())
            if (queue.posted.wait_until(lock, until) == std::cv_status::timeout) break;
    }
    // No toolkit loop runs here: every reason only wakes the layer's loop.
    void Wake(detail::MessageQueue& queue, detail::WakeReason) override { queue.posted.notify_all(); }
    int MessageBox(WindowHandle, const headless::MessageBoxRecord& box) override {
        std::function<int(const headless::MessageBoxRecord&)> handler;
        {
            LockGuard guard(g_handlerLock);
            handler = g_boxHandler;
        }
        // With no handler installed the box counts as answered with IDOK at once.
        const int answer = handler ? handler(box) : IDOK;
        // NOT_ANSWERED is 0, so any other answer, such as IDCANCEL or IDYES, is returned
        // unchanged.
        if (answer != headless::NOT_ANSWERED) return answer;
        // Up until the session ends.
        detail::RunMessageLoop([] { return false; }, detail::OnSessionEnd::End);
        // The loop's own condition never reports done, so only the session's end stops it; the box
        // then reports IDOK.
        return IDOK;
    }
};

// What a person needs to act on a control: it and every ancestor visible and not minimised, and it
// and every ancestor enabled.
bool ShownAndUsable(WindowHandle h) { return headless::IsShown(h) && headless::IsUsable(h); }

// Returns the state only for a window without a parent, so actions meant for a dialog refuse a
// handle to one of its controls; also null for an unknown handle.
WindowState* TopLevel(WindowHandle h) {
    WindowState* s = detail::Find(h);
    if (s == nullptr || s->parent != NO_WINDOW) return nullptr;
    return s;
}

}  // namespace

namespace detail {
// Adds each window's own offset, converted to pixels separately, from the window up to but not
// including the top-level window, whose position is left out because the box is relative to its
// client area. Example: a control at (10, 5) inside a group at (20, 30) gives x = PixelsX(10) +
// PixelsX(20).
headless::PixelBox Backend::Place(const WindowState& s) {
    headless::PixelBox box{0, 0, PixelsX(s.cx), PixelsY(s.cy)};
    for (const WindowState* p = &s; p != nullptr && p->parent != NO_WINDOW; p = Find(p->parent)) {
        box.x += PixelsX(p->x);
        box.y += PixelsY(p->y);
    }
    return box;
}

std::vector<headless::DrawnText> Backend::Drawn(WindowState& s) {
    // Headless drawing is one run with an all-zero box. An IP address control is built from its
    // parts with IpPartText, joined by dots: parts 10, 0, blank, 1 give "10.0..1".
    if (s.kind != WindowKind::IpAddress) return {{headless::VisibleText(s.handle)}};
    // Four fields, a blank one empty.
    std::string shown;
    for (size_t i = 0; i < s.ip.size(); ++i) {
        if (i != 0) shown += '.';
        shown += IpPartText(s, i);
    }
    return {{shown}};
}

Backend& HeadlessBackend() {
    // A function-local static, so the one Headless object is built on first use, with thread-safe
    // initialisation, and kept for the program's life.
    static Headless backend;
    return backend;
}
}  // namespace detail

namespace headless {

std::vector<MessageBoxRecord> MessageBoxes() { return detail::RecordedBoxes(); }
void ClearMessageBoxes() { detail::ClearRecordedBoxes(); }

// Replaces any earlier handler; an empty function restores the IDOK default. A box whose handler
// is already running keeps its copy, so the change applies from the next box.
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler) {
    LockGuard guard(g_handlerLock);
    g_boxHandler = std::move(handler);
}

// Same copy-out rule as the box handler: a modal run already inside Wait keeps the handler it
// copied.
void SetIdleHandler(std::function<bool()> handler) {
    LockGuard guard(g_handlerLock);
    g_idleHandler = std::move(handler);
}

// Only push buttons and check boxes take a click. The state change and notification come from the
// control's BM_CLICK handling, sent after the focus moves, so code reacting to the click sees the
// button focused.
bool Click(WindowHandle control) {
    WindowState* s = detail::Find(control);
    if (s == nullptr || !ShownAndUsable(control)) return false;
    if (s->kind != WindowKind::PushButton && s->kind != WindowKind::CheckBox) return false;
    // A button clicked takes the focus, as one does under the pointer.
    detail::SetFocus(control);
    SendMessage(control, BM_CLICK, 0, 0);
    return true;
}

bool SelectItem(WindowHandle comboBox, int index) {
    WindowState* s = detail::Find(comboBox);
    // The model's selection is set and marked changed before the parent hears CBN_SELENDOK, so the
    // parent's handler reads the new selection; the control id goes into the low word, cut to 16
    // bits.
    if (s == nullptr || s->kind != WindowKind::ComboBox || !ShownAndUsable(comboBox)) return false;
    // An index outside 0..count-1, such as 3 with three items, is refused with nothing changed.
    if (index < 0 || index >= static_cast<int>(s->items.size())) return false;
    detail::SetFocus(comboBox);
    s->selection = index;
    detail::Changed(*s);
    SendMessage(s->parent, WM_COMMAND, MakeWParam(static_cast<uint16_t>(s->id), CBN_SELENDOK), ToLParam(comboBox));
    return true;
}

bool TypeText(WindowHandle control, const std::string& text) {
    WindowState* s = detail::Find(control);
    if (s == nullptr || !ShownAndUsable(control)) return false;
    if (s->kind == WindowKind::IpAddress || s->kind == WindowKind::Edit) detail::SetFocus(control);
    if (s->kind == WindowKind::IpAddress) {
        s->ip = {};
        s->ipTyping = {};
        detail::Changed(*s);
        detail::TypeIntoIpFields(*s, text);
        return true;
    }
    if (s->kind != WindowKind::Edit) return false;
    // An edit's whole text is replaced through SetWindowText, whatever its caret or selection.
    WindowFromHandle(control)->SetWindowText(text);
    return true;
}

bool Paste(WindowHandle control, const std::string& text) {
    WindowState* s = detail::Find(control);
    if (s == nullptr || s->kind != WindowKind::IpAddress || !ShownAndUsable(control)) return false;
    detail::SetFocus(control);
    detail::PasteIntoIpFields(*s, text);
    return true;
}

bool PressKey(WindowHandle topLevel, Key key, unsigned modifiers) {
    WindowState* s = TopLevel(topLevel);
    // Only the window's own enabled flag is checked, since a top-level window has no parent; a
    // dialog disabled by a nested modal run therefore refuses keys.
    if (s == nullptr || !s->enabled || !IsShown(topLevel)) return false;
    if (detail::DialogKey(topLevel, key, modifiers)) return true;
    // The focused control's own keys: of these only those of an address,
    // Backspace and the caret's Left and Right.
    const WindowHandle focus = detail::FocusOf(topLevel);
    WindowState* f = detail::Find(focus);
    // A key nobody takes still returns true: a person could press it, even if nothing happens.
    if (f == nullptr || f->kind != WindowKind::IpAddress || !ShownAndUsable(focus)) return true;
    // Backspace goes through the same path as typed text, as the '\b' key.
    if (key == Key::Backspace) detail::TypeIntoIpFields(*f, "\b");
    if (key == Key::Left || key == Key::Right) detail::MoveIpCaret(*f, key == Key::Right);
    return true;
}

WindowHandle FocusedControl(WindowHandle topLevel) { return detail::FocusOf(topLevel); }

std::vector<DrawnText> MessageBoxTexts() { return detail::DrawnMessageBox(); }

bool ChooseSystemMenuItem(WindowHandle topLevel, uint32_t id) {
    WindowState* s = TopLevel(topLevel);
    // Only the enabled flag is checked here, not visibility; the id must name a non-separator item
    // of the system menu before WM_SYSCOMMAND is sent.
    if (s == nullptr || !s->enabled) return false;
    CMenu* menu = WindowFromHandle(topLevel)->GetSystemMenu(false);
    if (menu == nullptr) return false;
    for (const MenuItem& item : menu->Items()) {
        if (!item.separator && item.id == id) {
            SendMessage(topLevel, WM_SYSCOMMAND, id, 0);
            return true;
        }
    }
    return false;
}

bool PressEscape(WindowHandle topLevel) {
    WindowState* s = TopLevel(topLevel);
    if (s == nullptr || !s->enabled || !s->visible) return false;
    WindowHandle cancel = NO_WINDOW;
    for (WindowHandle c : s->children)
        if (WindowState* cs = detail::Find(c); cs != nullptr && cs->id == IDCANCEL) cancel = c;
    // A Cancel button that exists but is disabled refuses Escape, as it would for a person;
    // otherwise IDCANCEL is sent to the dialog.
    if (WindowState* cs = detail::Find(cancel); cs != nullptr && !cs->enabled) return false;
    SendMessage(topLevel, WM_COMMAND, MakeWParam(static_cast<uint16_t>(IDCANCEL), BN_CLICKED), ToLParam(cancel));
    return true;
}

bool PressAltF4(WindowHandle topLevel) {
    WindowState* s = TopLevel(topLevel);
    if (s == nullptr || !s->visible) return false;
    // Enabled state is not checked here; the result is whatever the window-system close path
    // returns.
    return detail::CloseFromWindowSystem(topLevel);
}

// The close box takes the same close path as Alt+F4.
bool ClickCloseBox(WindowHandle topLevel) { return PressAltF4(topLevel); }

bool ClickTab(WindowHandle sheet, int index) {
    WindowState* s = TopLevel(sheet);
    if (s == nullptr || s->kind != WindowKind::Sheet || !s->enabled || !s->visible) return false;
    // Page switching is left to the sheet's CPropertySheet handler; any other handler type, or
    // SetActivePage refusing the index, yields false.
    auto* object = dynamic_cast<CPropertySheet*>(s->handler);
    return object != nullptr && object->SetActivePage(index);
}

Cursor PointerOver(WindowHandle window) {
    WindowState* s = detail::Find(window);
    if (s == nullptr || !IsShown(window)) return CurrentCursor();
    // The shape comes from the window's WM_SETCURSOR handling, given HTCLIENT and WM_MOUSEMOVE as
    // for a pointer over the client area; an unknown or hidden window leaves the current cursor
    // unchanged.
    SendMessage(window, WM_SETCURSOR, static_cast<WParam>(window), MakeLParam(HTCLIENT, WM_MOUSEMOVE));
    return CurrentCursor();
}

std::string VisibleText(WindowHandle window) {
    WindowState* s = detail::Find(window);
    if (s == nullptr) return {};
    std::string text = WindowFromHandle(window)->GetWindowText();
    // Only the length is kept, counted in bytes: "abc" reads "***", and a multi-byte character
    // gives several stars.
    if (s->kind == WindowKind::Edit && (s->style & ES_PASSWORD) != 0) return std::string(text.size(), '*');
    return text;
}

bool IsShown(WindowHandle window) {
    // Any hidden or minimised window on the way up makes the window unshown; it is shown only once
    // a parentless window is reached. A parent handle that no longer resolves ends the walk with
    // false.
    for (WindowState* s = detail::Find(window); s != nullptr; s = detail::Find(s->parent)) {
        if (!s->visible || s->minimised) return false;
        if (s->parent == NO_WINDOW) return true;
    }
    return false;
}

bool IsUsable(WindowHandle window) {
    WindowState* s = detail::Find(window);
    if (s == nullptr) return false;
    // Unlike IsShown, a parent handle that no longer resolves ends the walk with true, since only
    // a disabled window counts against it.
    for (; s != nullptr; s = detail::Find(s->parent))
        if (!s->enabled) return false;
    return true;
}

int IconShown(WindowHandle window) {
    WindowState* s = detail::Find(window);
    if (s == nullptr) return 0;
    // An icon control reports its own icon; any other window reports its big icon.
    IconHandle icon = s->kind == WindowKind::Icon ? s->icon : s->bigIcon;
    return icon != nullptr ? icon->resourceId : 0;
}

namespace {
// One line per window, indented two spaces per depth, followed by its children in order, depth
// first. Example: a disabled child at depth 1 with id 1 and text OK reads two spaces, its kind
// name, then 1 "OK" disabled.
void DescribeInto(WindowHandle h, int depth, std::string& out) {
    WindowState* s = detail::Find(h);
    if (s == nullptr) return;
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    out += detail::KindName(s->kind);
    // Numbers are appended after their prefix, not added to it: a prefix added
    // to the number's temporary makes GCC 12 at -O3 warn of an overlapping copy
    // that cannot happen.
    out += ' ';
    out += std::to_string(s->id);
    out += " \"" + VisibleText(h) + "\"";
    if (!s->enabled) out += " disabled";
    if (!s->visible) out += " hidden";
    if (s->minimised) out += " minimised";
    if (s->kind == WindowKind::CheckBox && s->check == BST_CHECKED) out += " checked";
    // Items are joined by '|' and the selected one is prefixed with '>': items A, B and C with
    // selection 1 read [A|>B|C], and a selection matching no index marks none.
    if (s->kind == WindowKind::ComboBox || s->kind == WindowKind::Tabs) {
        out += " [";
        for (size_t i = 0; i < s->items.size(); ++i) {
            if (i != 0) out += "|";
            if (static_cast<int>(i) == s->selection) out += ">";
            out += s->items[i];
        }
        out += "]";
    }
    if (s->kind == WindowKind::Progress) (out += ' ') += std::to_string(s->position);
    if (s->kind == WindowKind::Icon) (out += " icon ") += std::to_string(IconShown(h));
    out += "\n";
    for (WindowHandle c : s->children) DescribeInto(c, depth + 1, out);
}
}  // namespace

std::string Describe(WindowHandle window) {
    std::string out;
    DescribeInto(window, 0, out);
    return out;
}

std::vector<DrawnIcon> DrawnIcons(WindowHandle window) {
    WindowState* s = detail::Find(window);
    return s != nullptr ? s->drawnIcons : std::vector<DrawnIcon>{};
}

PixelBox PlaceInTopLevel(WindowHandle window) {
    WindowState* s = detail::Find(window);
    // The layout is the active backend's, so the same window can give different boxes under each
    // backend; an unknown handle gives an all-zero box.
    return s != nullptr ? detail::CurrentBackend().Place(*s) : PixelBox{};
}

WindowHandle OwnerOf(WindowHandle topLevel) {
    WindowState* s = TopLevel(topLevel);
    return s != nullptr ? s->owner : NO_WINDOW;
}

unsigned long NativeWindowId(WindowHandle topLevel) {
    WindowState* s = TopLevel(topLevel);
    // 0 for an unknown handle or a child window; otherwise whatever the active backend reports.
    return s != nullptr ? detail::CurrentBackend().NativeId(*s) : 0;
}

std::vector<DrawnText> DrawnTexts(WindowHandle control) {
    WindowState* s = detail::Find(control);
    return s != nullptr ? detail::CurrentBackend().Drawn(*s) : std::vector<DrawnText>{};
}

bool WindowManagerMinimise(WindowHandle topLevel, bool minimised) {
    WindowState* s = TopLevel(topLevel);
    // Only a visible top-level window can be iconified or restored this way.
    if (s == nullptr || !s->visible) return false;
    detail::WindowSystemMinimised(*s, minimised);
    return true;
}

int ModalDepth() { return detail::ModalDepthOfThread(); }
WindowHandle ActiveModalWindow() { return detail::ActiveModal(); }

}  // namespace headless
}  // namespace platform::ui
