// SPDX-License-Identifier: MIT
// The FLTK backend: real windows for the window model. The model stays the one
// truth; widgets mirror it, and what a person does with a widget updates the
// model and sends the messages the action causes.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>

#include "platform/fault/faultinjection.h"
#include "platform/ui/controls.h"
#include "platform/ui/messageloop.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/windowstate.h"

namespace platform::ui::detail {
namespace {

WindowHandle HandleOf(Fl_Widget* w) { return static_cast<WindowHandle>(reinterpret_cast<uintptr_t>(w->user_data())); }
void* DataOf(WindowHandle h) { return reinterpret_cast<void*>(static_cast<uintptr_t>(h)); }
Fl_Widget* WidgetOf(const WindowState& s) { return static_cast<Fl_Widget*>(s.backendData); }

// Position of a window's client area within its top-level window, in pixels.
void Origin(const WindowState& s, int& x, int& y) {
    x = 0;
    y = 0;
    for (const WindowState* p = &s; p != nullptr && p->parent != NO_WINDOW; p = Find(p->parent)) {
        x += PixelsX(p->x);
        y += PixelsY(p->y);
    }
}

// The deepest shown window of the tree under the point (window coordinates).
WindowHandle WindowAt(WindowState& s, int px, int py) {
    for (auto it = s.children.rbegin(); it != s.children.rend(); ++it) {
        WindowState* c = Find(*it);
        if (c == nullptr || !c->visible || c->kind == WindowKind::GroupBox) continue;
        int x, y;
        Origin(*c, x, y);
        if (px >= x && py >= y && px < x + PixelsX(c->cx) && py < y + PixelsY(c->cy)) return WindowAt(*c, px, py);
    }
    return s.handle;
}

std::string MenuText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\t') break;
        if (c == '/' || c == '\\' || c == '_') out += '\\';
        out += c;
    }
    return out;
}

// An item of a drop-down list is shown as it is: no mnemonic ('&' doubled), no
// submenu path.
std::string ItemText(const std::string& text) {
    std::string out;
    for (char c : MenuText(text)) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// The dialog templates are written for an 8-point sans-serif font. They are
// drawn in this one, at the pixel size of 8 points on a 96 dots-per-inch
// screen; it is narrow enough that every label of the program's dialogs fits
// the room its template gives it (tests/ui checks this).
constexpr const char* DIALOG_FONT = " DejaVu Sans Condensed";
constexpr const char* DIALOG_FONT_BOLD = "BDejaVu Sans Condensed";
constexpr int DIALOG_FONT_PIXELS = 11;

// Base units of the font as the Windows dialog manager takes them: the average
// width of the 52 letters, rounded, and the font's line height.
BaseUnits MeasureBaseUnits() {
    fl_font(FL_HELVETICA, DIALOG_FONT_PIXELS);
    const int letters = static_cast<int>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, fl_height()};
}

// Every label is drawn as written. The toolkit's own normal label reads '@' as
// the start of a symbol ("Modem @Home 5G" would show as "Modem "); this one,
// put in its place when the backend starts, draws no symbols and is otherwise
// the same. '&' is left to each widget's rule (ButtonLabel, ItemText).
void LiteralLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(static_cast<Fl_Color>(label->color));
    fl_draw(label->value, x, y, w, h, align, label->image, 0);
}

void MeasureLiteralLabel(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    fl_measure(label->value, w, h, 0);
    if (label->image != nullptr) {
        if (label->image->w() > w) w = label->image->w();
        h += label->image->h();
    }
}

// Records every run of text drawn through it, then draws it as the display's
// own driver does.
class TextRecorder : public Fl_Xlib_Graphics_Driver {
public:
    std::vector<headless::DrawnText> texts;
    void draw(const char* str, int count, int x, int y) override {
        const int w = static_cast<int>(width(str, count) + 0.5);
        texts.push_back(
            {std::string(str, static_cast<size_t>(count)), x, y - height() + descent(), x + w, y + descent()});
        Fl_Xlib_Graphics_Driver::draw(str, count, x, y);
    }
};

