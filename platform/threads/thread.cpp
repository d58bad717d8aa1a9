#include "platform/threads/thread.h"

#include <system_error>
#include <thread>

#include "platform/base/errors.h"
#include "platform/fault/faultinjection.h"

namespace platform {
namespace {

class ThreadObject : public detail::Object {
public:
    bool Ready(std::thread::id) const override { return ended; }
    void Acquire(std::thread::id) override {}
    bool ended = false;
    uint32_t exitCode = STILL_ACTIVE;
};

}  // namespace

Thread Thread::Create(std::function<uint32_t()> body) {
    if (!body) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Thread();
    }
    if (fault::ShouldFail(FAULT_CREATE_THREAD)) return Thread();
    auto object = std::make_shared<ThreadObject>();
    try {
        std::thread([object, body = std::move(body)]() mutable {
            uint32_t code = body();
            body = nullptr;  // the body's captures go before the thread counts as ended
            {
                std::lock_guard g(detail::GlobalLock());
                object->exitCode = code;
                object->ended = true;
            }
            detail::NotifyAll();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return Thread();
    }
    return Thread(std::move(object));
}

bool Thread::GetExitCode(uint32_t& code) const {
    if (!m_object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard g(detail::GlobalLock());
    code = static_cast<const ThreadObject&>(*m_object).exitCode;
    return true;
}

}  // namespace platform
