/* SPDX-License-Identifier: MIT */
// Inside the window layer: the state of a window, the table that maps handles
// to windows, and the per-thread message queues. Not for the program's code.
#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/threadsafety.h"
#include "platform/sync/lock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/headless.h"
#include "platform/ui/icon.h"
#include "platform/ui/menu.h"
#include "platform/ui/messageloop.h"
#include "platform/ui/resources.h"
#include "platform/ui/uidefs.h"

namespace platform::ui {
class CWnd;
}

namespace platform::ui::detail {

enum class WindowKind {
    Dialog,  // a top-level dialog or message box
    Sheet,   // a property sheet
    Page,    // a property page (a child dialog)
    Tabs,    // the sheet's tab row
    Label,
    Icon,
    PushButton,
    CheckBox,
    GroupBox,
    Edit,
    ComboBox,
    IpAddress,
    Progress,
};

const char* KindName(WindowKind kind);
WindowKind KindOf(ControlKind kind);

struct Message {
    WindowHandle window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
};

// The queue of one thread's windows. Posts come from any thread.
struct MessageQueue {
    Lock lock;
    std::condition_variable posted;
    std::deque<Message> messages GUARDED_BY(lock);
    std::thread::id thread;
};

// The state of one window thread, kept in one place (ThisThreadLoops, made on
// the thread's first use): its queue, its loops, the windows whose code runs
// on it and what waits for that code, and the message boxes it shows.
struct LoopState {
    LoopState();
    std::shared_ptr<MessageQueue> queue;  // the thread's, made with the state
    std::vector<WindowHandle> modalRuns;  // the windows in a modal run, innermost last
    int modalDepth = 0;                   // modal runs and message boxes up
    int toolkitLoops = 0;                 // toolkit loops (menus) running
    // The windows whose messages are being handled, innermost last, and the
    // destructions left until their code has returned.
    std::vector<WindowHandle> running;
    std::vector<WindowHandle> pendingDestroys;
    std::vector<headless::MessageBoxRecord> boxesUp;  // the message boxes up, innermost last
};

// The calling thread's queue (its LoopState's).
std::shared_ptr<MessageQueue> ThreadQueue();

// Typing into an IP address control, kept with the control for both
// backends: the digits each part shows as typed ("010" while it is typed), the
// part the caret is in, the caret and the other end of the selection (mark)
// within that part's digits, and whether the caret came to the part by itself
// (after three digits), so that a '.' typed next only confirms that move.
struct IpTyping {
    std::array<std::string, 4> typed;
    size_t part = 0;
    size_t caret = 0;
    size_t mark = 0;
    bool movedOn = false;
};

struct WindowState {
    WindowHandle handle = NO_WINDOW;
    WindowKind kind = WindowKind::Dialog;
    int id = 0;
    uint32_t style = 0;
    std::string text;
    bool enabled = true;
    bool visible = false;
    bool minimised = false;
    WindowHandle parent = NO_WINDOW;
    std::vector<WindowHandle> children;
    // Position and size within the parent's client area, in dialog units.
    int x = 0, y = 0, cx = 0, cy = 0;

    CWnd* handler = nullptr;        // the object whose messages these are
    CWnd* attached = nullptr;       // an object made to name this control (DDX_Control)
    std::unique_ptr<CWnd> wrapper;  // the object GetDlgItem hands out otherwise

    int check = BST_UNCHECKED;
    std::vector<std::string> items;
    int selection = -1;
    int rangeLow = 0, rangeHigh = 100, position = 0;
    std::array<std::optional<uint8_t>, 4> ip{};
    IpTyping ipTyping;
    IconHandle icon = nullptr;     // icon controls
    IconHandle bigIcon = nullptr;  // top-level windows
    IconHandle smallIcon = nullptr;
    std::unique_ptr<CMenu> systemMenu;
    // Top-level windows: the control with the keyboard focus, and the window
    // this one belongs to (a modal dialog's owner); NO_WINDOW for none.
    WindowHandle focus = NO_WINDOW;
    WindowHandle owner = NO_WINDOW;
    std::vector<headless::DrawnIcon> drawnIcons;

    // Modal runs.
    int modalDepth = 0;
    bool endRequested = false;
    int result = 0;

    // Ending: the session's end was told to the window (WM_ENDSESSION); its
    // destruction has begun; a destruction asked for while its code (or a
    // child's) was running, left until that code returns.
    bool sessionEndTold = false;
    bool destroying = false;
    bool destroyPending = false;

