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
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler);

// Called by the headless backend's modal runs when no message is queued; return
// false when there is nothing more to do (the run then waits for posted
// messages). Clear it with an empty function.
void SetIdleHandler(std::function<bool()> handler);

// Person-level actions; each false when a person could not do it (no such
// window, hidden or disabled, or not that kind of control).
bool Click(WindowHandle control);
bool SelectItem(WindowHandle comboBox, int index);
bool TypeText(WindowHandle control, const std::string& text);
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
// Modal runs active on the calling thread (message boxes included), and the
// innermost window in a modal run (NO_WINDOW when none).
int ModalDepth();
WindowHandle ActiveModalWindow();

}  // namespace platform::ui::headless
