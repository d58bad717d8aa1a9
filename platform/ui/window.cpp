// SPDX-License-Identifier: MIT
// The window model's core: the handle table, message queues, sending and posting,
// the default handling of messages, modal runs and message boxes.
#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "platform/base/threadsafety.h"
#include "platform/debug/debugoutput.h"
#include "platform/files/pipewrite.h"
#include "platform/sync/lock.h"
#include "platform/ui/controls.h"
#include "platform/ui/sessionend.h"
#include "platform/ui/windowstate.h"
#include "platform/ui/wnd.h"

namespace platform::ui::detail {
namespace {

// The table owns every window's state, keyed by handle number. next only counts up from 0x100, so
// no handle is zero and none is given twice: a stale handle finds nothing rather than a newer
// window.
struct Table {
    Lock lock;
    std::unordered_map<uintptr_t, std::unique_ptr<WindowState>> windows GUARDED_BY(lock);
    uintptr_t next GUARDED_BY(lock) = 0x100;
};

Table& TheTable() {
    static Table* table = new Table;  // lives to the end, past static destructors
    return *table;
}

// A window's code running on this thread (LoopState::running).
struct RunningCode {
    // Nested sends push and pop in stack order, so running always lists the windows whose code is
    // below on this thread's stack, innermost last.
    explicit RunningCode(WindowHandle window) { ThisThreadLoops().running.push_back(window); }
    ~RunningCode() { ThisThreadLoops().running.pop_back(); }
    RunningCode(const RunningCode&) = delete;
    RunningCode& operator=(const RunningCode&) = delete;
};

// Compares the calling thread with the thread of the window's queue; a child shares its parent's
// queue.
bool OnWindowThread(const WindowState& s) { return s.queue->thread == std::this_thread::get_id(); }

}  // namespace

const char* KindName(WindowKind kind) {
    switch (kind) {
        case WindowKind::Dialog:
            return "dialog";
        case WindowKind::Sheet:
            return "sheet";
        case WindowKind::Page:
            return "page";
        case WindowKind::Tabs:
            return "tabs";
        case WindowKind::Label:
            return "label";
        case WindowKind::Icon:
            return "icon";
        case WindowKind::PushButton:
            return "button";
        case WindowKind::CheckBox:
            return "checkbox";
        case WindowKind::GroupBox:
            return "groupbox";
        case WindowKind::Edit:
            return "edit";
        case WindowKind::ComboBox:
            return "combobox";
        case WindowKind::IpAddress:
            return "ipaddress";
        case WindowKind::Progress:
            return "progress";
    }
    return "?";
}

// Maps each ControlKind onto the WindowKind of the same name; a value outside the enum falls back
// to Label.
WindowKind KindOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return WindowKind::Label;
        case ControlKind::Icon:
            return WindowKind::Icon;
        case ControlKind::PushButton:
            return WindowKind::PushButton;
        case ControlKind::CheckBox:
            return WindowKind::CheckBox;
        case ControlKind::GroupBox:
            return WindowKind::GroupBox;
        case ControlKind::Edit:
            return WindowKind::Edit;
        case ControlKind::ComboBox:
            return WindowKind::ComboBox;
        case ControlKind::IpAddress:
            return WindowKind::IpAddress;
        case ControlKind::Progress:
            return WindowKind::Progress;
    }
    return WindowKind::Label;
}

std::shared_ptr<MessageQueue> ThreadQueue() { return ThisThreadLoops().queue; }

WindowHandle Register(std::unique_ptr<WindowState> state) {
    Table& t = TheTable();
    LockGuard guard(t.lock);
    // The number is taken and the counter advanced under the lock, so two threads registering at
    // once never get the same handle.
    WindowHandle h{t.next++};
    state->handle = h;
    // A window registered without a queue belongs to the registering thread.
    if (!state->queue) state->queue = ThreadQueue();
    t.windows.emplace(static_cast<uintptr_t>(h), std::move(state));
    return h;
}

