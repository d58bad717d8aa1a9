// SPDX-License-Identifier: MIT
#include "platform/threads/thread.h"

#include <pthread.h>
#include <signal.h>

#include <new>
#include <system_error>

#include "platform/base/errors.h"
#include "platform/fault/faultinjection.h"
#include "platform/sync/waitableobject.h"
#include "platform/threads/processend.h"

namespace platform {
namespace {

// Every signal but those the kernel directs at the thread that caused them
// (and SIGABRT, which abort() raises in its own thread): blocking those would
// end the process without its handler at the first fault.
sigset_t AsynchronousSignals() {
    sigset_t set;
    sigfillset(&set);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&set, fault);
    return set;
}

// Blocks the asynchronous signals in the calling thread while it lives, and
// gives the thread its own mask back afterwards.
class AsynchronousSignalsBlocked {
public:
    AsynchronousSignalsBlocked() {
        static const sigset_t blocked = AsynchronousSignals();
        sigemptyset(&m_previous);
        pthread_sigmask(SIG_BLOCK, &blocked, &m_previous);
    }
    ~AsynchronousSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    AsynchronousSignalsBlocked(const AsynchronousSignalsBlocked&) = delete;
    AsynchronousSignalsBlocked& operator=(const AsynchronousSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

// Signalled (for good) when the body has returned; waiting consumes nothing.
class ThreadObject : public detail::Object {
public:
    ~ThreadObject() override {
        // Runs on the thread itself when its own reference was the last one.
        if (system.joinable()) system.detach();
    }
    bool Ready(detail::ThreadKey) const override REQUIRES(lock) { return ended; }
    void Acquire(detail::ThreadKey) override REQUIRES(lock) {}

    // Once the body has ended: waits until the system thread is gone, once.
    // In the child of a fork the thread never existed.
    void JoinSystemThread() EXCLUDES(joinLock) {
        if (InForkedChild()) return;
        LockGuard g(joinLock);
        if (system.joinable() && system.get_id() != std::this_thread::get_id()) system.join();
    }

    bool ended GUARDED_BY(lock) = false;
    uint32_t exitCode GUARDED_BY(lock) = STILL_ACTIVE;
    Lock joinLock;
    // Joined by the first Join that sees the body ended; detached when the
    // last handle goes unjoined.
    std::thread system GUARDED_BY(joinLock);
};

}  // namespace

std::thread StartThread(std::function<void()> body) {
    const AsynchronousSignalsBlocked blocked;
    return std::thread(std::move(body));
}

Thread Thread::Create(std::function<uint32_t()> body) {
    if (!body) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Thread();
    }
    if (fault::ShouldFail(FAULT_CREATE_THREAD)) return Thread();
    try {
        auto object = std::make_shared<ThreadObject>();
        std::thread system = StartThread([object, body = std::move(body)]() mutable {
            const uint32_t code = body();
            body = nullptr;
            detail::ReleaseMutexesOfEndingThread();
            detail::WakeList wake;
            LockGuard g(object->lock);
            object->exitCode = code;
            object->ended = true;
            object->Changed(wake);
        });
        {
            LockGuard g(object->joinLock);
            object->system = std::move(system);
        }
        return Thread(std::move(object));
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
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
    const WaitStatus status = Wait(*this, timeoutMs);
    if (status != WaitStatus::Signalled) return status;
    if (const auto ref = ObjectRef()) static_cast<ThreadObject&>(*ref).JoinSystemThread();
    return status;
}

}  // namespace platform
