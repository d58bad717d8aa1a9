/* SPDX-License-Identifier: MIT */
// Threads: created with a body that returns an exit code; the handle is waitable
// and becomes signalled when the body has returned.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/sync/sync.h"

namespace platform {

inline constexpr const char* FAULT_CREATE_THREAD = "threads.CreateThread";
inline constexpr uint32_t STILL_ACTIVE = 259;

class Thread : public WaitHandle {
public:
    Thread() = default;
    // Starts the body on a new thread. Fails (invalid handle, last error set)
    // when the body is empty (ERROR_INVALID_PARAMETER), the system cannot create
    // a thread (ERROR_NOT_ENOUGH_MEMORY) or a test made it fail. The body's
    // captures are destroyed, and the mutexes the thread still owns released,
    // before the thread counts as ended. Nothing waits for or joins the thread
    // when the handle goes: a thread runs to its end on its own.
    static Thread Create(std::function<uint32_t()> body);
    // STILL_ACTIVE while the body runs, its result afterwards. False
    // (ERROR_INVALID_HANDLE) on an invalid or closed handle.
    bool GetExitCode(uint32_t& code) const;
    // Waits for the body to end; Signalled once it has (and for every later wait).
    WaitStatus Join(uint32_t timeoutMs) const { return Wait(*this, timeoutMs); }

private:
    using WaitHandle::WaitHandle;
};

}  // namespace platform