WindowState* Find(WindowHandle handle) {
    if (handle == NO_WINDOW) return nullptr;
    Table& t = TheTable();
    LockGuard guard(t.lock);
    auto it = t.windows.find(static_cast<uintptr_t>(handle));
    return it == t.windows.end() ? nullptr : it->second.get();
}

void Unregister(WindowHandle handle) {
    std::unique_ptr<WindowState> gone;
    {
        Table& t = TheTable();
        LockGuard guard(t.lock);
        auto it = t.windows.find(static_cast<uintptr_t>(handle));
        // Unregistering a handle that is not in the table does nothing.
        if (it == t.windows.end()) return;
        gone = std::move(it->second);
        t.windows.erase(it);
    }
    // The wrapper and the state go outside the lock.
}

std::shared_ptr<MessageQueue> QueueOf(WindowHandle handle) {
    Table& t = TheTable();
    LockGuard guard(t.lock);
    auto it = t.windows.find(static_cast<uintptr_t>(handle));
    // Returns null for a handle no longer registered. The queue is shared, so a poster's copy
    // stays valid after the window goes.
    return it == t.windows.end() ? nullptr : it->second->queue;
}

size_t WindowCount() {
    Table& t = TheTable();
    LockGuard guard(t.lock);
    return t.windows.size();
}

std::vector<WindowHandle> TopLevelWindowsOfThisThread() {
    std::vector<WindowHandle> out;
    {
        Table& t = TheTable();
        LockGuard guard(t.lock);
        for (const auto& [handle, state] : t.windows)
            if (state->parent == NO_WINDOW && state->queue->thread == std::this_thread::get_id())
                out.push_back(state->handle);
    }
    // Handles only grow, so sorting gives creation order. DeliverSessionEnd thus tells the oldest
    // window first.
    std::sort(out.begin(), out.end());
    return out;
}

WindowHandle CreateChild(WindowHandle parent, WindowKind kind, int id, const std::string& text, int x, int y, int cx,
                         int cy, uint32_t style) {
    // Without a live parent no child is made. The child takes the parent's queue and thread;
    // WS_VISIBLE and WS_DISABLED in the style set its starting visibility and enablement.
    WindowState* p = Find(parent);
    if (p == nullptr) return NO_WINDOW;
    auto s = std::make_unique<WindowState>();
    s->kind = kind;
    s->id = id;
    s->text = text;
    s->style = style;
    s->visible = (style & WS_VISIBLE) != 0;
    s->enabled = (style & WS_DISABLED) == 0;
    s->parent = parent;
    s->x = x;
    s->y = y;
    s->cx = cx;
    s->cy = cy;
    s->queue = p->queue;
    WindowHandle h = Register(std::move(s));
    p->children.push_back(h);
    // The state was moved into the table, so it is looked up again. The backend is told only after
    // the child is registered and listed in its parent.
    CurrentBackend().Created(*Find(h));
    return h;
}

WindowHandle CreateControl(WindowHandle parent, const ControlTemplate& c) {
    WindowKind kind = KindOf(c.kind);
    std::string text = c.text != nullptr ? c.text : "";
    // Icon controls get no text. Their icon is loaded by id afterwards and the backend is told of
    // the change.
    WindowHandle h =
        CreateChild(parent, kind, c.id, kind == WindowKind::Icon ? std::string() : text, c.x, c.y, c.cx, c.cy, c.style);
    WindowState* s = Find(h);
    if (s != nullptr && kind == WindowKind::Icon && c.iconId != 0) {
        s->icon = LoadIconResource(c.iconId);
        CurrentBackend().Changed(*s);
    }
    return h;
}

