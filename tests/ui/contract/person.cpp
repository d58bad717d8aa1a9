// SPDX-License-Identifier: MIT
#include "tests/ui/contract/person.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/ui/controls.h"
#include "platform/ui/headless.h"
#include "platform/ui/wnd.h"
#include "tests/ui/xdesktop.h"

// After the layer: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

namespace zelvtest {

using namespace platform::ui;

bool PumpUntil(const std::function<bool()>& condition, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        PumpMessages();
        if (ActiveBackend() == BackendKind::Fltk) Fl::wait(0.02);
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        if (ActiveBackend() == BackendKind::Headless) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// Whether the window's middle is that of the owner (within two pixels).
bool Centred(Display* d, Window w, Window owner) {
    XWindowAttributes a, o;
    int bx, by, ox, oy;
    Window child;
    if (XGetWindowAttributes(d, w, &a) == 0 || XGetWindowAttributes(d, owner, &o) == 0) return false;
    XTranslateCoordinates(d, w, a.root, 0, 0, &bx, &by, &child);
    XTranslateCoordinates(d, owner, a.root, 0, 0, &ox, &oy, &child);
    return std::abs((bx + a.width / 2) - (ox + o.width / 2)) <= 2 &&
           std::abs((by + a.height / 2) - (oy + o.height / 2)) <= 2;
}

WindowHandle TopLevelOf(WindowHandle h) {
    for (CWnd* w = WindowFromHandle(h); w != nullptr; w = w->GetParent()) h = w->GetSafeHwnd();
    return h;
}

class HeadlessPerson : public Person {
public:
    ~HeadlessPerson() override { headless::SetMessageBoxHandler({}); }
    void Click(WindowHandle control) override { headless::Click(control); }
    void Choose(WindowHandle comboBox, int index) override { headless::SelectItem(comboBox, index); }
    void Type(WindowHandle control, const std::string& text) override { headless::TypeText(control, text); }
    void Paste(WindowHandle control, const std::string& text) override { headless::Paste(control, text); }
    void PressKey(WindowHandle topLevel, headless::Key key, unsigned modifiers) override {
        headless::PressKey(topLevel, key, modifiers);
    }
    SeenBox Look(WindowHandle topLevel, WindowHandle owner) override {
        // The headless backend places nothing: a window that belongs to the
        // owner is over it.
        const bool owned = headless::OwnerOf(topLevel) == owner && owner != NO_WINDOW;
        return {WindowFromHandle(topLevel)->GetWindowText(), owned ? owner : NO_WINDOW, owned};
    }
    void WindowManagerMinimise(WindowHandle topLevel, bool minimise) override {
        headless::WindowManagerMinimise(topLevel, minimise);
    }
    bool OnScreen(WindowHandle topLevel) override { return headless::IsShown(topLevel); }
    void AnswerMessageBoxes(std::vector<WindowHandle>) override {
        headless::SetMessageBoxHandler([this](const headless::MessageBoxRecord& box) {
            // The person reads the box while the program goes on working.
            PumpMessages();
            // The headless backend places nothing: a box with an owner is over it.
            m_boxes.push_back({box.caption, box.owner, box.owner != NO_WINDOW});
            return IDOK;
        });
    }
    std::vector<SeenBox> AnsweredBoxes() override { return m_boxes; }

private:
    std::vector<SeenBox> m_boxes;
};

class FltkPerson : public Person {
public:
    // The person's connections (XConnection): a window of the program's that
    // goes while the person looks at it is no fault; on the window manager's
    // and the answerer's, no error of theirs is (a window gone before its
    // request was handled).
    FltkPerson() : m_connection(""), m_display(m_connection.get()) {
        if (m_display == nullptr) return;
        m_wmRunning = true;
        m_wm = std::thread([this] { RunWindowManager(); });
        std::unique_lock lock(m_lock);
        m_wmChanged.wait_for(lock, std::chrono::seconds(20), [this] { return m_wmReady; });
    }
    ~FltkPerson() override {
        StopAnswering();
        m_wmRunning = false;
        if (m_wm.joinable()) m_wm.join();
    }

    void Click(WindowHandle control) override {
        int x = 0, y = 0;
        if (!ScreenPoint(control, 0.5, x, y)) return;
        XTestFakeMotionEvent(m_display, -1, x, y, 0);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XSync(m_display, False);
    }

    void Choose(WindowHandle comboBox, int index) override {
        auto* combo = dynamic_cast<CComboBox*>(WindowFromHandle(comboBox));
        if (combo == nullptr) return;
        // The list opens with the selected item under the pointer; the arrow
        // keys move from it, Return takes the item.
        const int from = combo->GetCurSel();
        Click(comboBox);
        for (int i = from; i < index; ++i) Key(XK_Down);
        for (int i = from; i > index && i > 0; --i) Key(XK_Up);
        Key(XK_Return);
        XSync(m_display, False);
    }

    void Type(WindowHandle control, const std::string& text) override {
        int x = 0, y = 0;
        // Into the first field of a control that has several.
        if (!ScreenPoint(control, 0.1, x, y)) return;
        XTestFakeMotionEvent(m_display, -1, x, y, 0);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        for (char c : text) {
            const char name[2] = {c, '\0'};
            KeySym sym = c == '.'    ? XK_period
                         : c == '&'  ? XK_ampersand
                         : c == '\b' ? XK_BackSpace
                                     : XStringToKeysym(name);
            Key(sym);
            // The key reaches the program and is handled (a box it brings up
            // is answered) before the next one is typed.
            XSync(m_display, False);
            XSync(fl_display, False);
            Fl::check();
        }
    }

    void Paste(WindowHandle control, const std::string& text) override {
        // The clipboard is this process's own: the toolkit serves it.
        Fl::copy(text.c_str(), static_cast<int>(text.size()), 1);
        int x = 0, y = 0;
        if (!ScreenPoint(control, 0.1, x, y)) return;
        XTestFakeMotionEvent(m_display, -1, x, y, 0);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
        XTestFakeKeyEvent(m_display, ctrl, True, 0);
        Key(XK_v);
        XTestFakeKeyEvent(m_display, ctrl, False, 0);
        XSync(m_display, False);
    }

    void PressKey(WindowHandle topLevel, headless::Key key, unsigned modifiers) override {
        using K = headless::Key;
        const Window w = Viewable(topLevel);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(m_display, &focus, &revert);
            if (w == 0 || focus == w || std::chrono::steady_clock::now() >= end) break;
            Fl::wait(0.01);
        }
        KeySym sym = XK_Tab;
        switch (key) {
            case K::Tab:
                sym = XK_Tab;
                break;
            case K::Return:
                sym = XK_Return;
                break;
            case K::Escape:
                sym = XK_Escape;
                break;
            case K::Space:
                sym = XK_space;
                break;
            case K::Left:
                sym = XK_Left;
                break;
            case K::Right:
                sym = XK_Right;
                break;
            case K::Up:
                sym = XK_Up;
                break;
            case K::Down:
                sym = XK_Down;
                break;
            case K::PageUp:
                sym = XK_Prior;
                break;
            case K::PageDown:
                sym = XK_Next;
                break;
            case K::Backspace:
                sym = XK_BackSpace;
                break;
        }
        const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
        const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
        if ((modifiers & headless::KEY_CTRL) != 0) XTestFakeKeyEvent(m_display, ctrl, True, 0);
        if ((modifiers & headless::KEY_SHIFT) != 0) XTestFakeKeyEvent(m_display, shift, True, 0);
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        XTestFakeKeyEvent(m_display, code, True, 0);
        XTestFakeKeyEvent(m_display, code, False, 0);
        if ((modifiers & headless::KEY_SHIFT) != 0) XTestFakeKeyEvent(m_display, shift, False, 0);
        if ((modifiers & headless::KEY_CTRL) != 0) XTestFakeKeyEvent(m_display, ctrl, False, 0);
        XSync(m_display, False);
    }

    SeenBox Look(WindowHandle topLevel, WindowHandle owner) override {
        SeenBox seen;
        const Window w = Viewable(topLevel);
        if (w == 0) return seen;
        char* name = nullptr;
        if (XFetchName(m_display, w, &name) != 0 && name != nullptr) {
            seen.caption = name;
            XFree(name);
        }
        Window transientFor = 0;
        const Window o = headless::NativeWindowId(owner);
        if (o == 0 || XGetTransientForHint(m_display, w, &transientFor) == 0 || transientFor != o) return seen;
        seen.owner = owner;
        seen.centredOverOwner = Centred(m_display, w, o);
        return seen;
    }

    void WindowManagerMinimise(WindowHandle topLevel, bool minimise) override {
        // A window manager iconifies a window by unmapping it and restores it
        // by mapping it again.
        const Window w = minimise ? Viewable(topLevel) : headless::NativeWindowId(topLevel);
        if (w == 0) return;
        if (minimise)
            XUnmapWindow(m_display, w);
        else
            XMapWindow(m_display, w);
        XSync(m_display, False);
    }

    bool OnScreen(WindowHandle topLevel) override {
        XWindowAttributes a;
        const Window w = headless::NativeWindowId(topLevel);
        return w != 0 && XGetWindowAttributes(m_display, w, &a) != 0 && a.map_state == IsViewable;
    }

    void AnswerMessageBoxes(std::vector<WindowHandle> owners) override {
        StopAnswering();
        std::vector<std::pair<Window, WindowHandle>> known;
        for (WindowHandle h : owners) known.emplace_back(headless::NativeWindowId(h), h);
        // Windows up before are not boxes to answer.
        std::vector<Window> before;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count);
        before.assign(children, children + count);
        if (children != nullptr) XFree(children);
        m_answering = true;
        m_answerer = std::thread([this, known, before] { Answer(known, before); });
    }

