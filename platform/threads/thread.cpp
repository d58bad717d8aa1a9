// SPDX-License-Identifier: MIT
#include "platform/threads/thread.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <new>
#include <system_error>

#include "platform/base/errors.h"
#include "platform/fault/faultinjection.h"
#include "platform/sync/waitableobject.h"
#include "platform/threads/processend.h"

namespace platform {
namespace {

sigset_t MakeLibrarySignalMask() {
    sigset_t set;
    sigfillset(&set);
    for (const int fault : FAULT_SIGNALS) sigdelset(&set, fault);
    for (const int write : WRITE_SIGNALS) sigdelset(&set, write);
    return set;
}

// The calling thread blocks the library's blocked signals as well while it
// makes a thread, which the new thread inherits, and has its own mask back
// afterwards. Nothing is unblocked in the calling thread, where a signal may
// be pending that it blocks.
class LibraryMaskWhileMaking {
public:
    LibraryMaskWhileMaking() {
        sigemptyset(&m_previous);
        pthread_sigmask(SIG_BLOCK, &LibrarySignalMask(), &m_previous);
    }
    ~LibraryMaskWhileMaking() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    LibraryMaskWhileMaking(const LibraryMaskWhileMaking&) = delete;
    LibraryMaskWhileMaking& operator=(const LibraryMaskWhileMaking&) = delete;

private:
    sigset_t m_previous;
};

// The first step of a new thread: from the mask it inherited (the library's
// and what its maker blocked besides) to exactly the library's.
void TakeLibraryMask() { pthread_sigmask(SIG_SETMASK, &LibrarySignalMask(), nullptr); }

// The system thread of a Thread, as its joins see it.
enum class SystemThread {
    None,     // not made yet
    Running,  // made, not joined
    Joining,  // a Join is joining it, outside the lock
    Joined,   // gone
    Left,     // detached
};

// Signalled (for good) when the body has returned; waiting consumes nothing.
class ThreadObject : public detail::Object {
public:
    ~ThreadObject() override {
        // Runs on the thread itself when its own reference was the last one;
        // no Join is under way then, since a Join holds a reference.
        if (state == SystemThread::Running) pthread_detach(system);
    }
    bool Ready(detail::ThreadKey) const override REQUIRES(lock) { return ended; }
    void Acquire(detail::ThreadKey) override REQUIRES(lock) {}

    // Once the body has ended: waits until the system thread is gone, until
    // the deadline when one is given. True once it is gone, or left, or when
    // there is nothing to join (in the child of a fork the thread never
    // existed; a thread cannot join itself). One Join joins at a time, outside
    // the lock; the others wait for its outcome, each until its own deadline.
    bool JoinSystemThread(const std::chrono::steady_clock::time_point* deadline) EXCLUDES(joinLock) {
        if (InForkedChild()) return true;
        UniqueLock g(joinLock);
        for (;;) {
            if (state != SystemThread::Running && state != SystemThread::Joining) return true;
            if (pthread_equal(system, pthread_self())) return true;
            if (state == SystemThread::Running) break;
            if (deadline == nullptr) {
                joinEnded.wait(g);
            } else if (joinEnded.wait_until(g, *deadline) == std::cv_status::timeout) {
                return state != SystemThread::Running && state != SystemThread::Joining;
            }
        }
        state = SystemThread::Joining;
        const pthread_t joined = system;
        g.unlock();
        int result;
        if (deadline == nullptr) {
            result = pthread_join(joined, nullptr);
        } else {
            // The system's timed join counts on the wall clock.
            const auto left =
                std::max(*deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
            const auto leftNs = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timespec until{};
            clock_gettime(CLOCK_REALTIME, &until);
            const int64_t ns = static_cast<int64_t>(until.tv_nsec) + leftNs % 1000000000;
            until.tv_sec += static_cast<time_t>(leftNs / 1000000000 + ns / 1000000000);
            until.tv_nsec = static_cast<long>(ns % 1000000000);
            result = pthread_timedjoin_np(joined, nullptr, &until);
        }
        g.lock();
        if (result == 0) {
            state = SystemThread::Joined;
        } else if (leaveAsked) {
            pthread_detach(joined);
            state = SystemThread::Left;
        } else {
            state = SystemThread::Running;
        }
        joinEnded.notify_all();
        return result == 0;
    }

    void Leave() EXCLUDES(joinLock) {
        if (InForkedChild()) return;
        LockGuard g(joinLock);
        if (state == SystemThread::Running) {
            pthread_detach(system);
            state = SystemThread::Left;
        } else if (state == SystemThread::Joining) {
            // The Join under way detaches it should its wait run out.
            leaveAsked = true;
        }
    }

    bool ended GUARDED_BY(lock) = false;
    uint32_t exitCode GUARDED_BY(lock) = STILL_ACTIVE;
    Lock joinLock;
    std::condition_variable joinEnded;  // a Join that was joining has ended
    pthread_t system GUARDED_BY(joinLock){};
    SystemThread state GUARDED_BY(joinLock) = SystemThread::None;
    bool leaveAsked GUARDED_BY(joinLock) = false;
};

// The start of a Thread's system thread: runs its body and frees it.
void* RunBody(void* start) noexcept {
    TakeLibraryMask();
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(start));
    (*body)();
    return nullptr;
}

}  // namespace

const sigset_t& LibrarySignalMask() {
    static const sigset_t mask = MakeLibrarySignalMask();
    return mask;
}

sigset_t ThisThreadSignalMask() {
    sigset_t mask;
    sigemptyset(&mask);
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return mask;
}

ProgramSignalMask::ProgramSignalMask(const sigset_t& program) {
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &program, nullptr);
    errno = error;
}