// A handler comes first, then an attached object, else a wrapper made once by kind. The wrapper is
// kept in the state, so repeated calls return the same object until the window is unregistered.
CWnd* ObjectOf(WindowState& s) {
    if (s.handler != nullptr) return s.handler;
    if (s.attached != nullptr) return s.attached;
    if (!s.wrapper) {
        switch (s.kind) {
            case WindowKind::PushButton:
            case WindowKind::CheckBox:
            case WindowKind::GroupBox:
                s.wrapper = std::make_unique<CButton>();
                break;
            case WindowKind::ComboBox:
                s.wrapper = std::make_unique<CComboBox>();
                break;
            case WindowKind::Edit:
                s.wrapper = std::make_unique<CEdit>();
                break;
            case WindowKind::IpAddress:
                s.wrapper = std::make_unique<CIPAddressCtrl>();
                break;
            case WindowKind::Progress:
                s.wrapper = std::make_unique<CProgressCtrl>();
                break;
            case WindowKind::Label:
            case WindowKind::Icon:
                s.wrapper = std::make_unique<CStatic>();
                break;
            default:
                s.wrapper = std::make_unique<CWnd>();
                break;
        }
        s.wrapper->m_hWnd = s.handle;
    }
    return s.wrapper.get();
}

namespace {

// Whether code of the window, or of a window inside it, runs below on this
// thread's stack.
bool Running(WindowHandle handle) {
    // Walks up from each running window through its parents. A button's click running inside a
    // dialog makes Running(dialog) true, so destroying the dialog from that click waits.
    for (WindowHandle r : ThisThreadLoops().running)
        for (WindowState* s = Find(r); s != nullptr; s = Find(s->parent))
            if (s->handle == handle) return true;
    return false;
}

// The destructions left for later whose windows' code has now returned.
void RunPendingDestroys() {
    std::vector<WindowHandle>& left = ThisThreadLoops().pendingDestroys;
    if (left.empty()) return;
    // Works on a copy, because Destroy can add or remove entries of the list.
    const std::vector<WindowHandle> pending = left;
    for (WindowHandle h : pending) {
        WindowState* s = Find(h);
        // Windows whose code is still running stay listed; handles whose window has already gone
        // are only dropped.
        if (s != nullptr && Running(h)) continue;
        std::erase(left, h);
        if (s == nullptr) continue;
        // The flag leaves with the entry, so a later Destroy that has to wait again can list the
        // window anew.
        s->destroyPending = false;
        Destroy(h);
    }
}

}  // namespace

void Destroy(WindowHandle handle) {
    WindowState* s = Find(handle);
    // destroying makes the call re-entrant: a Destroy from the window's own WM_DESTROY handler, or
    // reached again through its children, does nothing.
    if (s == nullptr || s->destroying) return;
    if (!OnWindowThread(*s)) {
        OutputDebugLine("DestroyWindow: called off the window's thread; ignored\n");
        return;
    }
    // While the window's code, or a child's, is below on the stack, the destruction is listed once
    // and runs after a later SendMessage on this thread returns.
    if (Running(handle)) {
        if (!s->destroyPending) {
            s->destroyPending = true;
            ThisThreadLoops().pendingDestroys.push_back(handle);
        }
        return;
    }
    s->destroying = true;
    // WM_DESTROY goes out while the children still exist; the children are destroyed afterwards.
    SendMessage(handle, WM_DESTROY, 0, 0);
    // The WM_DESTROY handler may itself have removed the window, so it is looked up again before
    // each further step.
    s = Find(handle);
    if (s == nullptr) return;
    // Iterates over a copy, because each child's Destroy erases it from this list.
    std::vector<WindowHandle> children = s->children;
    for (WindowHandle c : children) Destroy(c);
    s = Find(handle);
    if (s == nullptr) return;
    if (WindowState* p = Find(s->parent)) std::erase(p->children, handle);
    CurrentBackend().Destroyed(*s);
    // The C++ objects outlive the state; their handle is cleared so they name no window.
    if (s->handler != nullptr) s->handler->m_hWnd = NO_WINDOW;
    if (s->attached != nullptr) s->attached->m_hWnd = NO_WINDOW;
    Unregister(handle);
}

