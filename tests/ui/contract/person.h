/* SPDX-License-Identifier: MIT */
// A person at the screen, for the window layer's contract suite: what they do
// (click, choose, type, and a window manager's iconify and restore) reaches a
// backend the way it reaches it in use. With the headless backend that is the
// layer's person-level actions; with the FLTK backend real input from the X
// server (the XTEST extension) into the real windows, on a screen with a small
// window manager of the person's own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/headless.h"
#include "platform/ui/uidefs.h"

namespace zelvtest {

// A message box as the person saw it before answering it.
struct SeenBox {
    std::string caption;
    platform::ui::WindowHandle owner = platform::ui::NO_WINDOW;  // NO_WINDOW: none it belongs to
    bool centredOverOwner = false;
};

class Person {
public:
    virtual ~Person() = default;
    virtual void Click(platform::ui::WindowHandle control) = 0;
    // Opens the drop-down list and takes the item.
    virtual void Choose(platform::ui::WindowHandle comboBox, int index) = 0;
    // Clicks into the (empty) control and types the text, key by key ('\b' is
    // Backspace); a message box a key brings up is answered before the next key.
    virtual void Type(platform::ui::WindowHandle control, const std::string& text) = 0;
    // Clicks into the control and pastes the text (from the clipboard).
    virtual void Paste(platform::ui::WindowHandle control, const std::string& text) = 0;
    // Presses the key (with the modifiers held) on the keyboard, which the
    // program gives to the top-level window: waits for the window to have the
    // keyboard first (within a limit; the key goes where the keyboard is then).
    virtual void PressKey(platform::ui::WindowHandle topLevel, platform::ui::headless::Key key,
                          unsigned modifiers = 0) = 0;
    // Looks at a top-level window once it is up: its caption, and whether it
    // belongs to `owner` (then `owner`, else NO_WINDOW) and is centred over it.
    virtual SeenBox Look(platform::ui::WindowHandle topLevel, platform::ui::WindowHandle owner) = 0;
    // What a window manager does: iconifies or restores the top-level window.
    virtual void WindowManagerMinimise(platform::ui::WindowHandle topLevel, bool minimise) = 0;
    // Whether the top-level window is on the screen (not iconified, not hidden).
    virtual bool OnScreen(platform::ui::WindowHandle topLevel) = 0;
    // From now on, answers each message box with OK once it is up; `owners`
    // are the top-level windows a box may belong to.
    virtual void AnswerMessageBoxes(std::vector<platform::ui::WindowHandle> owners) = 0;
    // The boxes answered so far (waits for an answer under way to end).
    virtual std::vector<SeenBox> AnsweredBoxes() = 0;
};

std::unique_ptr<Person> MakePerson(platform::ui::BackendKind kind);

// Lets the layer and the backend work until the condition holds; false after
// the limit.
bool PumpUntil(const std::function<bool()>& condition, int limitMs = 20000);

}  // namespace zelvtest