ProgramSignalMask::~ProgramSignalMask() {
    const int error = errno;
    sigset_t left;
    sigemptyset(&left);
    // The program's mask with the library's added: the library's mask, unless
    // the program's code left some of the signals that mask lets through
    // blocked.
    pthread_sigmask(SIG_BLOCK, &LibrarySignalMask(), &left);
    bool more = false;
    for (const int fault : FAULT_SIGNALS) more = more || sigismember(&left, fault) == 1;
    for (const int write : WRITE_SIGNALS) more = more || sigismember(&left, write) == 1;
    if (more) {
        sigset_t mask = LibrarySignalMask();
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        for (const int write : WRITE_SIGNALS) {
            if (sigismember(&left, write) == 1 && sigismember(&pending, write) == 1) sigaddset(&mask, write);
        }
        pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    }
    errno = error;
}

std::thread StartThread(std::function<void()> body) {
    const LibraryMaskWhileMaking mask;
    return std::thread([body = std::move(body)] {
        TakeLibraryMask();
        body();
    });
}

Thread Thread::Create(std::function<uint32_t()> body) {
    if (!body) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Thread();
    }
    if (fault::ShouldFail(FAULT_CREATE_THREAD)) return Thread();
    try {
        auto object = std::make_shared<ThreadObject>();
        auto start = std::make_unique<std::function<void()>>([object, body = std::move(body)]() mutable {
            const uint32_t code = body();
            body = nullptr;
            detail::ReleaseMutexesOfEndingThread();
            detail::WakeList wake;
            LockGuard g(object->lock);
            object->exitCode = code;
            object->ended = true;
            object->Changed(wake);
        });
        pthread_t system;
        int made;
        {
            const LibraryMaskWhileMaking mask;
            made = pthread_create(&system, nullptr, RunBody, start.get());
        }
        if (made != 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return Thread();
        }
        start.release();  // the thread's own now
        {
            LockGuard g(object->joinLock);
            object->system = system;
            object->state = SystemThread::Running;
        }
        return Thread(std::move(object));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return Thread();
}

bool Thread::GetExitCode(uint32_t& code) const {
    const auto ref = ObjectRef();
    if (!ref) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    auto& thread = static_cast<ThreadObject&>(*ref);
    LockGuard g(thread.lock);
    if (thread.closed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    code = thread.exitCode;
    return true;
}

WaitStatus Thread::Join(uint32_t timeoutMs) const {
    const auto begun = std::chrono::steady_clock::now();
    const WaitStatus status = Wait(*this, timeoutMs);
    if (status != WaitStatus::Signalled) return status;
    const auto ref = ObjectRef();
    if (!ref) return status;
    const auto deadline = begun + std::chrono::milliseconds(timeoutMs);
    const bool gone = static_cast<ThreadObject&>(*ref).JoinSystemThread(timeoutMs == INFINITE ? nullptr : &deadline);
    return gone ? WaitStatus::Signalled : WaitStatus::Timeout;
}

void Thread::Leave() const {
    if (const auto ref = ObjectRef()) static_cast<ThreadObject&>(*ref).Leave();
}

}  // namespace platform