void Changed(WindowState& s) { CurrentBackend().Changed(s); }

// Takes one message off the calling thread's queue and dispatches it; first
// tells a session's end to the windows that have not heard of it.
bool PumpOne() {
    // Telling a session's end counts as one message handled, and no queued message runs in that
    // call.
    if (DeliverSessionEnd()) return true;
    auto q = ThreadQueue();
    Message m;
    {
        LockGuard guard(q->lock);
        // The message is taken under the lock but dispatched outside it, so its handler can post
        // to this same queue.
        if (q->messages.empty()) return false;
        m = q->messages.front();
        q->messages.pop_front();
    }
    SendMessage(m.window, m.message, m.wParam, m.lParam);
    return true;
}

// The run disables the owner only if it was enabled, and re-enables only what it disabled. A
// nested run over an owner already disabled thus leaves it disabled. Returns -1 for an unknown
// window, or one gone before its end was seen.
int RunModal(WindowHandle window, WindowHandle owner) {
    WindowState* s = Find(window);
    if (s == nullptr) return -1;
    bool reenable = false;
    if (WindowState* o = Find(owner); o != nullptr && o->enabled) {
        o->enabled = false;
        Changed(*o);
        reenable = true;
    }
    LoopState& loops = ThisThreadLoops();
    loops.modalRuns.push_back(window);
    ++loops.modalDepth;
    int result = -1;
    RunMessageLoop(
        [&] {
            WindowState* run = Find(window);
            if (run == nullptr) return true;
            if (!run->endRequested) return false;
            result = run->result;
            // The request is cleared, so a later modal run of the same window does not end at
            // once.
            run->endRequested = false;
            return true;
        },
        OnSessionEnd::GoOn);
    // The run stays in modalRuns and in the depth for its whole loop, so ActiveModal and
    // BringForwardOver see it while it runs.
    --loops.modalDepth;
    loops.modalRuns.pop_back();
    if (reenable) {
        if (WindowState* o = Find(owner)) {
            o->enabled = true;
            Changed(*o);
        }
    }
    return result;
}

// Only marks the end; the run's loop stops when it next checks. A handle that is not registered is
// ignored.
void EndModal(WindowHandle window, int result) {
    if (WindowState* s = Find(window)) {
        s->endRequested = true;
        s->result = result;
        // Wakes a loop that waits in the toolkit.
        WakeLoop(*s->queue, WakeReason::Message);
    }
}

// Gives the innermost run whose window still exists; runs whose windows were destroyed are
// skipped.
WindowHandle ActiveModal() {
    const std::vector<WindowHandle>& runs = ThisThreadLoops().modalRuns;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (Find(*it) != nullptr) return *it;
    return NO_WINDOW;
}

int ModalDepthOfThread() { return ThisThreadLoops().modalDepth; }

namespace {
Lock g_boxLock;
std::vector<headless::MessageBoxRecord> g_boxes GUARDED_BY(g_boxLock);
}  // namespace

namespace {

// A disabled top-level window was asked for something by the window system:
// what holds it, the innermost modal dialog or message box up on the thread,
// is brought forward (a box is the innermost when it went up last: at the
// depth just below the thread's).
void BringForwardOver(WindowHandle topLevel) {
    const LoopState& loops = ThisThreadLoops();
    // A box shown at depth 0 raises modalDepth to 1 while it is up, so 0 == 1 - 1 holds. A modal
    // run begun above it raises the depth again and the test fails.
    if (!loops.boxesUp.empty() && loops.boxesUp.back().depth == loops.modalDepth - 1) {
        CurrentBackend().BringForward(nullptr);
        return;
    }
    const WindowHandle dialog = ActiveModal();
    // When the disabled window is itself the innermost run, no dialog is brought forward.
    if (dialog == topLevel) return;
    if (WindowState* d = Find(dialog)) CurrentBackend().BringForward(d);
}

}  // namespace

