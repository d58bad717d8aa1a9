// SPDX-License-Identifier: MIT
#include "platform/threads/thread.h"

#include <new>
#include <system_error>
#include <thread>

#include "platform/base/errors.h"
#include "platform/fault/faultinjection.h"
#include "platform/sync/waitableobject.h"

namespace platform {
namespace {

// Signalled (for good) when the body has returned; waiting consumes nothing.
class ThreadObject : public detail::Object {
public:
    bool Ready(detail::ThreadKey) const override REQUIRES(lock) { return ended; }
    void Acquire(detail::ThreadKey) override REQUIRES(lock) {}
    bool ended GUARDED_BY(lock) = false;
    uint32_t exitCode GUARDED_BY(lock) = STILL_ACTIVE;
};

}  // namespace

Thread Thread::Create(std::function<uint32_t()> body) {
    if (!body) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Thread();
    }
    if (fault::ShouldFail(FAULT_CREATE_THREAD)) return Thread();
    try {
        auto object = std::make_shared<ThreadObject>();
        std::thread([object, body = std::move(body)]() mutable {
            const uint32_t code = body();
            body = nullptr;
            detail::ReleaseMutexesOfEndingThread();
            detail::WakeList wake;
            LockGuard g(object->lock);
            object->exitCode = code;
            object->ended = true;
            object->Changed(wake);
        }).detach();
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

}  // namespace platform