    std::shared_ptr<MessageQueue> queue;
    void* backendData = nullptr;  // owned by the backend
};

// The table of live windows.
WindowHandle Register(std::unique_ptr<WindowState> state);
// On the window's thread: the window, or null when it is gone.
WindowState* Find(WindowHandle handle);
// Removes the window (no messages, no children handled here).
void Unregister(WindowHandle handle);
// The queue of a window (any thread); null when it is gone.
std::shared_ptr<MessageQueue> QueueOf(WindowHandle handle);
size_t WindowCount();
// The top-level windows of the calling thread, oldest first.
std::vector<WindowHandle> TopLevelWindowsOfThisThread();

// Creates a child control from its template.
WindowHandle CreateControl(WindowHandle parent, const ControlTemplate& control);
// Creates a child control of a kind.
WindowHandle CreateChild(WindowHandle parent, WindowKind kind, int id, const std::string& text, int x, int y, int cx,
                         int cy, uint32_t style);

// The object that stands for a window: its handler, the attached object, or a
// wrapper of the control's kind made on first use.
CWnd* ObjectOf(WindowState& state);

// Destroys the window and its children: WM_DESTROY to each (parent first), then
// removal from the table. Once only: a destruction asked for while one is
// under way does nothing. A window whose own code (or a child's) runs below on
// the calling thread's stack is not destroyed under it: its destruction waits
// until the last of that code has returned.
void Destroy(WindowHandle handle);

// Runs a modal loop (RunMessageLoop) until EndModal for this window (or until
// it is gone); the owner, when given, is disabled for the time of the run.
int RunModal(WindowHandle window, WindowHandle owner);
void EndModal(WindowHandle window, int result);
// The innermost window in a modal run on this thread; NO_WINDOW when none.
WindowHandle ActiveModal();
int ModalDepthOfThread();

// The window system's requests of a top-level window, taken as the system
// takes them: a disabled window (the owner of a modal dialog or message box
// up) takes none, and the dialog over it is brought forward instead.
//
// Its title bar's close button (or the window manager's Alt+F4): SC_CLOSE,
// unless the window is disabled. False when it was refused (or there is no
// such window).
bool CloseFromWindowSystem(WindowHandle topLevel);
// The window system gave the keyboard to the top-level window: when it is
// disabled, the dialog over it takes it back.
void KeyboardGivenTo(WindowHandle topLevel);

// Takes one message off the calling thread's queue and dispatches it; false
// when the queue was empty.
bool PumpOne();
// The system's own handling of a message.
LResult DefaultProc(WindowHandle handle, uint32_t message, WParam wParam, LParam lParam);
void Minimise(WindowState& state, bool minimise);
std::vector<headless::MessageBoxRecord> RecordedBoxes();
void ClearRecordedBoxes();

// Tells the backend that the window's look changed.
void Changed(WindowState& state);

// The message box every layer path uses.
int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type);
// What the innermost message box up on this thread draws; none when no box is up.
std::vector<headless::DrawnText> DrawnMessageBox();

// Rendering backend.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Start() { return true; }
    virtual void Created(WindowState&) {}
    virtual void Changed(WindowState&) {}
    virtual void Destroyed(WindowState&) {}
    // Blocks until a message may be queued or the toolkit has had events.
    virtual void Wait(MessageQueue& queue) = 0;
    // Any thread: wakes the queue's thread for the reason. A backend whose
    // toolkit runs loops of its own hands the reason to LoopWoken on that
    // thread, from inside the toolkit's wait.
    virtual void Wake(MessageQueue& queue, WakeReason reason) = 0;
    // On the window thread: ends the toolkit loop running below (a menu) as a
    // person's Escape would; nothing when none runs.
    virtual void CloseToolkitLoop() {}
    // Shows a message box and returns the answer.
    virtual int MessageBox(WindowHandle owner, const headless::MessageBoxRecord& box) = 0;
    virtual void CursorChanged(Cursor) {}
    virtual void DrawIcon(WindowState&, int, int, IconHandle) {}
    // Where the window is drawn within its top-level window, in pixels.
    virtual headless::PixelBox Place(const WindowState& s);
    // The window system's id of a top-level window; 0 when there is none.
    virtual unsigned long NativeId(const WindowState&) { return 0; }
    // The control now has the keyboard focus of its top-level window.
    virtual void Focused(WindowState&) {}
    // Raises the modal dialog (the innermost message box up when null) above
    // the windows it holds and gives it the keyboard.
    virtual void BringForward(WindowState*) {}
    // The runs of text drawn in the message box now up (headless: its text).
    virtual std::vector<headless::DrawnText> DrawnBox(const headless::MessageBoxRecord& box) { return {{box.text}}; }
    // The runs of text drawn for the control (headless: its visible text, no box).
    virtual std::vector<headless::DrawnText> Drawn(WindowState& s);
};