// Only top-level windows are closed this way. True means a close was asked for by SC_CLOSE, not
// that the window closed: a dialog may refuse.
bool CloseFromWindowSystem(WindowHandle topLevel) {
    WindowState* s = Find(topLevel);
    if (s == nullptr || s->parent != NO_WINDOW) return false;
    if (!s->enabled) {
        BringForwardOver(topLevel);
        return false;
    }
    SendMessage(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

void KeyboardGivenTo(WindowHandle topLevel) {
    WindowState* s = Find(topLevel);
    if (s != nullptr && s->parent == NO_WINDOW && !s->enabled) BringForwardOver(topLevel);
}

// Draws the innermost box up on this thread; with none, nothing is drawn.
std::vector<headless::DrawnText> DrawnMessageBox() {
    const std::vector<headless::MessageBoxRecord>& up = ThisThreadLoops().boxesUp;
    if (up.empty()) return {};
    return CurrentBackend().DrawnBox(up.back());
}

std::vector<headless::MessageBoxRecord> RecordedBoxes() {
    LockGuard guard(g_boxLock);
    // Returns a copy, taken under the lock, so callers read it without holding the lock.
    return g_boxes;
}
void ClearRecordedBoxes() {
    LockGuard guard(g_boxLock);
    g_boxes.clear();
}

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type) {
    // Only MB_OK is shown. Any other type returns 0 without showing or recording a box.
    if (type != MB_OK) {
        OutputDebugLine("MessageBox: unsupported type " + std::to_string(type) + "; only MB_OK is offered\n");
        return 0;
    }
    // The check comes before recording, so boxes skipped at a session's end do not appear in
    // RecordedBoxes.
    if (SessionEnding()) {
        // Nobody is there to answer: what the box says is told where it stays
        // (the session's log, the debugger output) and it is taken as answered.
        const std::string told = (caption.empty() ? std::string() : caption + ": ") + text + "\n";
        files::WriteErrorLine(told);
        OutputDebugLine("MessageBox: not shown, the session ends: " + told);
        return IDOK;
    }
    LoopState& loops = ThisThreadLoops();
    // The box records the depth from before it went up, which BringForwardOver compares against
    // the raised depth.
    headless::MessageBoxRecord box{caption, text, type, owner, loops.modalDepth};
    {
        LockGuard guard(g_boxLock);
        g_boxes.push_back(box);
    }
    bool reenable = false;
    if (WindowState* o = Find(owner); o != nullptr && o->enabled) {
        o->enabled = false;
        Changed(*o);
        reenable = true;
    }
    ++loops.modalDepth;
    loops.boxesUp.push_back(box);
    int answer = CurrentBackend().MessageBox(owner, box);
    loops.boxesUp.pop_back();
    --loops.modalDepth;
    if (reenable) {
        if (WindowState* o = Find(owner)) {
            o->enabled = true;
            Changed(*o);
        }
    }
    return answer;
}

namespace {

// Walks up through parents to a parentless window. A parent missing from the table stops the walk
// at the last window found, and an unknown handle gives NO_WINDOW.
WindowHandle TopLevelOf(WindowHandle h) {
    WindowState* s = Find(h);
    while (s != nullptr && s->parent != NO_WINDOW) {
        WindowState* p = Find(s->parent);
        if (p == nullptr) break;
        s = p;
    }
    return s != nullptr ? s->handle : NO_WINDOW;
}

// Searches direct children only and returns the first with the id.
WindowHandle ChildWithId(WindowState& s, int id) {
    for (WindowHandle c : s.children)
        if (WindowState* cs = Find(c); cs != nullptr && cs->id == id) return c;
    return NO_WINDOW;
}

}  // namespace

namespace {
Lock g_unitsLock;
BaseUnits g_units GUARDED_BY(g_unitsLock);
}  // namespace

BaseUnits DialogBaseUnits() {
    LockGuard guard(g_unitsLock);
    return g_units;
}

void SetDialogBaseUnits(BaseUnits units) {
    LockGuard guard(g_unitsLock);
    g_units = units;
}

// Records a minimise the window system did itself, so the backend is not told. Minimise tells the
// backend, and only on a change.
void WindowSystemMinimised(WindowState& s, bool minimised) { s.minimised = minimised; }

void Minimise(WindowState& s, bool minimise) {
    if (s.minimised == minimise) return;
    s.minimised = minimise;
    Changed(s);
}

// The system's own handling of a message.
LResult DefaultProc(WindowHandle h, uint32_t message, WParam wParam, LParam lParam) {
    WindowState* s = Find(h);
    if (s == nullptr) return 0;
    switch (message) {
        case WM_SYSCOMMAND:
            // The low four bits are masked: 0xF063 gives 0xF060, SC_CLOSE.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(TopLevelOf(h), WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    Minimise(*s, true);
                    break;
                case SC_RESTORE:
                    Minimise(*s, false);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_CLOSE:
            // A dialog or sheet closes as if Cancel were clicked, and a disabled Cancel refuses
            // the close. Without a Cancel button, IDCANCEL still goes out, with lParam 0.
            if (s->kind == WindowKind::Dialog || s->kind == WindowKind::Sheet) {
                WindowHandle cancel = ChildWithId(*s, IDCANCEL);
                WindowState* cs = Find(cancel);
                if (cs != nullptr && !cs->enabled) return 0;
                SendMessage(h, WM_COMMAND, MakeWParam(static_cast<uint16_t>(IDCANCEL), BN_CLICKED), ToLParam(cancel));
            } else {
                Destroy(h);
            }
            return 0;
        case WM_ENDSESSION:
            // The session ends: a top-level window ends as a close would end it,
            // without asking: its modal run ends, or it is destroyed (once its
            // own code below on the stack has returned).
            if (s->parent == NO_WINDOW) s->sessionEndTold = true;
            // With wParam 0 the window is only marked as told. A window in a modal run anywhere on
            // this thread's stack ends that run with IDCANCEL.
            if (wParam != 0 && s->parent == NO_WINDOW) {
                if (const std::vector<WindowHandle>& runs = ThisThreadLoops().modalRuns;
                    std::find(runs.begin(), runs.end(), h) != runs.end())
                    EndModal(h, IDCANCEL);
                else
                    Destroy(h);
            }
            return 0;
        case WM_SETCURSOR:
            // A child passes the question to its parent and returns the parent's answer.
            if (s->parent != NO_WINDOW) {
                LResult r = SendMessage(s->parent, WM_SETCURSOR, wParam, lParam);
                if (r != 0) return r;
                return 0;
            }
            // Only the client area sets the cursor, Wait while any wait is open. A top-level
            // window always answers 1.
            if (LoWord(static_cast<uintptr_t>(lParam)) == HTCLIENT)
                ui::SetCursor(WaitCursorDepth() > 0 ? Cursor::Wait : Cursor::Arrow);
            return 1;
        case BM_CLICK:
            // A disabled button ignores the click. A check box toggles and then notifies its
            // parent, like a push button; other kinds only return.
            if (!s->enabled) return 0;
            if (s->kind == WindowKind::CheckBox) {
                s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
                Changed(*s);
            }
            if (s->kind == WindowKind::CheckBox || s->kind == WindowKind::PushButton) {
                SendMessage(s->parent, WM_COMMAND, MakeWParam(static_cast<uint16_t>(s->id), BN_CLICKED), ToLParam(h));
            }
            return 0;
        case WM_QUERYDRAGICON:
            // Hands out the big icon handle as the result.
            return reinterpret_cast<LResult>(s->bigIcon);
        default:
            return 0;
    }
}

}  // namespace platform::ui::detail