    std::vector<SeenBox> AnsweredBoxes() override {
        std::lock_guard guard(m_lock);
        return m_boxes;
    }

private:
    // The top-level window once it is on the screen (what the program asked of
    // it done, the window manager's mapping too); 0 when it does not come.
    Window Viewable(WindowHandle topLevel) {
        if (m_display == nullptr) return 0;
        XSync(fl_display, False);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const Window w = headless::NativeWindowId(topLevel);
            XWindowAttributes a;
            if (w != 0 && XGetWindowAttributes(m_display, w, &a) != 0 && a.map_state == IsViewable) return w;
            if (std::chrono::steady_clock::now() >= end) return 0;
            Fl::wait(0.01);
        }
    }

    void Key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != sym;
        const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shift) XTestFakeKeyEvent(m_display, shiftCode, True, 0);
        XTestFakeKeyEvent(m_display, code, True, 0);
        XTestFakeKeyEvent(m_display, code, False, 0);
        if (shift) XTestFakeKeyEvent(m_display, shiftCode, False, 0);
    }

    // A point of the control on the screen: across at the given fraction of
    // its width, halfway down.
    bool ScreenPoint(WindowHandle control, double across, int& x, int& y) {
        const Window top = Viewable(TopLevelOf(control));
        if (top == 0) return false;
        const headless::PixelBox box = headless::PlaceInTopLevel(control);
        Window child;
        return XTranslateCoordinates(m_display, top, DefaultRootWindow(m_display),
                                     box.x + static_cast<int>(box.width * across), box.y + box.height / 2, &x, &y,
                                     &child) != 0;
    }

    // The screen's window manager, a small one: maps what asks to be mapped,
    // places and sizes as asked, and iconifies (unmaps) a window that asks for
    // it. It owns WM_S0, as window managers do.
    void RunWindowManager() {
        const XConnection connection(DisplayString(m_display), true);
        Display* d = connection.get();
        if (d == nullptr) return;
        const Window root = DefaultRootWindow(d);
        const Window self = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, XInternAtom(d, "WM_S0", False), self, CurrentTime);
        XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
        const Atom changeState = XInternAtom(d, "WM_CHANGE_STATE", False);
        XSync(d, False);
        {
            std::lock_guard guard(m_lock);
            m_wmReady = true;
        }
        m_wmChanged.notify_all();
        while (m_wmRunning) {
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == MapRequest) {
                    XMapWindow(d, e.xmaprequest.window);
                } else if (e.type == ConfigureRequest) {
                    const XConfigureRequestEvent& r = e.xconfigurerequest;
                    XWindowChanges c{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
                    XConfigureWindow(d, r.window, static_cast<unsigned>(r.value_mask), &c);
                } else if (e.type == ClientMessage && e.xclient.message_type == changeState &&
                           e.xclient.data.l[0] == IconicState) {
                    XUnmapWindow(d, e.xclient.window);
                }
            }
            XFlush(d);
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            ::poll(&p, 1, 50);
        }
    }

    void StopAnswering() {
        m_answering = false;
        if (m_answerer.joinable()) m_answerer.join();
    }

    // On its own connection: looks for new mapped top-level windows that are
    // message boxes, notes whose they are and where, and presses Return in them.
    // A Return sent before the box's toolkit took the keyboard is lost on a busy
    // machine: Return is pressed again while the box stays up.
    void Answer(std::vector<std::pair<Window, WindowHandle>> known, std::vector<Window> before) {
        const XConnection connection(DisplayString(m_display), true);
        Display* d = connection.get();
        if (d == nullptr) return;
        using Clock = std::chrono::steady_clock;
        constexpr auto AGAIN = std::chrono::milliseconds(500);
        std::vector<std::pair<Window, Clock::time_point>> pressed;  // boxes seen, when Return was last pressed
        while (m_answering) {
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
            for (unsigned i = 0; i < count; ++i) {
                const Window w = children[i];
                bool old = std::find(before.begin(), before.end(), w) != before.end();
                for (const auto& k : known) old = old || k.first == w;
                XWindowAttributes a;
                if (old || XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) continue;
                auto seen = std::find_if(pressed.begin(), pressed.end(), [w](const auto& p) { return p.first == w; });
                if (seen != pressed.end()) {
                    if (Clock::now() - seen->second < AGAIN) continue;
                    seen->second = Clock::now();
                } else {
                    char* name = nullptr;
                    if (XFetchName(d, w, &name) == 0 || name == nullptr) continue;
                    SeenBox box{name};
                    XFree(name);
                    Window owner = 0;
                    if (XGetTransientForHint(d, w, &owner) != 0) {
                        for (const auto& k : known) {
                            if (k.first != owner) continue;
                            box.owner = k.second;
                            box.centredOverOwner = Centred(d, w, owner);
                        }
                    }
                    // Noted before it is answered: the program goes on once it is.
                    {
                        std::lock_guard guard(m_lock);
                        m_boxes.push_back(box);
                    }
                    pressed.emplace_back(w, Clock::now());
                }
                XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
                const KeyCode enter = XKeysymToKeycode(d, XK_Return);
                XTestFakeKeyEvent(d, enter, True, 0);
                XTestFakeKeyEvent(d, enter, False, 0);
                XSync(d, False);
            }
            if (children != nullptr) XFree(children);
            // Looks again shortly: the box comes when the program shows it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    XConnection m_connection;
    Display* m_display;
    std::thread m_wm;
    std::atomic<bool> m_wmRunning{false};
    bool m_wmReady = false;
    std::condition_variable m_wmChanged;
    std::thread m_answerer;
    std::atomic<bool> m_answering{false};
    std::mutex m_lock;
    std::vector<SeenBox> m_boxes;
};

}  // namespace

std::unique_ptr<Person> MakePerson(BackendKind kind) {
    if (kind == BackendKind::Fltk) return std::make_unique<FltkPerson>();
    return std::make_unique<HeadlessPerson>();
}

}  // namespace zelvtest
