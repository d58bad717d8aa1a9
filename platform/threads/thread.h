/* SPDX-License-Identifier: MIT */
// Threads: created with a body that returns an exit code; the handle is waitable
// and becomes signalled when the body has returned.
//
// Every thread of the platform and of what runs on it (the libraries, the
// simulated world) is made by StartThread or Thread::Create, and runs the
// library's code with the asynchronous signals blocked (LibrarySignalMask): a
// signal sent to the process goes to a thread of the program's own, never to
// one of these while it runs the library's code, so a program that blocks a
// signal in its threads (to take it with sigwait or a signalfd) takes it,
// whatever threads it loaded. Code of the program's that such a thread runs (a
// callback) runs under the program's own mask (ProgramSignalMask).
#pragma once

#include <signal.h>

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/sync/sync.h"

namespace platform {

// The signals the kernel directs at the thread that caused them by a fault of
// its own, and SIGABRT, which abort() raises in its own thread: never blocked
// by the library's threads, since a fault of a thread that blocks its signal
// ends the process without the program's handler.
inline constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
// The signals the kernel directs at the thread whose write failed: SIGPIPE (a
// pipe, FIFO or socket without a reader) and SIGXFSZ (a file past the size
// limit). Never blocked by the library's threads but around the library's own
// writes, which take the one they raised (platform/files/pipewrite.h): so none
// is left pending on a thread to reach the program's code later.
inline constexpr int WRITE_SIGNALS[] = {SIGPIPE, SIGXFSZ};

// The mask of a thread of the library while it runs the library's code: every
// signal blocked but FAULT_SIGNALS and WRITE_SIGNALS.
const sigset_t& LibrarySignalMask();

// The calling thread's signal mask.
sigset_t ThisThreadSignalMask();

// On a thread of the library, for its life: the thread runs code of the
// program's (a callback) under the program's mask, that of the program's thread
// the code came from; afterwards the library's mask again. A write signal that
// the program's code left blocked and pending stays blocked, as it would on the
// program's own thread, instead of being delivered in the library's code.
class ProgramSignalMask {
public:
    explicit ProgramSignalMask(const sigset_t& program);
    ~ProgramSignalMask();
    ProgramSignalMask(const ProgramSignalMask&) = delete;
    ProgramSignalMask& operator=(const ProgramSignalMask&) = delete;
};

inline constexpr const char* FAULT_CREATE_THREAD = "threads.CreateThread";
inline constexpr uint32_t STILL_ACTIVE = 259;

// Starts body on a new system thread whose signal mask is LibrarySignalMask,
// whatever the calling thread's: the calling thread blocks what that mask
// blocks as well only while the thread is made (so no signal can reach the new
// thread before its first step, which takes exactly that mask), and has its
// own mask back afterwards. Throws std::system_error as std::thread does when
// no thread can be made.
std::thread StartThread(std::function<void()> body);

class Thread : public WaitHandle {
public:
    Thread() = default;
    // Starts the body on a new thread. Fails (invalid handle, last error set)
    // when the body is empty (ERROR_INVALID_PARAMETER), the system cannot create
    // a thread (ERROR_NOT_ENOUGH_MEMORY) or a test made it fail. The body's
    // captures are destroyed, and the mutexes the thread still owns released,
    // before the thread counts as ended. It starts with LibrarySignalMask, as
    // StartThread's do. Nothing waits for or joins the thread when the last
    // handle goes: a thread runs to its end on its own and then frees what it
    // held.
    static Thread Create(std::function<uint32_t()> body);
    // STILL_ACTIVE while the body runs, its result afterwards. False
    // (ERROR_INVALID_HANDLE) on an invalid or closed handle.
    bool GetExitCode(uint32_t& code) const;
    // Waits for the body to end and then for the system thread to be gone
    // (joined), the two within the time given: what the system does after the
    // body (the destructors of thread-specific data and of thread_local
    // objects, freeing the stack) may run code of the program's that waits.
    // Signalled once both are over (and for every later wait): nothing of the
    // thread is left running. Timeout when either is not over in time; a later
    // Join may wait again. A wait on the handle by other means ends with the
    // body, before that. Joins of one thread from several threads are each
    // bounded by their own time.
    WaitStatus Join(uint32_t timeoutMs) const;
    // Leaves a thread that a Join gave up on to end on its own: the system
    // thread is detached (it frees itself when it ends) and never joined; a
    // later Join waits for the body only. Nothing when it is gone already.
    void Leave() const;

private:
    using WaitHandle::WaitHandle;
};

}  // namespace platform
