// SPDX-License-Identifier: MIT
#include "platform/ui/messageloop.h"

#include "platform/ui/sessionend.h"
#include "platform/ui/windowstate.h"

namespace platform::ui::detail {

// Each thread's state owns its own queue, marked with that thread's id.
LoopState::LoopState() : queue(std::make_shared<MessageQueue>()) { queue->thread = std::this_thread::get_id(); }

LoopState& ThisThreadLoops() {
    // Made on a thread's first call and kept for the thread's life.
    thread_local LoopState state;
    return state;
}

void RunMessageLoop(const std::function<bool()>& done, OnSessionEnd onSessionEnd) {
    auto q = ThreadQueue();
    Backend& backend = CurrentBackend();
    while (!done()) {
        // Asked after done, so a finished loop returns normally; with End, a session's end returns
        // even when done is false.
        if (onSessionEnd == OnSessionEnd::End && SessionEnding()) return;
        // PumpOne tells a session's end first.
        if (!PumpOne()) backend.Wait(*q);
    }
}

void WakeLoop(MessageQueue& queue, WakeReason reason) { CurrentBackend().Wake(queue, reason); }

void LoopWoken(WakeReason reason) {
    // Only counted toolkit loops are closed, and only once the session is in fact ending.
    if (reason == WakeReason::SessionEnd && ThisThreadLoops().toolkitLoops > 0 && SessionEnding())
        CurrentBackend().CloseToolkitLoop();
}

ToolkitLoop::ToolkitLoop() { ++ThisThreadLoops().toolkitLoops; }
ToolkitLoop::~ToolkitLoop() { --ThisThreadLoops().toolkitLoops; }
// Asked after the constructor counted the loop.
bool ToolkitLoop::MayRun() const { return !SessionEnding(); }

}  // namespace platform::ui::detail
