// SPDX-License-Identifier: MIT
// The dialog manager's keyboard: the focus of each top-level window, the tab
// stops, the groups the arrow keys move in, and the keys a dialog or property
// sheet takes before its controls. Both backends hand their keys here, so a
// dialog answers the keyboard alike on either.
#include <algorithm>
#include <vector>

#include "platform/ui/propertysheet.h"
#include "platform/ui/windowstate.h"

namespace platform::ui::detail {
namespace {

using headless::Key;

// Climbs parent links until a window with no parent; null when the handle is unknown or a parent
// in the chain is no longer found.
WindowState* TopOf(WindowHandle h) {
    WindowState* s = Find(h);
    while (s != nullptr && s->parent != NO_WINDOW) s = Find(s->parent);
    return s;
}

// Only these six kinds can hold the focus; static controls, pages, dialogs and sheets never do.
bool TakesFocus(const WindowState& s) {
    switch (s.kind) {
        case WindowKind::PushButton:
        case WindowKind::CheckBox:
        case WindowKind::Edit:
        case WindowKind::ComboBox:
        case WindowKind::IpAddress:
        case WindowKind::Tabs:
            return true;
        default:
            return false;
    }
}

// Shown and enabled up to its top-level window (whose own states a modal run
// or the time before it is shown change).
bool Reachable(WindowHandle h) {
    WindowState* s = Find(h);
    // A top-level window itself never counts as reachable, so it is never a focus target.
    if (s == nullptr || s->parent == NO_WINDOW) return false;
    // Only the windows below the top-level one are checked for visible and enabled; a broken
    // parent chain ends with s null and gives false.
    for (; s != nullptr && s->parent != NO_WINDOW; s = Find(s->parent))
        if (!s->visible || !s->enabled) return false;
    return s != nullptr;
}

bool Focusable(WindowHandle h) {
    WindowState* s = Find(h);
    return s != nullptr && TakesFocus(*s) && Reachable(h);
}

// Every control of the tree, in the order a person tabs through them: a
// sheet's pages come right after its tab row (before the sheet's buttons).
void Controls(WindowHandle h, std::vector<WindowHandle>& out) {
    WindowState* s = Find(h);
    if (s == nullptr) return;
    // With a tab row among the children, pages are not walked where they sit but right after the
    // tab row; without one, each page's controls come in place. A page itself never enters the
    // list.
    const bool tabbed = std::any_of(s->children.begin(), s->children.end(), [](WindowHandle c) {
        WindowState* cs = Find(c);
        return cs != nullptr && cs->kind == WindowKind::Tabs;
    });
    for (WindowHandle c : s->children) {
        WindowState* cs = Find(c);
        if (cs == nullptr) continue;
        if (cs->kind == WindowKind::Page) {
            if (!tabbed) Controls(c, out);
            continue;
        }
        out.push_back(c);
        if (cs->kind != WindowKind::Tabs) continue;
        // Every page child of this window follows the tab row, whatever its place among the
        // children.
        for (WindowHandle p : s->children)
            if (WindowState* ps = Find(p); ps != nullptr && ps->kind == WindowKind::Page) Controls(p, out);
    }
}

// Unlike Controls, keeps only controls marked WS_TABSTOP that can take the focus now.
std::vector<WindowHandle> TabStops(WindowHandle top) {
    std::vector<WindowHandle> all, stops;
    Controls(top, all);
    for (WindowHandle c : all)
        if (WindowState* cs = Find(c); cs != nullptr && (cs->style & WS_TABSTOP) != 0 && Focusable(c))
            stops.push_back(c);
    return stops;
}

WindowHandle NextTabStop(WindowState& top, bool back) {
    std::vector<WindowHandle> all;
    // Walks every control, not only the stops, so the focus is found even when it is no tab stop.
    Controls(top.handle, all);
    const auto n = static_cast<long>(all.size());
    long at = -1;
    for (long i = 0; i < n; ++i)
        if (all[static_cast<size_t>(i)] == top.focus) at = i;
    // With the focus unknown, forward starts after the last entry and backward before the first,
    // so index 0 or n-1 comes first.
    if (at < 0) at = back ? 0 : n - 1;
    for (long k = 1; k <= n; ++k) {
        // Wraps both ways, for example n=5, at=0, back: ((0-1)%5+5)%5 = 4. Each control is tried
        // once, the last try being the focus itself; with n=0 the loop does not run and there is
        // no modulo by zero.
        const long i = ((at + (back ? -k : k)) % n + n) % n;
        const WindowHandle c = all[static_cast<size_t>(i)];
        if (WindowState* cs = Find(c); cs != nullptr && (cs->style & WS_TABSTOP) != 0 && Focusable(c)) return c;
    }
    return top.focus;
}

// The next control of the focused one's group (its siblings from a control
// marked WS_GROUP up to the next one so marked), round within the group.
WindowHandle NextInGroup(WindowHandle focus, bool back) {
    WindowState* f = Find(focus);
    WindowState* p = f != nullptr ? Find(f->parent) : nullptr;
    if (p == nullptr) return focus;
    const std::vector<WindowHandle>& sib = p->children;
    const auto n = static_cast<long>(sib.size());
    long at = 0;
    while (at < n && sib[static_cast<size_t>(at)] != focus) ++at;
    if (at == n) return focus;
    auto grouped = [&](long i) {
        WindowState* s = Find(sib[static_cast<size_t>(i)]);
        return s != nullptr && (s->style & WS_GROUP) != 0;
    };
    // The group starts at the nearest WS_GROUP sibling at or before the focus, or at the first
    // sibling.
    long first = at;
    while (first > 0 && !grouped(first)) --first;
    long end = at + 1;
    while (end < n && !grouped(end)) ++end;
    const long size = end - first;
    for (long k = 1; k < size; ++k) {
        // Example: WS_GROUP on siblings 1 and 4, focus at 2, so first=1, size=3; forward k=1 gives
        // 1+(2%3)=3, k=2 gives 1+(3%3)=1.
        const long i = first + ((at - first + (back ? -k : k)) % size + size) % size;
        if (Focusable(sib[static_cast<size_t>(i)])) return sib[static_cast<size_t>(i)];
    }
    return focus;
}

WindowHandle DefaultButton(WindowHandle top) {
    std::vector<WindowHandle> all;
    Controls(top, all);
    // The first reachable BS_DEFPUSHBUTTON in tab order; NO_WINDOW when none.
    for (WindowHandle c : all) {
        WindowState* cs = Find(c);
        if (cs != nullptr && cs->kind == WindowKind::PushButton && (cs->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            Reachable(c))
            return c;
    }
    return NO_WINDOW;
}

WindowHandle FirstStopOfPage(WindowState& top) {
    auto* sheet = dynamic_cast<CPropertySheet*>(top.handler);
    CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
    if (page == nullptr) return NO_WINDOW;
    // The first tab stop that has the active page among its ancestors; NO_WINDOW when the handler
    // is no property sheet or no page is active.
    for (WindowHandle c : TabStops(top.handle))
        for (WindowState* s = Find(c); s != nullptr; s = Find(s->parent))
            if (s->handle == page->GetSafeHwnd()) return c;
    return NO_WINDOW;
}

// Shows the page `step` away from the active one; round the pages when `wrap`.
void StepPage(WindowState& top, int step, bool wrap) {
    auto* sheet = dynamic_cast<CPropertySheet*>(top.handler);
    // An empty sheet returns before the modulo, which would divide by zero.
    if (sheet == nullptr || sheet->GetPageCount() == 0) return;
    const int count = sheet->GetPageCount();
    int next = sheet->GetActiveIndex() + step;
    // Example: 3 pages, active 0, step -1 with wrap: (-1%3+3)%3 = 2. Without wrap the same step
    // gives -1 and nothing changes.
    if (wrap) next = (next % count + count) % count;
    if (next < 0 || next >= count) return;
    sheet->SetActivePage(next);
}

}  // namespace

WindowHandle FocusOf(WindowHandle topLevel) {
    WindowState* t = Find(topLevel);
    // A stored focus whose window was destroyed reads as NO_WINDOW.
    if (t == nullptr || Find(t->focus) == nullptr) return NO_WINDOW;
    return t->focus;
}

void SetFocus(WindowHandle control) {
    WindowState* t = TopOf(control);
    WindowState* c = Find(control);
    // A top-level window cannot take its own focus. Whether the control is focusable is not
    // checked here.
    if (t == nullptr || c == nullptr || t == c) return;
    // IP typing restarts only when the focus moves to the control, not when it is set again.
    if (c->kind == WindowKind::IpAddress && t->focus != control) IpTypingStarts(*c);
    t->focus = control;
    CurrentBackend().Focused(*c);
}

void SetInitialFocus(WindowHandle topLevel) {
    WindowState* t = Find(topLevel);
    if (t == nullptr) return;
    // The default button is preferred over the first tab stop.
    WindowHandle to = DefaultButton(topLevel);
    if (to == NO_WINDOW) {
        const std::vector<WindowHandle> stops = TabStops(topLevel);
        if (!stops.empty()) to = stops.front();
    }
    if (to != NO_WINDOW) SetFocus(to);
}

void KeepFocusShown(WindowHandle topLevel) {
    WindowState* t = Find(topLevel);
    // Acts only when the focused control still exists but is hidden or disabled, for example on a
    // page no longer shown: the focus goes to the active page's first stop, else to the sheet's
    // tab row.
    if (t == nullptr || Find(t->focus) == nullptr || Reachable(t->focus)) return;
    WindowHandle to = FirstStopOfPage(*t);
    if (to == NO_WINDOW) {
        auto* sheet = dynamic_cast<CPropertySheet*>(t->handler);
        to = sheet != nullptr ? sheet->TabRow() : NO_WINDOW;
    }
    if (to != NO_WINDOW) SetFocus(to);
}

bool DialogKey(WindowHandle topLevel, Key key, unsigned modifiers) {
    WindowState* t = Find(topLevel);
    // True when the dialog took the key. Only enabled top-level windows take keys; otherwise the
    // control gets it.
    if (t == nullptr || t->parent != NO_WINDOW || !t->enabled) return false;
    const bool ctrl = (modifiers & headless::KEY_CTRL) != 0;
    const bool shift = (modifiers & headless::KEY_SHIFT) != 0;
    const WindowHandle focus = FocusOf(topLevel);
    // A focus that cannot be reached counts as none, with kind Dialog, so no control-specific
    // branch below applies to it.
    WindowState* f = Reachable(focus) ? Find(focus) : nullptr;
    const WindowKind kind = f != nullptr ? f->kind : WindowKind::Dialog;
    const bool isButton = kind == WindowKind::PushButton || kind == WindowKind::CheckBox;
    switch (key) {
        case Key::Tab:
            if (ctrl) {
                // Ctrl+Tab outside a sheet goes to the control; in a sheet it steps pages round.
                if (t->kind != WindowKind::Sheet) return false;
                StepPage(*t, shift ? -1 : 1, true);
            } else if (const WindowHandle to = NextTabStop(*t, shift); to != NO_WINDOW) {
                SetFocus(to);
            }
            return true;
        case Key::PageUp:
        case Key::PageDown:
            // Page keys belong to the dialog only with Ctrl inside a sheet.
            if (!ctrl || t->kind != WindowKind::Sheet) return false;
            StepPage(*t, key == Key::PageUp ? -1 : 1, true);
            return true;
        case Key::Escape: {
            WindowHandle cancel = NO_WINDOW;
            // The last direct child with id IDCANCEL is the cancel button.
            for (WindowHandle c : t->children)
                if (WindowState* cs = Find(c); cs != nullptr && cs->id == IDCANCEL) cancel = c;
            // A disabled cancel button makes Escape do nothing. With no cancel button, IDCANCEL is
            // still sent to the dialog, with a null control.
            if (WindowState* cs = Find(cancel); cs != nullptr && !cs->enabled) return true;
            SendMessage(topLevel, WM_COMMAND, MakeWParam(static_cast<uint16_t>(IDCANCEL), BN_CLICKED),
                        ToLParam(cancel));
            return true;
        }
        case Key::Return: {
            // With no default button to press, Return presses nothing: it is
            // no control's key (the toolkit would walk the focus with it).
            const WindowHandle press = kind == WindowKind::PushButton ? focus : DefaultButton(topLevel);
            if (press != NO_WINDOW) SendMessage(press, BM_CLICK, 0, 0);
            return true;
        }
        case Key::Space:
            // Space clicks a focused push or check button; a tab row takes it without action;
            // other controls get it.
            if (isButton) SendMessage(focus, BM_CLICK, 0, 0);
            return isButton || kind == WindowKind::Tabs;
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down: {
            const bool back = key == Key::Left || key == Key::Up;
            // Arrows step a tab row's pages without wrapping, move a button's focus round its
            // group, and reach other controls.
            if (kind == WindowKind::Tabs) {
                StepPage(*t, back ? -1 : 1, false);
                return true;
            }
            if (!isButton) return false;
            SetFocus(NextInGroup(focus, back));
            return true;
        }
        case Key::Backspace:
            // Backspace is always left to the focused control.
            return false;
    }
    return false;
}

}  // namespace platform::ui::detail
