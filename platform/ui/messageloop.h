/* SPDX-License-Identifier: MIT */
// Inside the window layer: the message loops of a window thread. Every loop of
// the layer (a modal run, a message box of either backend, the program's main
// loop) is RunMessageLoop, so the rules of a loop are kept once: each round
// first tells a session's end to the windows not yet told, then handles one
// message or waits for one. A toolkit's own loop (a menu the toolkit drops down
// or pops up, which waits for the toolkit's events and comes back only once it
// closes) runs inside a ToolkitLoop: the session's end wakes the thread for
// that reason, and such a wake closes the toolkit's loop as a person's Escape
// would, so that the layer's loop below it goes on and ends as usual.
#pragma once

#include <functional>

#include "platform/ui/uidefs.h"

namespace platform::ui::detail {

struct MessageQueue;

// Why a window thread is woken.
enum class WakeReason {
    Message,     // a message was posted, or a modal run was asked to end
    SessionEnd,  // the session is ending: a toolkit loop running is closed too
};

// The calling thread's one state of the window layer: its queue, its loops
// and what runs in them (windowstate.h).
struct LoopState;
LoopState& ThisThreadLoops();

// What a session's end does to a loop, besides being told to the windows.
enum class OnSessionEnd {
    GoOn,  // the loop goes on until its windows, told of the end, end it
    End,   // the loop ends at once (a message box ends as by its OK button)
};

// Runs the calling thread's messages until `done` is true (asked before each
// round).
void RunMessageLoop(const std::function<bool()>& done, OnSessionEnd onSessionEnd);

// Any thread: wakes the loop of the queue's thread, for the reason.
void WakeLoop(MessageQueue& queue, WakeReason reason);
// Fault point of a wake that hands the reason over as a toolkit callback: the
// toolkit has no room for the callback (FLTK's ring of them is full).
inline constexpr const char* FAULT_WAKE_CALLBACK = "ui.WakeCallback";

// On the window thread, as a wake reaches it (the backend calls it, also from
// inside a toolkit loop's own wait): a wake for the session's end closes a
// toolkit loop running.
void LoopWoken(WakeReason reason);

// Held around a toolkit call that may run a loop of the toolkit's own (a menu
// opened by a click or a key). None may start once the session is ending: it
// would wait for a person who is gone.
class ToolkitLoop {
public:
    ToolkitLoop();
    ~ToolkitLoop();
    ToolkitLoop(const ToolkitLoop&) = delete;
    ToolkitLoop& operator=(const ToolkitLoop&) = delete;
    // Whether the toolkit's loop may start now. Asked once the loop is counted,
    // so that a session's end is either seen here or wakes the loop running.
    bool MayRun() const;
};

}  // namespace platform::ui::detail
