/* SPDX-License-Identifier: MIT */
// What a person does and sees, for tests: clicks, picks, typing, menus and
// keys become the window messages they cause; readers report what the screen
// shows. Message boxes are answered by a handler the test installs. These work
// on the window model and so with either backend.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/cursor.h"
#include "platform/ui/uidefs.h"

namespace platform::ui::headless {

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    uint32_t type = MB_OK;
    WindowHandle owner = NO_WINDOW;
    int depth = 0;  // modal runs active when it was shown (the box not counted)
};

// Every message box shown since the last Clear, in order.
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();
// Answers the boxes the headless backend shows (IDOK when no handler is set).
// The handler runs while the box is up: it may pump messages or drive windows.
// A handler that returns NOT_ANSWERED leaves the box up, unanswered, as a
// person away from the screen does: it then runs the thread's messages until
// the session's end ends it (as by its OK button).
inline constexpr int NOT_ANSWERED = 0;
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler);

// Called by the headless backend's modal runs when no message is queued; return
// false when there is nothing more to do (the run then waits for posted
// messages). Clear it with an empty function.
void SetIdleHandler(std::function<bool()> handler);

// Keys a person presses in a dialog, and the modifiers held with them.
enum class Key { Tab, Return, Escape, Space, Left, Right, Up, Down, PageUp, PageDown, Backspace };
inline constexpr unsigned KEY_SHIFT = 1;
inline constexpr unsigned KEY_CTRL = 2;

// Person-level actions; each false when a person could not do it (no such
// window, hidden or disabled, or not that kind of control).
bool Click(WindowHandle control);
bool SelectItem(WindowHandle comboBox, int index);
// An edit's text is replaced; an IP address control is emptied and takes the
// text as keys typed from its first part on (see TypeIntoIpFields in the
// layer: digits, '.' to the next part, '\b' for Backspace).
bool TypeText(WindowHandle control, const std::string& text);
// Pastes the text into an IP address control: a dotted address fills all four
// parts.
bool Paste(WindowHandle control, const std::string& text);
// A key pressed while the top-level window has the keyboard: the dialog
// manager's keys (Tab, arrows, Space, Return, Escape, the Ctrl keys of a sheet),
// and Backspace, Left and Right in a focused IP address control. False when the window cannot
// take keys (gone, hidden, disabled by a modal run).
bool PressKey(WindowHandle topLevel, Key key, unsigned modifiers = 0);
// The control with the keyboard focus in the top-level window; NO_WINDOW for none.
WindowHandle FocusedControl(WindowHandle topLevel);
bool ChooseSystemMenuItem(WindowHandle topLevel, uint32_t id);
bool PressEscape(WindowHandle topLevel);
bool PressAltF4(WindowHandle topLevel);
bool ClickCloseBox(WindowHandle topLevel);
bool ClickTab(WindowHandle sheet, int index);
// Moves the pointer over the window; returns the shape then shown.
Cursor PointerOver(WindowHandle window);

// Readers.
std::string VisibleText(WindowHandle window);  // a password edit shows '*' per character
bool IsShown(WindowHandle window);             // it and every parent visible
bool IsUsable(WindowHandle window);            // it and every parent enabled
int IconShown(WindowHandle window);            // resource id of the icon shown, 0 for none
// One line per window of the tree: kind, id, text, states.
std::string Describe(WindowHandle window);
// Icons drawn by PaintContext into the window since it was last painted.
struct DrawnIcon {
    int x, y, resourceId;
};
std::vector<DrawnIcon> DrawnIcons(WindowHandle window);
// Where the window is drawn within its top-level window's client area, in
// pixels, as the active backend lays it out.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
};
PixelBox PlaceInTopLevel(WindowHandle window);
// The window a top-level window belongs to (a modal dialog's owner); NO_WINDOW
// for none.
WindowHandle OwnerOf(WindowHandle topLevel);
// The window system's id of a top-level window: its X window with the FLTK
// backend, 0 with the headless one.
unsigned long NativeWindowId(WindowHandle topLevel);
// The text the active backend draws for a control, one run per line drawn, each
// with its box in pixels relative to the control's own top left corner. The
// headless backend draws nothing: one run of the visible text with an empty box.
struct DrawnText {
    std::string text;
    int left = 0, top = 0, right = 0, bottom = 0;
};
std::vector<DrawnText> DrawnTexts(WindowHandle control);
// The same for the message box now up (the innermost), placed within the box's
// window; none when no box is up.
std::vector<DrawnText> MessageBoxTexts();
// What a window manager does to a top-level window of the headless backend:
// iconifies (true) or restores (false) it. False when there is no such window.
bool WindowManagerMinimise(WindowHandle topLevel, bool minimised);

// Modal runs active on the calling thread (message boxes included), and the
// innermost window in a modal run (NO_WINDOW when none).
int ModalDepth();
WindowHandle ActiveModalWindow();

}  // namespace platform::ui::headless