// '&' marks a mnemonic in the labels of the toolkit's buttons, as in the push
// buttons and check boxes of a dialog template; a button whose text is to be
// shown literally has it doubled. Boxes (labels, group boxes, a message box's
// text) read no mnemonics and show their text as written.
std::string ButtonLabel(const std::string& text, bool noPrefix) {
    if (!noPrefix) return text;
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

void PopupSystemMenu(WindowHandle top, int x, int y) {
    CWnd* w = WindowFromHandle(top);
    if (w == nullptr) return;
    CMenu* menu = w->GetSystemMenu(false);
    if (menu == nullptr) return;
    std::vector<std::string> texts;
    std::vector<Fl_Menu_Item> items;
    texts.reserve(menu->Items().size());
    for (const MenuItem& item : menu->Items()) {
        if (item.separator) {
            if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        texts.push_back(MenuText(item.text));
        Fl_Menu_Item m{};
        m.text = texts.back().c_str();
        m.user_data_ = reinterpret_cast<void*>(static_cast<uintptr_t>(item.id));
        items.push_back(m);
    }
    items.push_back(Fl_Menu_Item{});
    const ToolkitLoop menuLoop;
    if (!menuLoop.MayRun()) return;
    const Fl_Menu_Item* chosen = items.front().popup(x, y);
    if (chosen != nullptr && chosen->text != nullptr)
        SendMessage(top, WM_SYSCOMMAND, reinterpret_cast<uintptr_t>(chosen->user_data_), 0);
}

// The keys that open a window's system menu: Alt+Space, and Shift+F10 and the
// Menu key, which open a window's own menu where a window manager takes
// Alt+Space for its own.
bool OpensSystemMenu(int key, int state) {
    const int modifiers = state & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
    return (key == ' ' && modifiers == FL_ALT) || (key == FL_F + 10 && modifiers == FL_SHIFT) ||
           (key == FL_Menu && modifiers == 0);
}

// A message box's room beside its text: the margins left and right of it, and
// what a window manager's frame may take of the screen's width; the width its
// lines wrap at.
constexpr int BOX_MARGINS = 40;
constexpr int FRAME_ALLOWANCE = 16;
constexpr int BOX_WRAP = 320;

// The length of the longest start of `word` (whole characters, one at least)
// that is at most `room` pixels wide in the current font.
size_t FittingPart(const std::string& word, int room) {
    size_t fits = 0;
    for (size_t next = 0; next < word.size();) {
        ++next;
        while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) ++next;
        if (fits > 0 && fl_width(word.data(), static_cast<int>(next)) > room) break;
        fits = next;
    }
    return fits;
}

// A message box's text as the lines it is drawn in, in the current font: each
// paragraph wraps at its blanks so that a line is at most `wrap` pixels wide;
// a word wider than that has a line of its own, and one wider than `room` is
// broken between characters (a character wider than the room has a line of
// its own). The box is measured from these lines and draws them as they are,
// so what is measured is what is drawn.
std::string BoxLines(const std::string& text, int wrap, int room) {
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        bool lineHasWord = false;
        for (size_t i = 0; i < paragraph.size();) {
            // The blanks before the next word, and the word.
            size_t word = paragraph.find_first_not_of(' ', i);
            if (word == std::string::npos) {
                if (!lineHasWord) line += paragraph.substr(i);
                break;
            }
            const size_t wordEnd = std::min(paragraph.find(' ', word), paragraph.size());
            const std::string blanks = paragraph.substr(i, word - i);
            std::string rest = paragraph.substr(word, wordEnd - word);
            i = wordEnd;
            if (lineHasWord && fl_width((line + blanks + rest).c_str()) > wrap) {
                out += line + '\n';
                line.clear();
                lineHasWord = false;
            } else {
                line += blanks;
            }
            // A word wider than the room: its parts that fill a line each.
            while (fl_width((line + rest).c_str()) > room && rest.size() > 1) {
                const size_t part = lineHasWord ? 0 : FittingPart(rest, room);
                if (part == 0 || part >= rest.size()) break;
                out += line + rest.substr(0, part) + '\n';
                line.clear();
                rest.erase(0, part);
            }
            line += rest;
            lineHasWord = true;
        }
        out += line;
        if (end >= text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

// Whether a window manager runs on the screen: it owns the WM_Sn selection.
bool WindowManagerRunning() {
    const std::string name = "WM_S" + std::to_string(fl_screen);
    return XGetSelectionOwner(fl_display, XInternAtom(fl_display, name.c_str(), False)) != 0;
}

// The model's window a widget shows: the widget's own, or that of the
// nearest container that stands for one (an address's part, a tab's button).
WindowHandle ModelOf(Fl_Widget* w, Fl_Widget* top) {
    for (; w != nullptr && w != top; w = w->parent()) {
        const WindowHandle h = HandleOf(w);
        if (WindowState* s = Find(h); s != nullptr && s->backendData == w) return h;
    }
    return NO_WINDOW;
}

// The key as the dialog manager knows it; false for a key it has no rule for.
bool DialogKeyOf(int key, headless::Key& out) {
    using headless::Key;
    switch (key) {
        case FL_Tab:
            out = Key::Tab;
            return true;
        case FL_Enter:
        case FL_KP_Enter:
            out = Key::Return;
            return true;
        case FL_Escape:
            out = Key::Escape;
            return true;
        case ' ':
            out = Key::Space;
            return true;
        case FL_Left:
            out = Key::Left;
            return true;
        case FL_Right:
            out = Key::Right;
            return true;
        case FL_Up:
            out = Key::Up;
            return true;
        case FL_Down:
            out = Key::Down;
            return true;
        case FL_Page_Up:
            out = Key::PageUp;
            return true;
        case FL_Page_Down:
            out = Key::PageDown;
            return true;
        default:
            return false;
    }
}

// Opens a drop-down list from the keyboard, as a click opens it.
void OpenList(Fl_Choice& c) {
    const ToolkitLoop menuLoop;
    if (!menuLoop.MayRun()) return;
    const Fl_Menu_Item* v =
        c.menu() != nullptr ? c.menu()->pulldown(c.x(), c.y(), c.w(), c.h(), c.mvalue(), &c) : nullptr;
    if (v != nullptr && v->submenu() == 0) c.picked(v);
}

// A drop-down list: the toolkit drops its menu down in a loop of its own on a
// click, a key or a shortcut.
class DropDownList : public Fl_Choice {
public:
    using Fl_Choice::Fl_Choice;
    int handle(int event) override {
        if (event != FL_PUSH && event != FL_KEYBOARD && event != FL_SHORTCUT) return Fl_Choice::handle(event);
        const ToolkitLoop menuLoop;
        if (!menuLoop.MayRun()) return 1;
        return Fl_Choice::handle(event);
    }

    // The toolkit marks the focus on the item shown (drawn as selected); a
    // list with nothing chosen (empty, or its item gone) shows the mark too:
    // the field where the item would be, in the selection's colour.
    void draw() override {
        Fl_Choice::draw();
        if (Fl::focus() != this || mvalue() != nullptr) return;
        const int dx = Fl::box_dx(FL_DOWN_BOX), dy = Fl::box_dy(FL_DOWN_BOX);
        const int fieldHeight = h() - 2 * dy;
        const int button = std::min(fieldHeight, 20) + 2 * dx;
        fl_rectf(x() + dx + 1, y() + dy + 1, w() - button - 2, fieldHeight - 2,
                 active_r() ? selection_color() : FL_GRAY);
    }
};

// The toolkit's wake for a session's end, run on the window thread inside
// whichever of its waits runs then (a menu's too).
void SessionEndWoken(void*) { LoopWoken(WakeReason::SessionEnd); }

// A session end's wake whose callback the toolkit had no room for: taken
// before the toolkit's next wait, in whichever loop runs it (a menu's too).
std::atomic<bool> g_sessionEndWakeLeft{false};
void TakeSessionEndWakeLeft(void*) {
    if (!g_sessionEndWakeLeft.exchange(false)) return;
    LoopWoken(WakeReason::SessionEnd);
    // The wait that follows does not wait: a loop just closed looks again.
    Fl::add_timeout(0.0, [](void*) {});
}

// Gives the window the keyboard once it is on the screen (when it is first
// drawn): a window the program opens takes the keyboard, with or without a
// window manager to hand it over.
// A window that is not viewable (iconified, or unmapped by a window manager in
// the meantime) cannot take the focus: the server answers BadMatch, which the
// toolkit's default error handler would turn into the program's end. The call
// is therefore made only for a viewable window, and a BadMatch of a window
// unmapped between the check and the call is ignored.
int IgnoreFocusError(Display*, XErrorEvent*) { return 0; }
void TakeKeyboard(Fl_Window& win) {
    const Window xid = fl_xid(&win);
    XWindowAttributes attributes;
    if (xid == 0 || XGetWindowAttributes(fl_display, xid, &attributes) == 0 || attributes.map_state != IsViewable) {
        return;
    }
    XSync(fl_display, False);
    XErrorHandler previous = XSetErrorHandler(IgnoreFocusError);
    XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
    XSync(fl_display, False);
    XSetErrorHandler(previous);
}

class TopWindow : public Fl_Double_Window {
public:
    TopWindow(int w, int h, WindowHandle handle) : Fl_Double_Window(w, h), m_handle(handle) {}

    int handle(int event) override {
        WindowState* s = Find(m_handle);
        if (s == nullptr) return Fl_Double_Window::handle(event);
        if ((event == FL_HIDE || event == FL_SHOW) && s->visible && shown()) {
            // Unmapped or mapped again while the program shows it: a window
            // manager iconified or restored the window.
            WindowSystemMinimised(*s, event == FL_HIDE);
        }
        if (!s->enabled) {
            // Owned by a modal run: input goes to the modal window only.
            switch (event) {
                case FL_PUSH:
                case FL_RELEASE:
                case FL_DRAG:
                case FL_KEYDOWN:
                case FL_KEYUP:
                case FL_SHORTCUT:
                    return 1;
                default:
                    break;
            }
        }
        if ((event == FL_KEYDOWN || event == FL_SHORTCUT) && (Fl::event_state() & FL_ALT) != 0) {
            if (Fl::event_key() == FL_F + 4) {
                CloseFromWindowSystem(m_handle);
                return 1;
            }
        }
        if (event == FL_MOVE || event == FL_ENTER) {
            WindowHandle under = WindowAt(*s, Fl::event_x(), Fl::event_y());
            SendMessage(under, WM_SETCURSOR, static_cast<WParam>(under), MakeLParam(HTCLIENT, WM_MOUSEMOVE));
        }
        return Fl_Double_Window::handle(event);
    }

    // A key pressed in the window: the dialog manager's first. 1 when taken,
    // -1 for the toolkit's own handling.
    int Key() {
        WindowState* s = Find(m_handle);
        if (s == nullptr) return -1;
        // Owned by a modal run: no key reaches it.
        if (!s->enabled) return 1;
        const int state = Fl::event_state();
        if (OpensSystemMenu(Fl::event_key(), state)) {
            PopupSystemMenu(m_handle, 0, 0);
            return 1;
        }
        headless::Key key;
        if ((state & (FL_ALT | FL_META)) != 0 || !DialogKeyOf(Fl::event_key(), key)) return -1;
        FollowFocus();
        const unsigned modifiers =
            ((state & FL_SHIFT) != 0 ? headless::KEY_SHIFT : 0u) | ((state & FL_CTRL) != 0 ? headless::KEY_CTRL : 0u);
        Fl_Widget_Tracker self(this);
        if (DialogKey(m_handle, key, modifiers)) return 1;
        if (!self.exists()) return 1;
        // Tab and the arrows never move the focus by the toolkit's rules: what
        // the dialog manager leaves of them is the focused control's (an edit's
        // caret, an address's parts, a list opened), or nobody's.
        using K = headless::Key;
        if (key == K::Tab || key == K::Left || key == K::Right || key == K::Up || key == K::Down) {
            Fl_Widget* f = Fl::focus();
            if (f == nullptr || !contains(f)) return 1;
            if (auto* c = dynamic_cast<Fl_Choice*>(f)) {
                if (key == K::Up || key == K::Down) OpenList(*c);
            } else {
                f->handle(FL_KEYBOARD);
            }
            return 1;
        }
        return -1;
    }

    // The model's focus follows the toolkit's where a click moved it.
    void FollowFocus() {
        WindowState* s = Find(m_handle);
        Fl_Widget* f = Fl::focus();
        if (s == nullptr || f == nullptr || !contains(f)) return;
        if (const WindowHandle h = ModelOf(f, this); h != NO_WINDOW) s->focus = h;
    }

    void TakeKeyboardWhenDrawn() { m_takeKeyboard = true; }

    void draw() override {
        Fl_Double_Window::draw();
        if (m_takeKeyboard) {
            m_takeKeyboard = false;
            // Not while a modal run owns it (drawn late, after its dialog).
            if (WindowState* s = Find(m_handle); s != nullptr && s->enabled) TakeKeyboard(*this);
        }
        if (Find(m_handle) != nullptr) {
            m_painting = true;
            SendMessage(m_handle, WM_PAINT, 0, 0);
            m_painting = false;
        }
    }

    bool Painting() const { return m_painting; }
    WindowHandle Handle() const { return m_handle; }

private:
    WindowHandle m_handle;
    bool m_painting = false;
    bool m_takeKeyboard = false;
};

// The window that has the keyboard (the toolkit's own record of it is not
// published). The toolkit's focus is moved only within it: moving it into
// another window would show or raise that one.
Fl_Window* g_keyboardWindow = nullptr;

// The toolkit's events, the keys of the model's windows first through the
// dialog manager.
int Dispatch(int event, Fl_Window* window) {
    if (event == FL_FOCUS) g_keyboardWindow = window;
    if (event == FL_UNFOCUS && g_keyboardWindow == window) g_keyboardWindow = nullptr;
    auto* top = dynamic_cast<TopWindow*>(window);
    if (top == nullptr || Fl::grab() != nullptr) return Fl::handle_(event, window);
    if (event == FL_KEYBOARD) {
        if (const int taken = top->Key(); taken >= 0) return taken;
    }
    // The title bar's close, taken by the window layer's rule whatever runs
    // (the toolkit would drop it while a message box is up, and pass it on
    // while a dialog is).
    if (event == FL_CLOSE) {
        CloseFromWindowSystem(top->Handle());
        return 1;
    }
    if (event == FL_FOCUS) KeyboardGivenTo(top->Handle());
    Fl_Widget_Tracker alive(top);
    const int handled = Fl::handle_(event, window);
    if (alive.exists() && (event == FL_PUSH || event == FL_FOCUS)) {
        if (event == FL_PUSH) {
            top->FollowFocus();
        } else if (WindowState* f = Find(FocusOf(top->Handle()))) {
            // The window has the keyboard again: the model's focus is where
            // the keys go.
            CurrentBackend().Focused(*f);
        }
    }
    return handled;
}

// A label as a static control draws it: the text from the control's left (or
// right) edge, with no margin inside.
class StaticLabel : public Fl_Box {
public:
    using Fl_Box::Fl_Box;
    void draw() override {
        draw_box();
        draw_label(x(), y(), w(), h(), align());
    }
};

// One part of an IP address control. What a person types in it goes to the
// layer's typing rules (TypeIntoIpFields, MoveIpCaret): the digits, '.',
// Backspace, Left and Right, every other character (which they do not take),
// and a paste. The toolkit keeps its own editing keys (Delete, Home, End, the
// Shift+arrows, a cut), whose result it hands to the layer. The control shows
// the model's digits and caret (Changed).
class IpField : public Fl_Input {
public:
    IpField(int x, int y, int w, int h, size_t index) : Fl_Input(x, y, w, h), m_index(index) {
        box(FL_FLAT_BOX);
        maximum_size(3);
        when(FL_WHEN_CHANGED);
    }

    size_t Index() const { return m_index; }

    int handle(int event) override {
        WindowState* s = Find(HandleOf(this));
        if (s == nullptr) return Fl_Input::handle(event);
        if (event == FL_PASTE) {
            PlaceCaret(*s);
            PasteIntoIpFields(*s, std::string(Fl::event_text(), static_cast<size_t>(Fl::event_length())));
            return 1;
        }
        if (event == FL_KEYBOARD && (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) == 0) {
            const int key = Fl::event_key();
            const bool shift = (Fl::event_state() & FL_SHIFT) != 0;
            const char c = Fl::event_length() > 0 ? Fl::event_text()[0] : '\0';
            if ((key == FL_Left || key == FL_Right) && !shift) {
                PlaceCaret(*s);
                MoveIpCaret(*s, key == FL_Right);
                return 1;
            }
            if (key == FL_BackSpace || (c >= ' ' && c != '\x7f')) {
                PlaceCaret(*s);
                TypeIntoIpFields(*s, key == FL_BackSpace ? std::string("\b") : std::string(1, c));
                return 1;
            }
        }
        Fl_Widget_Tracker self(this);
        const int handled = Fl_Input::handle(event);
        // Where a click or the toolkit's own keys put the caret. (Nothing else
        // moves it: when the focus comes back to the window the model's part
        // takes it, see Focused.)
        const bool placing = event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE || event == FL_KEYBOARD;
        if (placing && self.exists() && Fl::focus() == this)
            if (WindowState* now = Find(HandleOf(this))) PlaceIpCaret(*now, m_index, Position(), Mark());
        return handled;
    }

private:
    size_t Position() const { return static_cast<size_t>(position()); }
    size_t Mark() const { return static_cast<size_t>(mark()); }
    void PlaceCaret(WindowState& s) { PlaceIpCaret(s, m_index, Position(), Mark()); }

    size_t m_index;
};

// The sheet's tab row: one button per page; a right click offers the system menu.
class TabRow : public Fl_Group {
public:
    TabRow(int x, int y, int w, int h, WindowHandle handle) : Fl_Group(x, y, w, h), m_handle(handle) {
        box(FL_NO_BOX);
        end();
    }

    void Rebuild(const WindowState& s) {
        clear();
        begin();
        int bx = x();
        for (size_t i = 0; i < s.items.size(); ++i) {
            // Measure in the font the button draws its label with.
            auto* b = new Fl_Button(bx, y(), 0, PixelsY(12));
            b->copy_label(s.items[i].c_str());
            fl_font(b->labelfont(), b->labelsize());
            const int bw = static_cast<int>(fl_width(s.items[i].c_str())) + 20;
            b->size(bw, PixelsY(12));
            b->box(static_cast<int>(i) == s.selection ? FL_UP_BOX : FL_THIN_UP_BOX);
            b->color(static_cast<int>(i) == s.selection ? FL_BACKGROUND_COLOR : fl_darker(FL_BACKGROUND_COLOR));
            b->user_data(reinterpret_cast<void*>(i));
            b->callback([](Fl_Widget* w, void* index) {
                auto* row = static_cast<TabRow*>(w->parent());
                WindowState* tabs = Find(row->m_handle);
                if (tabs == nullptr) return;
                WindowState* sheet = Find(tabs->parent);
                if (sheet == nullptr || !sheet->enabled) return;
                if (auto* object = dynamic_cast<CPropertySheet*>(sheet->handler))
                    object->SetActivePage(static_cast<int>(reinterpret_cast<uintptr_t>(index)));
            });
            bx += bw;
        }
        end();
        redraw();
        if (window() != nullptr) window()->redraw();
    }

    int handle(int event) override {
        if (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE) {
            WindowState* tabs = Find(m_handle);
            if (tabs != nullptr) PopupSystemMenu(tabs->parent, Fl::event_x(), Fl::event_y());
            return 1;
        }
        return Fl_Group::handle(event);
    }

private:
    WindowHandle m_handle;
};

// A message box's window: it takes the keyboard once it is on the screen, and
// again, with the focus on its button, when a box over it ends.
class BoxWindow : public Fl_Double_Window {
public:
    using Fl_Double_Window::Fl_Double_Window;
    void draw() override {
        Fl_Double_Window::draw();
        if (!m_drawn) TakeKeyboard(*this);
        m_drawn = true;
    }
    void SetButton(Fl_Widget* button) { m_button = button; }
    void TakeKeyboardBack() {
        TakeKeyboard(*this);
        if (m_button != nullptr) m_button->take_focus();
    }

private:
    bool m_drawn = false;
    Fl_Widget* m_button = nullptr;
};

class Fltk : public Backend {
public:
    bool Start() override {
        if (m_started) return true;
        // The display is opened here, once, and handed to the toolkit (which
        // ends the process when it cannot open one itself). Opening it twice
        // would close a connection in between, and a server with no other
        // client resets then and may refuse the second.
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) return false;
        Fl::lock();
        fl_open_display(d);
        Fl::visual(FL_DOUBLE | FL_RGB);
        Fl::set_font(FL_HELVETICA, DIALOG_FONT);
        Fl::set_font(FL_HELVETICA_BOLD, DIALOG_FONT_BOLD);
        Fl::set_labeltype(FL_NORMAL_LABEL, LiteralLabel, MeasureLiteralLabel);
        FL_NORMAL_SIZE = DIALOG_FONT_PIXELS;
        SetDialogBaseUnits(MeasureBaseUnits());
        Fl::event_dispatch(Dispatch);
        Fl::add_check(TakeSessionEndWakeLeft);
        m_started = true;
        return true;
    }

    void Created(WindowState& s) override {
        Fl_Group::current(nullptr);
        int x, y;
        Origin(s, x, y);
        int w = PixelsX(s.cx), h = PixelsY(s.cy);
        Fl_Widget* widget = nullptr;
        switch (s.kind) {
            case WindowKind::Dialog:
            case WindowKind::Sheet: {
                auto* win = new TopWindow(w, h, s.handle);
                win->end();
                // The toolkit's close of a window (the title bar's close is
                // taken in Dispatch; Escape is the dialog manager's, before
                // the toolkit sees it).
                win->callback([](Fl_Widget* wdg, void*) {
                    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
                    CloseFromWindowSystem(HandleOf(wdg));
                });
                m_tops.insert(win);
                widget = win;
                break;
            }
            case WindowKind::Page: {
                auto* g = new Fl_Group(x, y, w, h);
                g->end();
                g->resizable(nullptr);
                widget = g;
                break;
            }
            case WindowKind::Tabs: {
                auto* frame = new Fl_Group(x, y, w, h);
                frame->box(FL_NO_BOX);
                frame->end();
                frame->resizable(nullptr);
                auto* border = new Fl_Box(x, y + PixelsY(12), w, h - PixelsY(12));
                border->box(FL_THIN_UP_FRAME);
                frame->add(border);
                auto* row = new TabRow(x, y, w, PixelsY(12), s.handle);
                frame->add(row);
                widget = frame;
                break;
            }
            case WindowKind::Label: {
                auto* b = new StaticLabel(x, y, w, h);
                Fl_Align align = FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_TOP;
                uint32_t type = s.style & SS_TYPEMASK;
                if (type == SS_LEFT) align |= FL_ALIGN_LEFT;
                if (type == SS_RIGHT) align |= FL_ALIGN_RIGHT;
                b->align(align);
                widget = b;
                break;
            }
            case WindowKind::Icon: {
                auto* b = new Fl_Box(x, y, w < 32 ? 32 : w, h < 32 ? 32 : h);
                b->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
                widget = b;
                break;
            }
            case WindowKind::PushButton: {
                auto* b = new Fl_Button(x, y, w, h);
                b->callback([](Fl_Widget* wdg, void*) { SendMessage(HandleOf(wdg), BM_CLICK, 0, 0); });
                widget = b;
                break;
            }
            case WindowKind::CheckBox: {
                auto* b = new Fl_Check_Button(x, y, w, h);
                b->callback([](Fl_Widget* wdg, void*) {
                    WindowState* cs = Find(HandleOf(wdg));
                    if (cs == nullptr) return;
                    cs->check = static_cast<Fl_Check_Button*>(wdg)->value() ? BST_CHECKED : BST_UNCHECKED;
                    SendMessage(cs->parent, WM_COMMAND, MakeWParam(static_cast<uint16_t>(cs->id), BN_CLICKED),
                                ToLParam(cs->handle));
                });
                widget = b;
                break;
            }
            case WindowKind::GroupBox: {
                auto* b = new Fl_Box(x, y + 4, w, h - 4);
                b->box(FL_ENGRAVED_FRAME);
                b->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
                widget = b;
                break;
            }
            case WindowKind::Edit: {
                Fl_Input* in =
                    (s.style & ES_PASSWORD) != 0 ? new Fl_Secret_Input(x, y, w, h) : new Fl_Input(x, y, w, h);
                in->when(FL_WHEN_CHANGED);
                in->callback([](Fl_Widget* wdg, void*) {
                    if (WindowState* cs = Find(HandleOf(wdg))) cs->text = static_cast<Fl_Input*>(wdg)->value();
                });
                widget = in;
                break;
            }
            case WindowKind::IpAddress: {
                // Four fields with dots between them, in a sunken frame.
                auto* g = new Fl_Group(x, y, w, h);
                g->box(FL_DOWN_BOX);
                const int dot = 6;
                const int inner = w - Fl::box_dw(FL_DOWN_BOX);
                const int fw = (inner - 3 * dot) / 4;
                int fx = x + Fl::box_dx(FL_DOWN_BOX);
                for (size_t i = 0; i < 4; ++i) {
                    auto* field = new IpField(fx, y + Fl::box_dy(FL_DOWN_BOX), fw, h - Fl::box_dh(FL_DOWN_BOX), i);
                    field->align(FL_ALIGN_CENTER);
                    field->user_data(DataOf(s.handle));
                    // The toolkit's own editing changed the part.
                    field->callback([](Fl_Widget* wdg, void*) {
                        auto* f = static_cast<IpField*>(wdg);
                        WindowState* cs = Find(HandleOf(wdg));
                        if (cs == nullptr) return;
                        PlaceIpCaret(*cs, f->Index(), static_cast<size_t>(f->position()),
                                     static_cast<size_t>(f->mark()));
                        IpPartEdited(*cs, f->Index(), f->value());
                        if (WindowState* now = Find(HandleOf(wdg))) detail::Changed(*now);
                    });
                    fx += fw;
                    if (i < 3) {
                        auto* b = new Fl_Box(fx, y + Fl::box_dy(FL_DOWN_BOX), dot, h - Fl::box_dh(FL_DOWN_BOX), ".");
                        b->box(FL_FLAT_BOX);
                        b->color(FL_BACKGROUND2_COLOR);
                        fx += dot;
                    }
                }
                g->end();
                g->resizable(nullptr);
                widget = g;
                break;
            }
            case WindowKind::ComboBox: {
                auto* c = new DropDownList(x, y, w, PixelsY(12) + 2);
                // Every choice a person makes is told, the one already selected
                // too, as a drop-down list does when its selection ends.
                c->when(FL_WHEN_RELEASE_ALWAYS);
                c->callback([](Fl_Widget* wdg, void*) {
                    WindowState* cs = Find(HandleOf(wdg));
                    if (cs == nullptr) return;
                    cs->selection = static_cast<Fl_Choice*>(wdg)->value();
                    SendMessage(cs->parent, WM_COMMAND, MakeWParam(static_cast<uint16_t>(cs->id), CBN_SELENDOK),
                                ToLParam(cs->handle));
                });
                widget = c;
                break;
            }
            case WindowKind::Progress: {
                auto* p = new Fl_Progress(x, y, w, h);
                p->selection_color(FL_DARK_GREEN);
                widget = p;
                break;
            }
        }
        widget->user_data(DataOf(s.handle));
        s.backendData = widget;
        if (WindowState* p = Find(s.parent)) {
            if (auto* g = dynamic_cast<Fl_Group*>(WidgetOf(*p))) {
                g->add(widget);
                // Containers are sized to hold their children.
                g->init_sizes();
            }
        }
        Changed(s);
    }

    void Changed(WindowState& s) override {
        Fl_Widget* w = WidgetOf(s);
        if (w == nullptr) return;
        bool noPrefix = (s.style & SS_NOPREFIX) != 0;
        switch (s.kind) {
            case WindowKind::Dialog:
            case WindowKind::Sheet: {
                auto* win = static_cast<TopWindow*>(w);
                win->copy_label(s.text.c_str());
                if (s.bigIcon != nullptr) SetWindowIcon(*win, s.bigIcon);
                if (!s.visible) {
                    if (win->shown()) win->hide();
                } else if (s.minimised) {
                    if (!win->shown()) win->show();
                    if (WindowManagerRunning()) {
                        win->iconize();
                    } else {
                        // Only a window manager iconifies a window; without one
                        // it stays as it is shown, and the model says so.
                        WindowSystemMinimised(s, false);
                    }
                } else if (!win->visible()) {
                    TopWindow* owner = nullptr;
                    if (!win->shown()) {
                        owner = PlaceOver(*win, s.owner);
                        // Kept above its owner, as a dialog of it.
                        if (owner != nullptr) win->set_non_modal();
                    }
                    win->TakeKeyboardWhenDrawn();
                    win->show();
                    if (owner != nullptr) XSetTransientForHint(fl_display, fl_xid(win), fl_xid(owner));
                }
                return;
            }
            case WindowKind::Page: {
                int x, y;
                Origin(s, x, y);
                if (w->x() != x || w->y() != y) w->position(x, y);
                break;
            }
            case WindowKind::Tabs: {
                auto* frame = static_cast<Fl_Group*>(w);
                static_cast<TabRow*>(frame->child(1))->Rebuild(s);
                // The rebuilt row's button of the shown page has the focus
                // that the row had.
                if (WindowState* top = TopOf(s); top != nullptr && top->focus == s.handle) Focused(s);
                break;
            }
            case WindowKind::Label:
            case WindowKind::GroupBox:
                w->copy_label(s.text.c_str());
                break;
            case WindowKind::PushButton:
                w->copy_label(ButtonLabel(s.text, noPrefix).c_str());
                break;
            case WindowKind::CheckBox:
                w->copy_label(ButtonLabel(s.text, noPrefix).c_str());
                static_cast<Fl_Check_Button*>(w)->value(s.check == BST_CHECKED ? 1 : 0);
                break;
            case WindowKind::Icon: {
                auto* b = static_cast<Fl_Box*>(w);
                b->image(ImageOf(s.icon));
                break;
            }
            case WindowKind::Edit: {
                auto* in = static_cast<Fl_Input*>(w);
                if (s.text != in->value()) in->value(s.text.c_str());
                break;
            }
            case WindowKind::IpAddress: {
                auto* g = static_cast<Fl_Group*>(w);
                for (size_t i = 0; i < s.ip.size(); ++i) {
                    auto* field = static_cast<IpField*>(g->child(static_cast<int>(2 * i)));
                    const std::string shown = IpPartText(s, i);
                    if (shown != field->value()) field->value(shown.c_str());
                    if (s.enabled)
                        field->activate();
                    else
                        field->deactivate();
                }
                // The caret where the typing is; the focus with it while the
                // keyboard is in the control.
                const IpTyping& t = s.ipTyping;
                auto* at = static_cast<IpField*>(g->child(static_cast<int>(2 * t.part)));
                if (static_cast<size_t>(at->position()) != t.caret || static_cast<size_t>(at->mark()) != t.mark)
                    at->position(static_cast<int>(t.caret), static_cast<int>(t.mark));
                if (Fl::focus() != at && g->contains(Fl::focus()) && at->top_window() == g_keyboardWindow)
                    at->take_focus();
                break;
            }
            case WindowKind::ComboBox: {
                auto* c = static_cast<Fl_Choice*>(w);
                c->clear();
                for (const std::string& item : s.items) c->add(ItemText(item).c_str(), 0, nullptr);
                c->value(s.selection);
                break;
            }
            case WindowKind::Progress: {
                auto* p = static_cast<Fl_Progress*>(w);
                p->minimum(static_cast<float>(s.rangeLow));
                p->maximum(static_cast<float>(s.rangeHigh));
                p->value(static_cast<float>(s.position));
                break;
            }
        }
        if (s.enabled)
            w->activate();
        else
            w->deactivate();
        if (s.visible)
            w->show();
        else
            w->hide();
        w->redraw();
        if (w->window() != nullptr) w->window()->redraw();
    }

    void Destroyed(WindowState& s) override {
        Fl_Widget* w = WidgetOf(s);
        if (w == nullptr) return;
        s.backendData = nullptr;
        if (auto* top = dynamic_cast<TopWindow*>(w)) {
            if (g_keyboardWindow == top) g_keyboardWindow = nullptr;
            m_tops.erase(top);
            top->hide();
            // A dialog gone hands the keyboard back to its owner.
            ReturnKeyboard(s.owner);
        } else if (w->parent() != nullptr) {
            w->parent()->remove(w);
        }
        Fl::delete_widget(w);
    }

    void Focused(WindowState& s) override {
        Fl_Widget* w = WidgetOf(s);
        if (w == nullptr) return;
        Fl_Widget* target = w;
        if (s.kind == WindowKind::Tabs) {
            auto* row = static_cast<Fl_Group*>(static_cast<Fl_Group*>(w)->child(1));
            if (s.selection < 0 || s.selection >= row->children()) return;
            target = row->child(s.selection);
        } else if (s.kind == WindowKind::IpAddress) {
            // The part the typing is at.
            target = static_cast<Fl_Group*>(w)->child(static_cast<int>(2 * s.ipTyping.part));
        }
        // Not now for a window without the keyboard: the focus is set when it
        // gets the keyboard. Nor for a window a modal run owns (the keyboard
        // passing through it as a box ends): the toolkit raises the window it
        // moves the focus into, which would hide the box still running.
        Fl_Window* top = target->top_window();
        if (Fl::focus() == target || top == nullptr || top != g_keyboardWindow) return;
        if (WindowState* t = TopOf(s); t == nullptr || !t->enabled) return;
        if (target->take_focus() == 0) Fl::focus(target);
    }

    void BringForward(WindowState* dialog) override {
        Fl_Window* w = dialog != nullptr       ? dynamic_cast<TopWindow*>(WidgetOf(*dialog))
                       : !m_boxWindows.empty() ? m_boxWindows.back()
                                               : nullptr;
        if (w == nullptr || !w->shown()) return;
        // Raised; under a window manager asked for as the window's activation
        // (raised and focused by the manager, as it is asked by a program).
        XRaiseWindow(fl_display, fl_xid(w));
        if (WindowManagerRunning()) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = fl_xid(w);
            e.xclient.message_type = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = 1;  // from the program
            e.xclient.data.l[1] = static_cast<long>(fl_event_time);
            XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &e);
        }
        if (auto* box = dynamic_cast<BoxWindow*>(w))
            box->TakeKeyboardBack();
        else
            TakeKeyboard(*w);
    }

    void Wait(MessageQueue&) override { Fl::wait(1.0); }
    void Wake(MessageQueue&, WakeReason reason) override {
        // A session's end is handed to the window thread as a callback, which
        // the toolkit runs in its wait: a menu's own loop sees it too. With
        // its ring of callbacks full, the toolkit takes it before its next
        // wait instead (TakeSessionEndWakeLeft), in a menu's loop as well.
        if (reason == WakeReason::SessionEnd) {
            if (!fault::ShouldFail(FAULT_WAKE_CALLBACK) && Fl::awake(SessionEndWoken, nullptr) == 0) return;
            // Left for the check the toolkit runs before each wait: set
            // before the wake, which ends the wait running.
            g_sessionEndWakeLeft.store(true);
        }
        Fl::awake();
    }

    void CloseToolkitLoop() override {
        // A menu's loop runs while its window holds the grab. It ends on the
        // keys and clicks the menu takes (neither hiding its window nor
        // releasing the grab ends it), so it is handed the Escape key a person
        // would press: the menu closes choosing nothing.
        Fl_Window* menu = Fl::grab();
        if (menu == nullptr || menu->menu_window() == 0) return;
        const int key = Fl::e_keysym;
        Fl::e_keysym = FL_Escape;
        Fl::handle(FL_KEYBOARD, menu);
        Fl::e_keysym = key;
    }

    int MessageBox(WindowHandle owner, const headless::MessageBoxRecord& box) override {
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        // The text wraps at its words, at 320 pixels; a longer word widens the
        // box, up to the width of the screen (less the box's margins and a
        // window manager's frame), and one longer still is broken there. The
        // lines are made once; the box is as wide and high as they measure and
        // draws them in that room, from its edge (no inset, no wrapping of its
        // own).
        const WorkArea screen = WorkAreaOf(owner);
        const int room = std::max(screen.w - BOX_MARGINS - FRAME_ALLOWANCE, 1);
        const std::string shown = BoxLines(box.text, std::min(BOX_WRAP, room), room);
        int tw = 0, th = 0;
        fl_measure(shown.c_str(), tw, th, 0);
        const int textWidth = tw;
        if (tw < 200) tw = 200;
        auto win = std::make_unique<BoxWindow>(tw + BOX_MARGINS, th + 70);
        win->copy_label(box.caption.c_str());
        auto* text = new StaticLabel(BOX_MARGINS / 2, 15, std::max(textWidth, 1), th);
        text->copy_label(shown.c_str());
        text->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
        auto* ok = new Fl_Return_Button((tw + BOX_MARGINS) / 2 - 40, th + 30, 80, 26, "OK");
        bool answered = false;
        ok->callback([](Fl_Widget*, void* flag) { *static_cast<bool*>(flag) = true; }, &answered);
        win->callback([](Fl_Widget*, void* flag) { *static_cast<bool*>(flag) = true; }, &answered);
        win->end();
        win->SetButton(ok);
        win->set_modal();
        // The box belongs to its owner's top-level window: centred over it and
        // kept above it by the window manager; it opens with the keyboard on OK.
        TopWindow* ownerWindow = PlaceOver(*win, owner);
        // When it ends, the keyboard goes back to the window that had it: the
        // box below, when this one opened over another, which then runs on.
        Fl_Widget_Tracker before(!m_boxWindows.empty() ? m_boxWindows.back() : g_keyboardWindow);
        m_boxWindows.push_back(win.get());
        m_boxTexts.push_back(text);
        win->show();
        ok->take_focus();
        if (ownerWindow != nullptr) XSetTransientForHint(fl_display, fl_xid(win.get()), fl_xid(ownerWindow));
        // The session's end ends the box as its OK button does.
        RunMessageLoop([&] { return answered || !win->shown(); }, OnSessionEnd::End);
        m_boxTexts.pop_back();
        m_boxWindows.pop_back();
        if (g_keyboardWindow == win.get()) g_keyboardWindow = nullptr;
        win->hide();
        ReturnKeyboard(owner, before.widget());
        return IDOK;
    }

    std::vector<headless::DrawnText> DrawnBox(const headless::MessageBoxRecord&) override {
        // Placed within the box's window, where its edges and its button are.
        return m_boxTexts.empty() ? std::vector<headless::DrawnText>{} : DrawnBy(m_boxTexts.back(), true);
    }

    void CursorChanged(Cursor c) override {
        for (TopWindow* w : m_tops) w->cursor(c == Cursor::Wait ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
    }

    void DrawIcon(WindowState& s, int x, int y, IconHandle icon) override {
        auto* top = dynamic_cast<TopWindow*>(WidgetOf(s));
        if (top == nullptr || !top->Painting()) return;
        if (Fl_RGB_Image* img = ImageOf(icon)) img->draw(x, y);
    }

    headless::PixelBox Place(const WindowState& s) override {
        Fl_Widget* w = WidgetOf(s);
        if (w == nullptr) return Backend::Place(s);
        if (w->as_window() != nullptr) return {0, 0, w->w(), w->h()};
        return {w->x(), w->y(), w->w(), w->h()};
    }

    unsigned long NativeId(const WindowState& s) override {
        auto* top = dynamic_cast<TopWindow*>(WidgetOf(s));
        return top != nullptr && top->shown() ? fl_xid(top) : 0;
    }

    // Draws the control into a picture of its window through a recording
    // driver: the runs of text are those a person sees on the screen.
    std::vector<headless::DrawnText> Drawn(WindowState& s) override { return DrawnBy(WidgetOf(s)); }

private:
    // Placed from the widget's own corner, or from its window's.
    std::vector<headless::DrawnText> DrawnBy(Fl_Widget* w, bool inWindow = false) {
        Fl_Window* top = w != nullptr ? w->window() : nullptr;
        if (top == nullptr || !top->shown()) return {};
        top->make_current();
        Fl_Offscreen picture = fl_create_offscreen(top->w(), top->h());
        fl_begin_offscreen(picture);
        TextRecorder recorder;
        Fl_Graphics_Driver* display = fl_graphics_driver;
        fl_graphics_driver = &recorder;
        // All of it: a group draws only its changed children otherwise.
        w->damage(FL_DAMAGE_ALL);
        w->draw();
        fl_graphics_driver = display;
        fl_end_offscreen();
        fl_delete_offscreen(picture);
        for (headless::DrawnText& t : recorder.texts) {
            if (inWindow) continue;
            t.left -= w->x();
            t.right -= w->x();
            t.top -= w->y();
            t.bottom -= w->y();
        }
        return recorder.texts;
    }

    static WindowState* TopOf(WindowState& s) {
        WindowState* t = &s;
        while (t != nullptr && t->parent != NO_WINDOW) t = Find(t->parent);
        return t;
    }

    // The top-level window a window lies in.
    TopWindow* TopWindowOf(WindowHandle h) {
        WindowState* s = Find(h);
        return s != nullptr && (s = TopOf(*s)) != nullptr ? dynamic_cast<TopWindow*>(WidgetOf(*s)) : nullptr;
    }

    // Places a window that is not yet shown centred over its owner's shown
    // top-level window, as a window of it (the toolkit makes a new dialog
    // transient for its first window), and kept
    // within the screen's work area; that window, or null when none.
    TopWindow* PlaceOver(Fl_Window& win, WindowHandle owner) {
        TopWindow* o = TopWindowOf(owner);
        if (o == nullptr || !o->shown()) return nullptr;
        const WorkArea screen = WorkAreaOf(owner);
        int x = 0, y = 0;
        ScreenPosition(*o, x, y);
        x = std::max(screen.x, std::min(x + (o->w() - win.w()) / 2, screen.x + screen.w - win.w()));
        y = std::max(screen.y, std::min(y + (o->h() - win.h()) / 2, screen.y + screen.h - win.h()));
        win.position(x, y);
        Fl::first_window(o);
        return o;
    }

    // Where a shown window is on the screen, as the server has it.
    static void ScreenPosition(Fl_Window& w, int& x, int& y) {
        x = w.x();
        y = w.y();
        Window child;
        XTranslateCoordinates(fl_display, fl_xid(&w), RootWindow(fl_display, fl_screen), 0, 0, &x, &y, &child);
    }

    // The work area of the screen that holds the middle of the owner's shown
    // top-level window (of the screen under the mouse without one).
    struct WorkArea {
        int x = 0, y = 0, w = 0, h = 0;
    };
    WorkArea WorkAreaOf(WindowHandle owner) {
        WorkArea a;
        TopWindow* o = TopWindowOf(owner);
        if (o == nullptr || !o->shown()) {
            Fl::screen_work_area(a.x, a.y, a.w, a.h);
            return a;
        }
        int x = 0, y = 0;
        ScreenPosition(*o, x, y);
        Fl::screen_work_area(a.x, a.y, a.w, a.h, x + o->w() / 2, y + o->h() / 2);
        return a;
    }

    // The keyboard goes back to the window that had it (when it is still on
    // the screen), else to the owner's top-level window, if that is.
    void ReturnKeyboard(WindowHandle owner, Fl_Widget* before = nullptr) {
        Fl_Window* to = before != nullptr ? before->as_window() : nullptr;
        if (to == nullptr || !to->shown()) to = TopWindowOf(owner);
        XWindowAttributes a;
        if (to == nullptr || !to->shown() || XGetWindowAttributes(fl_display, fl_xid(to), &a) == 0 ||
            a.map_state != IsViewable)
            return;
        if (auto* box = dynamic_cast<BoxWindow*>(to))
            box->TakeKeyboardBack();
        else
            TakeKeyboard(*to);
    }

    Fl_RGB_Image* ImageOf(IconHandle icon) {
        if (icon == nullptr) return nullptr;
        auto it = m_images.find(icon);
        if (it != m_images.end()) return it->second.get();
        auto img = std::make_unique<Fl_RGB_Image>(icon->rgba.data(), icon->width, icon->height, 4);
        return m_images.emplace(icon, std::move(img)).first->second.get();
    }

    void SetWindowIcon(TopWindow& win, IconHandle icon) {
        if (Fl_RGB_Image* img = ImageOf(icon)) win.icon(img);
    }

    bool m_started = false;
    std::set<TopWindow*> m_tops;
    std::vector<Fl_Box*> m_boxTexts;       // the texts of the message boxes up, innermost last
    std::vector<Fl_Window*> m_boxWindows;  // their windows
    std::map<IconHandle, std::unique_ptr<Fl_RGB_Image>> m_images;
};

}  // namespace

Backend* FltkBackend() {
    static Fltk backend;
    return &backend;
}

}  // namespace platform::ui::detail