namespace platform::ui {

namespace {
// The wait depth is counted across all threads, not per window.
std::atomic<int> g_waitDepth{0};
std::atomic<Cursor> g_cursor{Cursor::Arrow};
}  // namespace

void SetCursor(Cursor cursor) {
    g_cursor = cursor;
    detail::CurrentBackend().CursorChanged(cursor);
}
Cursor CurrentCursor() { return g_cursor; }
int WaitCursorDepth() { return g_waitDepth; }

void CCmdTarget::BeginWaitCursor() {
    ++g_waitDepth;
    SetCursor(Cursor::Wait);
}

void CCmdTarget::EndWaitCursor() {
    // The loop never takes the depth below zero, so an extra EndWaitCursor leaves it at 0. Begin
    // twice then End once leaves depth 1, and the cursor stays Wait.
    int depth = g_waitDepth.load();
    while (depth > 0 && !g_waitDepth.compare_exchange_weak(depth, depth - 1)) {
    }
    if (g_waitDepth == 0) SetCursor(Cursor::Arrow);
}

const MessageMap* CCmdTarget::GetMessageMap() const {
    static const MessageMap map{nullptr, {}};
    return &map;
}

const MessageMapEntry* MessageMap::Find(uint32_t message, WParam wParam) const {
    // Searches its own entries before its bases' maps, and the first match wins, so a derived map
    // overrides its base. A command entry also needs the notification code and id:
    // MakeWParam(IDCANCEL, BN_CLICKED) is 2, matching code 0 and id 2.
    for (const MessageMap* m = this; m != nullptr; m = m->m_base) {
        for (const MessageMapEntry& e : m->m_entries) {
            if (e.message != message) continue;
            if (e.matchCommand && (e.code != HiWord(wParam) || static_cast<uint16_t>(e.id) != LoWord(wParam))) continue;
            return &e;
        }
    }
    return nullptr;
}

// Posts from any thread and returns false for an unknown window. Both a waiter on the condition
// and a loop waiting in the toolkit are woken.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    auto q = detail::QueueOf(window);
    if (!q) return false;
    {
        LockGuard guard(q->lock);
        q->messages.push_back({window, message, wParam, lParam});
    }
    q->posted.notify_all();
    detail::WakeLoop(*q, detail::WakeReason::Message);
    return true;
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    detail::WindowState* s = detail::Find(window);
    if (s == nullptr) return 0;
    // Sending is synchronous only on the window's own thread; from elsewhere it is refused and
    // returns 0.
    if (s->queue->thread != std::this_thread::get_id()) {
        OutputDebugLine("SendMessage: called off the window's thread; use PostMessage\n");
        return 0;
    }
    LResult result;
    {
        // The window's code runs below from here: it is not destroyed under it.
        const detail::RunningCode running(window);
        result = s->handler != nullptr ? s->handler->WindowProc(message, wParam, lParam)
                                       : detail::DefaultProc(window, message, wParam, lParam);
    }
    // Runs after the window's code has left the stack, so destructions that waited on it can now
    // go.
    detail::RunPendingDestroys();
    return result;
}

size_t PumpMessages() {
    // A session's end, first, to the windows that have not heard of it.
    size_t ran = detail::DeliverSessionEnd() ? 1 : 0;
    auto q = detail::ThreadQueue();
    size_t pending;
    {
        LockGuard guard(q->lock);
        pending = q->messages.size();
    }
    pending += ran;
    while (ran < pending && detail::PumpOne()) ++ran;
    return ran;
}

int SystemMetric(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            // Icon width and height are 32; any other metric is 0.
            return 32;
        default:
            return 0;
    }
}

// Returns null for a handle that is not registered.
CWnd* WindowFromHandle(WindowHandle handle) {
    detail::WindowState* s = detail::Find(handle);
    return s != nullptr ? detail::ObjectOf(*s) : nullptr;
}

}  // namespace platform::ui
