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
    bool Ready(detail::ThreadKey) const override { return ended; }
    void Acquire(detail::ThreadKey) override {}
    bool ended = false;               // under lock
    uint32_t exitCode = STILL_ACTIVE;  // under lock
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
            std::lock_guard g(object->lock);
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
    std::lock_guard g(ref->lock);
    if (ref->closed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    code = static_cast<const ThreadObject&>(*ref).exitCode;
    return true;
}

}  // namespace platform