Backend& CurrentBackend();
Backend& HeadlessBackend();
Backend* FltkBackend();  // null when the toolkit is not available

// The dialog base units: the average width of the dialog font's letters and
// its line height, in pixels. A dialog unit is a quarter of the first across and
// an eighth of the second down. The headless backend keeps those of the font the
// templates are written for (6 x 13); the FLTK backend measures the font it
// draws the dialogs with when it starts.
struct BaseUnits {
    int x = 6;
    int y = 13;
};
BaseUnits DialogBaseUnits();
void SetDialogBaseUnits(BaseUnits units);

// Converts dialog units to pixels.
inline int PixelsX(int dlu) { return dlu * DialogBaseUnits().x / 4; }
inline int PixelsY(int dlu) { return dlu * DialogBaseUnits().y / 8; }

// The typing rules of an IP address control (ipaddress.cpp), one set for both
// backends: each backend hands the keys a person types in the control to
// these and shows the result (the parts' digits and where the caret is).
//
// The digits part `part` shows: as typed while they hold its value, else its
// value's ("" for a blank part).
std::string IpPartText(const WindowState& s, size_t part);
// Keys typed at the caret, one after the other: a digit goes in at the caret
// (replacing the selection) unless the part then holds more than three; after
// the third digit at the part's end the caret moves on to the next part, whose
// digits it selects; a value over 255 is refused with a message box and the
// part becomes 255 (and moves on: it has three digits). '.' moves on to the
// next part (only confirming a move made by itself just before); '\b'
// (Backspace) takes back the selection or the digit before the caret, and at a
// part's start goes back into the part before, the caret at its end. Anything
// else is not taken. A part never moves on because of its value.
void TypeIntoIpFields(WindowState& s, const std::string& keys);
// Left and Right: the caret one digit on, from a part's start (end) into the
// part before (after).
void MoveIpCaret(WindowState& s, bool right);
// The caret put by a person's click or the toolkit's own editing keys.
void PlaceIpCaret(WindowState& s, size_t part, size_t caret, size_t mark);
// The toolkit edited a part's digits itself (Delete, a cut): they become the
// part's digits (digits only, three at most; over 255 refused as typing
// refuses it).
void IpPartEdited(WindowState& s, size_t part, const std::string& text);
// A pasted text: a dotted address fills all four parts (each as typed, so a
// part above 255 is refused as typing refuses it); other text is typed at the
// caret.
void PasteIntoIpFields(WindowState& s, const std::string& text);
// The keyboard focus came into the control from elsewhere: typing starts in
// its first part, the part's digits selected.
void IpTypingStarts(WindowState& s);

// The keyboard focus, as the dialog manager keeps it for each top-level window.
// The control with the focus in the top-level window; NO_WINDOW for none.
WindowHandle FocusOf(WindowHandle topLevel);
// Gives the control the focus of its top-level window.
void SetFocus(WindowHandle control);
// The focus a window opens with: its default push button when a person can
// press it, otherwise its first tab stop.
void SetInitialFocus(WindowHandle topLevel);
// After a sheet showed another page: a focus left on the page now hidden goes
// to the new page's first tab stop (the tab row when it has none).
void KeepFocusShown(WindowHandle topLevel);
// A key pressed while the top-level window has the keyboard, as the dialog
// manager takes it: Tab and Shift+Tab visit the tab stops; on the tab row the
// arrows change the page; on a button they move within its group; Space
// presses the focused button; Return the focused push button, else the default
// one when it is shown and enabled, else nothing; Escape takes the Cancel (Close) path; Ctrl+Tab, Ctrl+PageDown and
// their Shift and PageUp forms change the page of a sheet. False when the key is the focused control's own (typing, an
// edit's arrows).
bool DialogKey(WindowHandle topLevel, headless::Key key, unsigned modifiers);

// The window system iconified (true) or restored (false) the top-level window:
// the model follows without asking the backend to do it again.
void WindowSystemMinimised(WindowState& s, bool minimised);

}  // namespace platform::ui::detail
