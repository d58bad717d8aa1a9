/* SPDX-License-Identifier: MIT */
// Threads: created with a body that returns an exit code; the handle is waitable
// and becomes signalled when the body has returned.
//
// Every thread of the platform and of what runs on it (the libraries, the
// simulated world) is made by StartThread, with the asynchronous signals
// blocked: a signal sent to the process goes to a thread of the program's own,
// never to one of these, so a program that blocks a signal in its threads (to
// take it with sigwait or a signalfd) takes it, whatever threads it loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/sync/sync.h"

namespace platform {

inline constexpr const char* FAULT_CREATE_THREAD = "threads.CreateThread";
inline constexpr uint32_t STILL_ACTIVE = 259;

// Starts body on a new system thread whose signal mask blocks every signal but
// those a thread raises by its own fault or abort() (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS, SIGABRT). The calling thread's mask is the same
// afterwards; it blocks them only while the thread is made, which the new
// thread inherits. Throws std::system_error as std::thread does when no
// thread can be made.
std::thread StartThread(std::function<void()> body);

class Thread : public WaitHandle {
public:
    Thread() = default;
    // Starts the body on a new thread. Fails (invalid handle, last error set)
    // when the body is empty (ERROR_INVALID_PARAMETER), the system cannot create
    // a thread (ERROR_NOT_ENOUGH_MEMORY) or a test made it fail. The body's
    // captures are destroyed, and the mutexes the thread still owns released,
    // before the thread counts as ended. Made by StartThread. Nothing waits for
    // or joins the thread when the last handle goes: a thread runs to its end
    // on its own and then frees what it held.
    static Thread Create(std::function<uint32_t()> body);
    // STILL_ACTIVE while the body runs, its result afterwards. False
    // (ERROR_INVALID_HANDLE) on an invalid or closed handle.
    bool GetExitCode(uint32_t& code) const;
    // Waits for the body to end; Signalled once it has (and for every later
    // wait), and then the system thread is gone too (joined): what the system
    // does after the body (the destructors of thread-specific data, freeing
    // the stack) is over, so nothing of the thread is left running. A wait on
    // the handle by other means ends with the body, before that.
    WaitStatus Join(uint32_t timeoutMs) const;

private:
    using WaitHandle::WaitHandle;
};

}  // namespace platform
